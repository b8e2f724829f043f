#!/bin/sh
# Writes the telephone pictures (program icon and the six tray frames) from
# the one drawing in telefono.svg.in, each with its own colours.
set -eu
cd "$(dirname "$0")"

# name body shade light edge keys
telefono() {
    sed -e '/TEMPLATE:/d' \
        -e 's/^<svg /<!-- Written by telefonos.sh from telefono.svg.in; edit those instead. -->\n&/' \
        -e "s/@BODY@/$2/g" -e "s/@SHADE@/$3/g" -e "s/@LIGHT@/$4/g" \
        -e "s/@EDGE@/$5/g" -e "s/@KEY@/$6/g" \
        telefono.svg.in > "$1.svg"
}

telefono pulsara     '#7890a8' '#566c84' '#b0c4d8' '#1c2836' '#243447'
telefono tray-frame1 '#a8a8a8' '#808080' '#d8d8d8' '#303030' '#505050' # grey
telefono tray-frame2 '#3cb043' '#23802a' '#8fe08f' '#0f3d12' '#0f4d14' # green
telefono tray-frame3 '#1f3f9f' '#142a6e' '#5a78d0' '#050f33' '#b8c8f0' # dark blue
telefono tray-frame4 '#d22fc0' '#961f89' '#f08ae4' '#4a0a44' '#5a0a52' # magenta
telefono tray-frame5 '#d82020' '#9a1010' '#f07a7a' '#4a0505' '#5a0808' # red
telefono tray-frame6 '#f2d21b' '#c0a000' '#fff38a' '#5a4a00' '#6b5800' # yellow
