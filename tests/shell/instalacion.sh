#!/bin/sh
# Installs the built program into an empty folder, as "cmake --install" does for a package,
# and checks the tree: every file in its standard place, the desktop entry and the AppStream
# description passing their validators, the manual page, the copyright and the changelog in
# Debian's forms, the readme in UTF-8.
# Usage: instalacion.sh BUILD_DIR
set -eu
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cmake --install "$build" --prefix "$dir/usr" >/dev/null

fail=0
for f in bin/pulsara \
         share/applications/org.example.pulsara.desktop \
         share/metainfo/org.example.pulsara.metainfo.xml \
         share/icons/hicolor/16x16/apps/pulsara.png \
         share/icons/hicolor/24x24/apps/pulsara.png \
         share/icons/hicolor/32x32/apps/pulsara.png \
         share/icons/hicolor/48x48/apps/pulsara.png \
         share/icons/hicolor/64x64/apps/pulsara.png \
         share/icons/hicolor/128x128/apps/pulsara.png \
         share/icons/hicolor/256x256/apps/pulsara.png \
         share/icons/hicolor/scalable/apps/pulsara.svg \
         share/man/man1/pulsara.1.gz \
         share/man/es/man1/pulsara.1.gz \
         share/doc/pulsara/copyright \
         share/doc/pulsara/changelog.gz \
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
for s in 16 24 32 48 64 128 256; do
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
# A dock matches the window (class "pulsara") with its entry.
grep -qx 'StartupWMClass=pulsara' "$entry"
# The licence in the AppStream description is the project's.
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
    "$dir/usr/share/metainfo/org.example.pulsara.metainfo.xml"

# The manual pages, English in man1 and Spanish where translations go: compressed without a name
# or a date in the header, so every build gives the same bytes; each reads without a warning and
# names every option the program's --help lists and every data file.
version=$("$dir/usr/bin/pulsara" --version | sed 's/^Pulsara //')
for man1 in "$dir/usr/share/man/man1/pulsara.1.gz" "$dir/usr/share/man/es/man1/pulsara.1.gz"; do
    [ "$(od -An -tx1 -j3 -N5 "$man1" | tr -d ' ')" = 0000000000 ] || {
        echo "$man1: the gzip header keeps a name or a date" >&2; exit 1; }
    pagina=$(gzip -dc "$man1")
    avisos=$(printf '%s\n' "$pagina" | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l - 2>&1 >/dev/null)
    [ -z "$avisos" ] || { echo "$man1: $avisos" >&2; exit 1; }
    printf '%s\n' "$pagina" | grep -q "^\.TH PULSARA 1 .*\"Pulsara $version\"" ||
        { echo "$man1 does not name version $version" >&2; exit 1; }
    for opcion in $("$dir/usr/bin/pulsara" --help | grep -oE -- '--[a-z-]+' | sort -u); do
        printf '%s\n' "$pagina" | sed 's/\\-/-/g' | grep -q -- "$opcion" ||
            { echo "$man1 lacks $opcion" >&2; exit 1; }
    done
    for palabra in servidor.ini sms.ini nombres.txt almacen.txt mensajes.log modem.ini enviando.txt; do
        printf '%s\n' "$pagina" | grep -q "$palabra" ||
            { echo "$man1 does not mention $palabra" >&2; exit 1; }
    done
done
# man finds the English page in the C locale and the Spanish one for a Spanish reader, each with
# its accents: the English page is ASCII, its Spanish menu names written as groff's accents.
if LC_ALL=C grep -qP '[^\x00-\x7f]' "$src/resources/pulsara.1.in"; then
    echo "the English manual page is not ASCII" >&2; exit 1
fi
ingles=$(env -u LANGUAGE LC_ALL=C.UTF-8 MANPATH="$dir/usr/share/man" MANWIDTH=80 man pulsara 2>&1)
printf '%s\n' "$ingles" | grep -q 'User Commands' || { echo "man pulsara: $ingles" >&2; exit 1; }
printf '%s\n' "$ingles" | grep -q 'Vía de envío' || { echo "man pulsara lost its accents" >&2; exit 1; }
espanol=$(env -u LANGUAGE LC_ALL=C.UTF-8 MANPATH="$dir/usr/share/man" MANWIDTH=80 man -L es pulsara 2>&1)
printf '%s\n' "$espanol" | grep -q 'Órdenes de usuario' || { echo "man -L es pulsara: $espanol" >&2; exit 1; }
printf '%s\n' "$espanol" | grep -q 'DESCRIPCIÓN' || { echo "man -L es pulsara lost its accents" >&2; exit 1; }

# The copyright file in the machine-readable format, under the GPL, version 3 or later; the
# changelog in Debian's format, its latest entry this version.
copyright="$dir/usr/share/doc/pulsara/copyright"
head -n 1 "$copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
grep -qx 'License: GPL-3+' "$copyright"
gzip -dc "$dir/usr/share/doc/pulsara/changelog.gz" | head -n 1 | grep -qF "pulsara ($version) "

# The readme: the copy a data folder keeps stays Windows-1252 with every line ended by CR LF;
# the installed one is the same Spanish text in UTF-8 with Unix line ends.
/usr/bin/python3 - "$src/resources/leeme.txt" "$dir/usr/share/doc/pulsara/leeme.txt" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
assert data.endswith(b"\r\n"), "no CR LF at the end"
assert data.count(b"\n") == data.count(b"\r\n"), "a line without CR LF"
assert data.count(b"\r") == data.count(b"\r\n"), "a lone CR"
text = data.decode("cp1252")
assert "\u00e9" in text and "Pulsara" in text and "leeme.txt" in text
assert "\ufffd" not in text
installed = open(sys.argv[2], "rb").read()
assert b"\r" not in installed, "a CR in the installed readme"
assert installed.decode("utf-8") == text.replace("\r\n", "\n"), "the installed readme differs"
PY

# The installed program runs from its new place.
"$dir/usr/bin/pulsara" --version | grep -qx "Pulsara $version"
echo "installed tree complete"
