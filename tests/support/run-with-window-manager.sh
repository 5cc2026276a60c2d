#!/usr/bin/env bash
# Runs a command on an X display of its own with a window manager (openbox), as a desktop user would
# have: only then do windows get the keyboard focus, so that typed keys reach them. See
# run-on-own-display.sh.
exec "$(dirname "${BASH_SOURCE[0]}")/run-on-own-display.sh" --window-manager "$@"
