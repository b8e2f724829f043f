#!/bin/sh
# Renders every picture of the program from the drawings in svg/.
# The PNGs are kept in the tree, so building the program needs none of this;
# run it again after changing a drawing.  Needs rsvg-convert (Debian's
# librsvg2-bin); ImageMagick's own SVG reader loses the rotated parts of
# these drawings, so it is not used.
set -eu
cd "$(dirname "$0")"

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "render.sh: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
    exit 1
fi

sh svg/telefonos.sh

# render SOURCE DEST SIZE
render() {
    mkdir -p "$(dirname "$2")"
    rsvg-convert -w "$3" -h "$3" "svg/$1.svg" -o "$2"
    echo "$2"
}

# program icon, also in the other sizes of the desktop's icon theme
render pulsara icons/pulsara.png 32
for s in 16 24 48 64 128 256; do
    render pulsara "icons/pulsara-$s.png" "$s"
done

# tray animation: grey, green, dark blue, magenta, red, yellow
for i in 1 2 3 4 5 6; do
    render "tray-frame$i" "tray/frame$i.png" 32
done

# button glyphs
for g in config enviar enviar-disabled enviar-alm enviar-alm-disabled \
         listin almacenar almacenar-disabled borrar anterior siguiente; do
    render "$g" "glyphs/$g.png" 16
done

# menu image list, by index
i=0
for g in enviar-alm enviar config listin almacenar escribir editar borrar; do
    render "$g" "imagelist/$i.png" 16
    i=$((i + 1))
done

render color-fondo menu/color-fondo.png 32
