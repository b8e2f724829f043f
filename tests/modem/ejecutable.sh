#!/bin/sh
# The real program sends one message and then a store of three through a mobile modem:
# ModemManager is stood up by python-dbusmock on a private bus that DBUS_SYSTEM_BUS_ADDRESS
# names, and the program runs on a virtual screen, driven from the keyboard. The stand-in
# records the number and the text of every SMS the program creates.
# Usage: ejecutable.sh /path/to/pulsara
set -eu
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../support
tmp=$(mktemp -d)
modem=$here
. "$modem/bus_simulado.sh"
fin() {
    modem_parar
    rm -rf "$tmp"
}
trap fin EXIT
trap 'exit 1' HUP INT TERM

# ModemManager with one modem, ready to send, on a private bus.
modem_arrancar "$tmp" \
    "{\"registro\": \"$tmp/mm.log\", \"modems\": [{\"fabricante\": \"Quectel\", \"modelo\": \"EC25\", \"operador\": \"Movistar\", \"senal\": 80}]}" ||
    exit 1

# The program's folder: a mail account (so the send commands are on), the modem chosen, and
# three messages stored, two for MoviStar and one for Airtel.
mkdir "$tmp/datos"
printf '127.0.0.1\r\npulsara\r\nJose\r\njose@example.org\r\nMoviStar\r\nVerdadero\r\n12639424\r\n' \
    >"$tmp/datos/sms.ini"
printf '[modem]\nusar=true\nmodem=\nprefijo=+34\n' >"$tmp/datos/modem.ini"
/usr/bin/python3 - "$tmp/datos/almacen.txt" <<'EOF'
import sys
def campo(texto, capacidad):
    b = texto.encode('cp1252')
    return bytes([len(b)]) + b + bytes(capacidad - len(b))
registros = [('600111111@correo.movistar.net', 'Primero del lote'),
             ('a600222222@airtelmail.es', 'Segundo del lote'),
             ('600333333@correo.movistar.net', 'Tercero del lote')]
with open(sys.argv[1], 'wb') as f:
    for destinatario, texto in registros:
        f.write(campo(destinatario, 50) + campo(texto, 160))
EOF

nombres() {
    dbus-send --bus="$DBUS_SYSTEM_BUS_ADDRESS" --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.ListNames | grep -c 'string ":'
}
# Our own question is one connection each time.
antes=$(nombres)

cd "$tmp/datos"
sh "$support/en_xvfb.sh" "-screen 0 1024x768x24 -nolisten tcp" sh -c '
    set -u
    tmp=$1
    antes=$2
    . "$3/gestor_ventanas.sh"
    gestor_arrancar || exit 1
    "$0" 2>"$tmp/err" &
    pid=$!
    acabar() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
    . "$3/programa_x.sh"
    wid=""
    for i in $(seq 1 300); do
        wid=$(xdotool search --onlyvisible --name "^Pulsara V4\.5\$" 2>/dev/null | head -n 1) || true
        [ -n "$wid" ] && break
        sleep 0.1
    done
    if [ -z "$wid" ]; then
        echo "no window named Pulsara V4.5; what the program wrote:" >&2
        cat "$tmp/err" >&2
        acabar
        exit 1
    fi
    sleep 0.5
    # Nothing reaches the system bus before the first send.
    ahora=$(dbus-send --bus="$DBUS_SYSTEM_BUS_ADDRESS" --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.ListNames | grep -c "string \":")
    if [ "$ahora" != "$antes" ]; then
        echo "the program reached the system bus at start ($antes names before, $ahora after)" >&2
        acabar
        exit 1
    fi
    contar() { grep -c "\"$1\"" "$tmp/mm.log" 2>/dev/null || true; }
    esperar() {
        for i in $(seq 1 300); do
            [ "$(contar "$1")" -ge "$2" ] && return 0
            sleep 0.1
        done
        echo "waited in vain for $2 \"$1\" entries:" >&2
        cat "$tmp/mm.log" >&2
        contar_fallo
        return 1
    }
    if ! timeout 20 xdotool windowactivate --sync "$wid"; then
        echo "the main window could not be activated" >&2
        contar_fallo
        acabar
        exit 1
    fi
    # The operator box has the focus: the number, then the text.
    xdotool key --clearmodifiers Tab
    xdotool type --delay 20 "600123456"
    xdotool key --clearmodifiers Tab
    xdotool type --delay 20 "Hola desde el modem"
    # Mensaje, Enviar Mensaje.
    menu alt+m || { acabar; exit 1; }
    xdotool key Return
    esperar borrar 1 || { acabar; exit 1; }
    # Mensaje, Enviar Mensajes Almacenados.
    menu alt+m || { acabar; exit 1; }
    xdotool key Down Return
    esperar borrar 4 || { acabar; exit 1; }
    # The store goes once everything in it was sent.
    for i in $(seq 1 100); do
        [ -e almacen.txt ] || break
        sleep 0.1
    done
    acabar
' "$exe" "$tmp" "$antes" "$support"

# The number and the text of each SMS, exactly as the modem was handed them, and the send log.
/usr/bin/python3 - "$tmp/mm.log" "$tmp/datos" <<'EOF'
import json, os, sys
creados = [(e['number'], e['text']) for e in map(json.loads, open(sys.argv[1])) if 'crear' in e]
esperados = [('+34600123456', 'Hola desde el modem'),
             ('+34600111111', 'Primero del lote'),
             ('+34600222222', 'Segundo del lote'),
             ('+34600333333', 'Tercero del lote')]
if creados != esperados:
    sys.exit(f'the modem was handed {creados}, not {esperados}')
datos = sys.argv[2]
log = open(os.path.join(datos, 'mensajes.log'), 'rb').read().decode('cp1252')
destinos = [l.split('envio el siguiente mensaje a ', 1)[1][:-1]
            for l in log.split('\r\n') if 'envio el siguiente mensaje a ' in l]
esperados = ['600123456@correo.movistar.net', '600111111@correo.movistar.net',
             'a600222222@airtelmail.es', '600333333@correo.movistar.net']
if destinos != esperados:
    sys.exit(f'the send log holds {destinos}, not {esperados}')
if os.path.exists(os.path.join(datos, 'almacen.txt')):
    sys.exit('the store is still there')
print('one message and a batch of three went through the modem')
EOF
