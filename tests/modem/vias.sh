#!/bin/sh
# The real program, with the way chosen in "Utilidades > Vía de envío..." from the keyboard,
# sends one message typed in the window and then a store of two: through a real Kannel on
# loopback (bearerbox, smsbox and fakesmsc, started by support/kannel_server.py) or through
# a stand-in KDE Connect daemon (python-dbusmock) on a private session bus. With the server's
# password wrong, nothing is sent and the store stays whole. The text with "¿", "ñ", "á" and
# "€" goes in through the clipboard and must arrive whole.
# Usage: vias.sh servidor|servidor-clave-mala|telefono /path/to/pulsara
set -eu
via=$1
exe=$2
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../support
tmp=$(mktemp -d)
bus_pid=""
kde_pid=""
fin() {
    exec 3>&- 2>/dev/null || true
    [ -n "$kde_pid" ] && kill "$kde_pid" 2>/dev/null || true
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap fin EXIT
trap 'exit 1' HUP INT TERM

# A private session bus for the program (and the stand-in phone); no system bus at all.
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$tmp/bus"
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$tmp/bus")
bus_pid=$(sed -n 2p "$tmp/bus")
DBUS_SYSTEM_BUS_ADDRESS=unix:path=$tmp/no-system-bus
export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS

registro=$tmp/registro.json
direccion=""
clave=s3cr3t0
case $via in
servidor | servidor-clave-mala)
    mkfifo "$tmp/kannel.in"
    /usr/bin/python3 "$support/kannel_server.py" --record "$registro" --user oficina \
        --password "$clave" <"$tmp/kannel.in" >"$tmp/kannel.out" 2>"$tmp/kannel.err" &
    # Kannel runs until this end of its input closes.
    exec 3>"$tmp/kannel.in"
    for i in $(seq 1 300); do
        [ -s "$tmp/kannel.out" ] && break
        sleep 0.1
    done
    puerto=$(head -n 1 "$tmp/kannel.out")
    if [ -z "$puerto" ]; then
        echo "Kannel did not come up:" >&2
        cat "$tmp/kannel.err" >&2
        exit 1
    fi
    direccion="http://127.0.0.1:$puerto/cgi-bin/sendsms"
    [ "$via" = servidor-clave-mala ] && clave=equivocada
    ;;
telefono)
    /usr/bin/python3 -m dbusmock -t "$here/../telefono/kdeconnect_simulado.py" -p \
        "{\"registro\": \"$registro\", \"dispositivos\": [{\"id\": \"a1b2c3d4_e5f6\", \"nombre\": \"Pixel 7\", \"alcanzable\": true}]}" \
        >"$tmp/kde.out" 2>&1 &
    kde_pid=$!
    for i in $(seq 1 300); do
        grep -q '"listo"' "$registro" 2>/dev/null && break
        sleep 0.1
    done
    if ! grep -q '"listo"' "$registro" 2>/dev/null; then
        echo "the stand-in KDE Connect did not come up:" >&2
        cat "$tmp/kde.out" >&2
        exit 1
    fi
    ;;
*)
    echo "usage: vias.sh servidor|servidor-clave-mala|telefono PULSARA" >&2
    exit 2
    ;;
esac

# The program's folder: a mail account (so the send commands are on) and two messages stored
# for MoviStar and Airtel; no "modem.ini".
mkdir "$tmp/datos"
printf '127.0.0.1\r\npulsara\r\nJose\r\njose@example.org\r\nMoviStar\r\nVerdadero\r\n12639424\r\n' \
    >"$tmp/datos/sms.ini"
/usr/bin/python3 - "$tmp/datos/almacen.txt" <<'EOF'
import sys
def campo(texto, capacidad):
    b = texto.encode('cp1252')
    return bytes([len(b)]) + b + bytes(capacidad - len(b))
registros = [('600111111@correo.movistar.net', 'Primero: año €5'),
             ('a600222222@airtelmail.es', '¿Segundo? sí')]
with open(sys.argv[1], 'wb') as f:
    for destinatario, texto in registros:
        f.write(campo(destinatario, 50) + campo(texto, 160))
EOF
cp "$tmp/datos/almacen.txt" "$tmp/almacen.antes"

cd "$tmp/datos"
sh "$support/en_xvfb.sh" "-screen 0 1024x768x24 -nolisten tcp" sh -c '
    set -u
    tmp=$1; via=$2; direccion=$3; clave=$4; registro=$5
    . "$6/gestor_ventanas.sh"
    gestor_arrancar || exit 1
    "$0" 2>"$tmp/err" &
    pid=$!
    acabar() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
    . "$6/programa_x.sh"
    falla() { echo "$1" >&2; contar_fallo; acabar; exit 1; }
    ventana() {
        for i in $(seq 1 300); do
            w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
            [ -n "$w" ] && { echo "$w"; return 0; }
            sleep 0.1
        done
        return 1
    }
    wid=$(ventana "^Pulsara V4\.5\$") || falla "no main window"
    sleep 0.5
    timeout 20 xdotool windowactivate --sync "$wid" || falla "the main window could not be activated"
    ventanas() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
    # Utilidades, its last item: "Vía de envío...". Its title is matched on bytes, which in the
    # C locale are the UTF-8 bytes read as Latin-1 (two characters each where UTF-8 has one).
    menu alt+u || falla "no menu Utilidades"
    xdotool key Up Return
    dlg=$(ventana "^V.{1,4}a de env.{1,4}o\$") || falla "no dialog Vía de envío"
    timeout 20 xdotool windowactivate --sync "$dlg" || true
    sleep 0.3
    # The focus is on the gateways; the phone is below them and the server at its right.
    xdotool key --clearmodifiers Down
    sleep 1
    if [ "$via" = telefono ]; then
        # The list of phones, its first one chosen; then its "Actualizar", the prefix,
        # "Aceptar".
        xdotool key Tab Tab Tab Tab space
    else
        xdotool key Right
        sleep 0.3
        xdotool key Tab ctrl+a
        xdotool type --delay 10 "$direccion"
        xdotool key Tab
        xdotool type --delay 10 oficina
        xdotool key Tab
        xdotool type --delay 10 "$clave"
        # "Guardar en el llavero" stays off; the sender and SMS centre as they are; the
        # prefix; "Aceptar".
        xdotool key Tab Tab Tab Tab Tab space
    fi
    for i in $(seq 1 100); do
        [ -z "$(xdotool search --onlyvisible --name "^V.{1,4}a de env.{1,4}o\$" 2>/dev/null)" ] && break
        sleep 0.1
    done
    [ -e "$tmp/datos/modem.ini" ] || falla "Aceptar wrote no modem.ini"
    timeout 20 xdotool windowactivate --sync "$wid" || true
    sleep 0.3
    enviados() { grep -c "$1" "$registro" 2>/dev/null || true; }
    marca=$([ "$via" = telefono ] && echo "\"direcciones\"" || echo "\"type\": \"message\"")
    esperar() {
        for i in $(seq 1 300); do
            [ "$(enviados "$marca")" -ge "$1" ] && return 0
            sleep 0.1
        done
        falla "waited in vain for $1 messages"
    }
    if [ "$via" = servidor-clave-mala ]; then
        # The store, with the server refusing the password: one notice, nothing sent.
        antes=$(ventanas)
        menu alt+m || falla "no menu Mensaje"
        xdotool key Down Return
        visto=""
        for i in $(seq 1 300); do
            [ "$(ventanas)" -gt "$antes" ] && { visto=1; break; }
            sleep 0.1
        done
        [ -n "$visto" ] || falla "no notice of the refused password"
        grep -q "^via=servidorsms\$" "$tmp/datos/modem.ini" || falla "the server was not chosen"
        sleep 0.5
        caja=$(xdotool getactivewindow)
        xdotool getwindowname "$caja" >"$tmp/caja"
        xdotool windowactivate --sync "$caja" key Return || true
        sleep 1
        acabar
        exit 0
    fi
    # The focus went back to the operator box: the number, then the text by the clipboard.
    xdotool key --clearmodifiers Tab
    xdotool type --delay 20 "600123456"
    xdotool key --clearmodifiers Tab
    printf "%s" "¿Hola? ñ á €" | xclip -selection clipboard -i
    xdotool key --clearmodifiers ctrl+v
    sleep 0.3
    menu alt+m || falla "no menu Mensaje"
    xdotool key Return
    esperar 1
    menu alt+m || falla "no menu Mensaje"
    xdotool key Down Return
    esperar 3
    for i in $(seq 1 100); do
        [ -e almacen.txt ] || break
        sleep 0.1
    done
    sleep 0.5
    acabar
' "$exe" "$tmp" "$via" "$direccion" "$clave" "$registro" "$support"

/usr/bin/python3 - "$via" "$registro" "$tmp" <<'EOF'
import json, os, sys
via, registro, tmp = sys.argv[1:]
datos = os.path.join(tmp, 'datos')
entradas = [json.loads(l) for l in open(registro, encoding='utf-8') if l.strip()]
if via == 'telefono':
    llegados = [(e['direcciones'], e['texto']) for e in entradas if 'direcciones' in e]
    esperados = [(['+34600123456'], '¿Hola? ñ á €'), (['+34600111111'], 'Primero: año €5'),
                 (['+34600222222'], '¿Segundo? sí')]
else:
    llegados = [(e['to'], e['text']) for e in entradas if e.get('type') == 'message']
    esperados = [('+34600123456', '¿Hola? ñ á €'), ('+34600111111', 'Primero: año €5'),
                 ('+34600222222', '¿Segundo? sí')]
# No password in any file the program wrote.
for raiz, _, ficheros in os.walk(datos):
    for f in ficheros:
        contenido = open(os.path.join(raiz, f), 'rb').read()
        if b's3cr3t0' in contenido or b'equivocada' in contenido:
            sys.exit(f'the password is in {f}')
if via == 'servidor-clave-mala':
    if llegados:
        sys.exit(f'a refused password still sent {llegados}')
    if open(os.path.join(datos, 'almacen.txt'), 'rb').read() != \
            open(os.path.join(tmp, 'almacen.antes'), 'rb').read():
        sys.exit('the store changed though nothing was sent')
    if os.path.exists(os.path.join(datos, 'mensajes.log')):
        sys.exit('the send log holds a message that did not go')
    print('a refused password sent nothing and kept the store')
    sys.exit(0)
if llegados != esperados:
    sys.exit(f'arrived {llegados}, not {esperados}')
log = open(os.path.join(datos, 'mensajes.log'), 'rb').read().decode('cp1252')
destinos = [l.split('envio el siguiente mensaje a ', 1)[1][:-1]
            for l in log.split('\r\n') if 'envio el siguiente mensaje a ' in l]
esperados = ['600123456@correo.movistar.net', '600111111@correo.movistar.net',
             'a600222222@airtelmail.es']
if destinos != esperados:
    sys.exit(f'the send log holds {destinos}, not {esperados}')
if os.path.exists(os.path.join(datos, 'almacen.txt')):
    sys.exit('the store is still there')
print(f'one message and a store of two went through the {via}')
EOF
