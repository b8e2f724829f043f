#!/bin/sh
# Starts the real program in an empty folder on a virtual screen and looks for its window.
# Usage: smoke.sh /path/to/pulsara
set -eu
exe=$1
support=$(cd "$(dirname "$0")/../support" && pwd)
dir=$(mktemp -d)
err=$(mktemp)
trap 'rm -rf "$dir" "$err"' EXIT
cd "$dir"
sh "$support/en_xvfb.sh" "-screen 0 1024x768x24 -nolisten tcp" sh -c '
    "$0" 2>"$1" &
    pid=$!
    found=""
    for i in $(seq 1 100); do
        found=$(xdotool search --onlyvisible --name "^Pulsara V4\.5\$" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && break
        sleep 0.1
    done
    # The network library is opened at the first send, not at the start; and the pictures
    # shown at the start are read without loading any image plugin.
    network=$(grep -c -e libQt6Network -e pulsara-red "/proc/$pid/maps" 2>/dev/null) || true
    plugins=$(grep -c /imageformats/ "/proc/$pid/maps" 2>/dev/null) || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ -z "$found" ]; then
        echo "no window named Pulsara V4.5; what the program wrote:" >&2
        cat "$1" >&2
        exit 1
    fi
    echo "found window $found"
    if [ "${network:-0}" != 0 ]; then
        echo "the network library was loaded at the start" >&2
        exit 1
    fi
    if [ "${plugins:-0}" != 0 ]; then
        echo "an image plugin was loaded at the start" >&2
        exit 1
    fi
' "$exe" "$err"
# The session bus is reached on a thread of its own while the window is made: Qt must still
# take the program's first thread for its main one.
if grep -E "main\(\) thread|different thread|Cannot create children" "$err" >&2; then
    exit 1
fi
# The program writes nothing until it is asked to close.
test -z "$(ls -A "$dir")"
