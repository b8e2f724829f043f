#!/bin/sh
# Every C++ file of the program, its tests, benchmarks and fuzz targets is laid out as
# .clang-format says; each file that differs is named, with what the formatter would change.
# Usage: formato.sh SOURCE_DIR
set -eu
cd "$1"
mal=0
for f in $(find src tests bench fuzz -name '*.cpp' -o -name '*.h' | LC_ALL=C sort); do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
        echo "not laid out as .clang-format says: $f" >&2
        clang-format "$f" | diff -u "$f" - | head -n 30 >&2 || true
        mal=$((mal + 1))
    fi
done
if [ "$mal" -gt 0 ]; then
    echo "$mal files differ; lay them out with: clang-format -i FILE..." >&2
    exit 1
fi
