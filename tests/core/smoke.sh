#!/bin/sh
# Starts the real program in an empty folder on a virtual screen and looks for its window.
# Usage: smoke.sh /path/to/pulsara
set -eu
exe=$1
dir=$(mktemp -d)
err=$(mktemp)
trap 'rm -rf "$dir" "$err"' EXIT
cd "$dir"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" sh -c '
    "$0" 2>"$1" &
    pid=$!
    found=""
    for i in $(seq 1 100); do
        found=$(xdotool search --onlyvisible --name "^Pulsara V4\.5\$" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ -z "$found" ]; then
        echo "no window named Pulsara V4.5" >&2
        exit 1
    fi
    echo "found window $found"
' "$exe" "$err"
# The session bus is reached on a thread of its own while the window is made: Qt must still
# take the program's first thread for its main one.
if grep -E "main\(\) thread|different thread|Cannot create children" "$err" >&2; then
    exit 1
fi
# The program writes nothing until it is asked to close.
test -z "$(ls -A "$dir")"
