#!/usr/bin/env bash
# Runs a command on an X display of its own with a window manager (openbox), as a desktop user would
# have: only then do windows get the keyboard focus, so that typed keys reach them. The display is
# private, so that no other test's windows can take the focus away; it goes when the command ends.
# Needs Xvfb, openbox and xdotool (tools/k27.sh installs them).
set -euo pipefail

for tool in Xvfb openbox xdotool; do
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

# The server picks a free display number itself and writes it to descriptor 3 once it is ready.
Xvfb -displayfd 3 -screen 0 "${K27_SCREEN:-1280x800x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# The window manager runs its start-up command once it manages the screen.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 200); do
    [ -e "$work/wm-ready" ] && break
    sleep 0.05
done
[ -e "$work/wm-ready" ] || { echo "openbox did not start" >&2; cat "$work/openbox.log" >&2; exit 1; }

set +e
"$@"
status=$?
set -e
exit "$status"
