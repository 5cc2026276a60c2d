#!/usr/bin/env bash
# Runs a command on an X display of its own, so that no other program's windows (a test running in
# parallel) can take the keyboard focus from its windows or cover them; the display goes when the command
# ends.
#   run-on-own-display.sh [--window-manager] [--screen WxHxD] command [args...]
# --window-manager also starts openbox, as a desktop user would have: only then do windows get the
# keyboard focus from the system, so that keys typed through the X server (xdotool) reach them.
# The screen is --screen, else $K27_SCREEN, else 1280x800x24. Needs Xvfb (and openbox and xdotool with
# --window-manager); tools/k27.sh installs them.
set -euo pipefail

window_manager=false
screen="${K27_SCREEN:-1280x800x24}"
while [ $# -gt 0 ]; do
    case "$1" in
    --window-manager) window_manager=true; shift ;;
    --screen) screen="$2"; shift 2 ;;
    *) break ;;
    esac
done

tools=(Xvfb)
$window_manager && tools+=(openbox xdotool)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run tools/k27.sh test once to install it" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb=""
wm=""
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 10 s for a file test to hold while the program runs, else prints what it logged and fails.
wait_for() { # test-flag, file, program, its log, its process id
    for _ in $(seq 200); do
        [ "$1" "$2" ] && return 0
        kill -0 "$5" 2>/dev/null || break
        sleep 0.05
    done
    echo "$3 did not start" >&2
    cat "$4" >&2
    exit 1
}

# The server picks a free display number itself and writes it to descriptor 3 once it is ready.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for -s "$work/display" Xvfb "$work/xvfb.log" "$xvfb"
export DISPLAY=":$(head -n 1 "$work/display")"

if $window_manager; then
    # The window manager runs its start-up command once it manages the screen.
    openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
    wm=$!
    wait_for -e "$work/wm-ready" openbox "$work/openbox.log" "$wm"
fi

set +e
"$@"
status=$?
set -e
exit "$status"
