#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own Wine prefix, which it creates on first use, with
# Wine's own messages off. The Windows build's tests and tools run through it.
#   tools/wine-run.sh <wine prefix> <program.exe> [arguments...]
set -euo pipefail
prefix="$(realpath -m "$1")"
shift
# No prompts to fetch the .NET or HTML engines, which nothing here uses.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$prefix/system.reg" ]; then
            wineboot --init >/dev/null 2>&1
            wineserver --wait
        fi
    ) 9>"$prefix.lock"
fi
exec wine "$@"
