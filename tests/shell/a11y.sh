#!/bin/sh
# Runs the real program on a virtual screen with its accessibility bridge on and reads it
# back through AT-SPI. Usage: a11y.sh /path/to/pulsara
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
# Display numbers searched from a random start: test runs of other builds on the same
# machine may be looking for a free display at the same moment.
xvfb-run -a -n $((200 + $$ % 500)) -s "-screen 0 1024x768x24 -nolisten tcp" dbus-run-session -- sh -c '
    openbox >/dev/null 2>&1 &
    # A window mapped while the window manager is still starting may stay hidden.
    for i in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    "$0" &
    pid=$!
    status=0
    /usr/bin/python3 "$1/a11y_check.py" || status=$?
    kill "$pid" 2>/dev/null || true
    exit $status
' "$exe" "$here" >"$dir/log" 2>&1 || status=$?
grep -v -e "dbus-daemon" -e "SpiRegistry" -e "XDG_RUNTIME_DIR" -e "Openbox" "$dir/log" || true
exit ${status:-0}
