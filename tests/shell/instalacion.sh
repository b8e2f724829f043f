#!/bin/sh
# Installs the built program into an empty folder, as "cmake --install" does for a package,
# and checks the tree: every file in its standard place, the desktop entry and the AppStream
# description passing their validators, the readme in its Windows form.
# Usage: instalacion.sh BUILD_DIR
set -eu
build=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cmake --install "$build" --prefix "$dir/usr" >/dev/null

fail=0
for f in bin/pulsara \
         share/applications/org.example.pulsara.desktop \
         share/metainfo/org.example.pulsara.metainfo.xml \
         share/icons/hicolor/32x32/apps/pulsara.png \
         share/icons/hicolor/64x64/apps/pulsara.png \
         share/icons/hicolor/128x128/apps/pulsara.png \
         share/icons/hicolor/scalable/apps/pulsara.svg \
         share/doc/pulsara/leeme.txt; do
    if [ ! -s "$dir/usr/$f" ]; then
        echo "missing: $f" >&2
        fail=1
    fi
done
[ -x "$dir/usr/bin/pulsara" ] || { echo "bin/pulsara is not executable" >&2; fail=1; }
# The network library, in the package's own folder under the library folder, with its entry;
# the program looks for it there by its path from bin, with no library path of the build's.
module=$(find "$dir/usr/lib" -path "*/pulsara/pulsara-red.so" | head -n 1)
if [ -z "$module" ]; then
    echo "missing: the network library pulsara-red.so" >&2
    fail=1
elif ! nm -D --defined-only "$module" | grep -qw pulsara_network_module; then
    echo "the network library has no entry" >&2
    fail=1
fi
if readelf -d "$dir/usr/bin/pulsara" | grep -qE "RPATH|RUNPATH"; then
    echo "bin/pulsara keeps a library path" >&2
    fail=1
fi
[ $fail -eq 0 ] || exit 1

# Each icon is drawn at the size of its folder.
for s in 32 64 128; do
    head -c 24 "$dir/usr/share/icons/hicolor/${s}x$s/apps/pulsara.png" | od -An -tu1 -j16 |
        awk -v s=$s '{ w = $1*16777216 + $2*65536 + $3*256 + $4; h = $5*16777216 + $6*65536 + $7*256 + $8;
                       if (w != s || h != s) { print "icon " s ": " w "x" h > "/dev/stderr"; exit 1 } }'
done

desktop-file-validate "$dir/usr/share/applications/org.example.pulsara.desktop"
appstreamcli validate --no-net --pedantic "$dir/usr/share/metainfo/org.example.pulsara.metainfo.xml"
# The desktop entry starts the program in the user's data folder, with names and comments
# in Spanish and English.
entry="$dir/usr/share/applications/org.example.pulsara.desktop"
grep -qx 'Exec=pulsara --carpeta-usuario' "$entry"
grep -q '^Comment\[es\]=' "$entry"
grep -q '^Comment\[en\]=' "$entry"
grep -q '^GenericName\[es\]=' "$entry"

# The readme: Windows-1252, every line ended by CR LF, in Spanish.
python3 - "$dir/usr/share/doc/pulsara/leeme.txt" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
assert data.endswith(b"\r\n"), "no CR LF at the end"
assert data.count(b"\n") == data.count(b"\r\n"), "a line without CR LF"
assert data.count(b"\r") == data.count(b"\r\n"), "a lone CR"
text = data.decode("cp1252")
assert "\u00e9" in text and "Pulsara" in text and "leeme.txt" in text
assert "\ufffd" not in text
PY

# The installed program runs from its new place.
"$dir/usr/bin/pulsara" --version | grep -qx 'Pulsara 4.5'
echo "installed tree complete"
