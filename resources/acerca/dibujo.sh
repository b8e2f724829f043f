#!/bin/sh
# Draws the about box's picture, pulsara.jpg: a 70 x 102 mobile telephone with a letter on its screen,
# on white. The JPEG is kept in the tree; run this again only after changing the drawing.
# Needs ImageMagick's convert (Debian's imagemagick).
set -eu
cd "$(dirname "$0")"
convert=${CONVERT:-convert}

"$convert" -size 70x102 xc:white \
    -fill '#f07c1e' -stroke none \
    -draw 'rectangle 8,6 11,9' -draw 'rectangle 4,2 7,5' \
    -draw 'rectangle 58,6 61,9' -draw 'rectangle 62,2 65,5' \
    -fill '#283040' \
    -draw 'roundrectangle 14,14 55,97 6,6' \
    -draw 'rectangle 44,3 48,14' \
    -fill '#aadc96' -draw 'rectangle 19,22 50,46' \
    -fill none -stroke '#283040' -strokewidth 1 \
    -draw 'rectangle 24,27 45,41' -draw 'line 24,27 34,35' -draw 'line 45,27 35,35' \
    -stroke none -fill '#c8c8d2' \
    -draw 'rectangle 20,54 27,60' -draw 'rectangle 31,54 38,60' -draw 'rectangle 42,54 49,60' \
    -draw 'rectangle 20,64 27,70' -draw 'rectangle 31,64 38,70' -draw 'rectangle 42,64 49,70' \
    -draw 'rectangle 20,74 27,80' -draw 'rectangle 31,74 38,80' -draw 'rectangle 42,74 49,80' \
    -draw 'rectangle 20,84 27,90' -draw 'rectangle 31,84 38,90' -draw 'rectangle 42,84 49,90' \
    -strip -sampling-factor 1x1 -quality 92 pulsara.jpg
echo "$(pwd)/pulsara.jpg"
