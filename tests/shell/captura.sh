#!/bin/sh
# Photographs the main window of the real program, started in an empty folder on a
# virtual screen with a window manager, for the AppStream description's screenshot.
# Usage: captura.sh /path/to/pulsara OUTPUT.png
set -eu
exe=$1
out=$2
mkdir -p "$(dirname "$out")"
rm -f "$out"
support=$(cd "$(dirname "$0")/../support" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
sh "$support/en_xvfb.sh" "-screen 0 1024x768x24 -nolisten tcp" sh -c '
    . "$2/gestor_ventanas.sh"
    gestor_arrancar || exit 1
    "$0" &
    pid=$!
    found=""
    for i in $(seq 1 300); do
        found=$(xdotool search --onlyvisible --name "^Pulsara V4\.5\$" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && break
        sleep 0.1
    done
    status=0
    if [ -z "$found" ]; then
        echo "no window named Pulsara V4.5" >&2
        xdotool search --name . 2>/dev/null | while read w; do echo "$w $(xdotool getwindowname $w)"; done >&2
        env | grep -E "QT|DISPLAY|XDG" >&2
        status=1
    else
        # Let the window finish painting before the picture is taken.
        sleep 0.5
        timeout 20 import -window "$found" "$1" || status=1
    fi
    kill "$pid" "$_gestor_pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exit $status
' "$exe" "$out" "$support"
# A picture of the whole window: at least its 384 x 217 client area, in colour.
size=$(identify -format "%w %h" "$out")
set -- $size
[ "$1" -ge 384 ] && [ "$2" -ge 217 ] || { echo "screenshot is $size" >&2; exit 1; }
[ "$(identify -format "%[colorspace]" "$out")" = sRGB ] || { echo "not a colour picture" >&2; exit 1; }
echo "screenshot $out ($size)"
