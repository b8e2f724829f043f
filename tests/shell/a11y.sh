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
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" dbus-run-session -- sh -c '
    openbox >/dev/null 2>&1 &
    "$0" &
    pid=$!
    status=0
    /usr/bin/python3 "$1/a11y_check.py" || status=$?
    kill "$pid" 2>/dev/null || true
    exit $status
' "$exe" "$here" >"$dir/log" 2>&1 || status=$?
grep -v -e "dbus-daemon" -e "SpiRegistry" -e "XDG_RUNTIME_DIR" -e "Openbox" "$dir/log" || true
exit ${status:-0}
