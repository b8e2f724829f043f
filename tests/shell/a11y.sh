#!/bin/sh
# Runs the real program on a virtual screen with its accessibility bridge on and reads it
# back through AT-SPI. Usage: a11y.sh /path/to/pulsara [script]
# The script (a11y_check.py unless given, beside this file) is first run with --preparar in
# the program's folder, to write the files the program starts from, then beside the program.
set -u
exe=$1
script=${2:-a11y_check.py}
here=$(cd "$(dirname "$0")" && pwd)
support=$(cd "$(dirname "$0")/../support" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# Two phone book entries, for the phone book window's grid: fixed records of three
# length-prefixed fields of 51 bytes.
/usr/bin/python3 -c '
import sys
def campo(t):
    return bytes([len(t)]) + t + bytes(50 - len(t))
with open("nombres.txt", "wb") as f:
    for n, d, c in ((b"Ana", b"600111222", b"MoviStar"), (b"Luis", b"luis@correo.es", b"Airtel")):
        f.write(campo(n) + campo(d) + campo(c))
'
/usr/bin/python3 "$here/$script" --preparar || exit 1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
sh "$support/en_xvfb.sh" "-screen 0 1024x768x24 -nolisten tcp" dbus-run-session -- sh -c '
    . "$3/gestor_ventanas.sh"
    gestor_arrancar || exit 1
    "$0" &
    pid=$!
    status=0
    /usr/bin/python3 "$1/$2" || status=$?
    kill "$pid" 2>/dev/null || true
    exit $status
' "$exe" "$here" "$script" "$support" >"$dir/log" 2>&1 || status=$?
grep -v -e "dbus-daemon" -e "SpiRegistry" -e "XDG_RUNTIME_DIR" -e "^Openbox-Message" "$dir/log" || true
exit ${status:-0}
