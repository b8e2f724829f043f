#!/bin/sh
# The real program quits within the bound however its batch stands: a mail server that stops
# answering once it has the message, a modem that never says the SMS went, and the pause after
# a complete batch, whose notice (the send log cannot be written) goes to standard error
# instead of a box that would hold the quit up. The time runs from the key that confirms the
# quit (or, with nothing to confirm, asks for it) to the end of the process.
# Usage: salida.sh /path/to/pulsara [bound in milliseconds, 2000 by default]
set -eu
exe=$1
cota=${2:-2000}
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../support
modem=$here/../modem
tmp=$(mktemp -d)
servidores=""
. "$modem/bus_simulado.sh"
fin() {
    for p in $servidores; do
        kill "$p" 2>/dev/null || true
    done
    modem_parar
    rm -rf "$tmp"
}
trap fin EXIT
trap 'exit 1' HUP INT TERM

# A private system bus with a stand-in ModemManager whose modem never finishes a send.
modem_arrancar "$tmp" \
    "{\"registro\": \"$tmp/mm.log\", \"envios\": [\"calla\"], \"modems\": [{\"fabricante\": \"Quectel\", \"modelo\": \"EC25\", \"operador\": \"Movistar\", \"senal\": 80}]}" ||
    exit 1

# The steps of the loopback mail servers take real CR LF.
cr=$(printf '\r')
nl='
'

# The program's folder: a mail account on the given port (or the modem), and two messages
# stored for MoviStar.
datos() {
    d=$tmp/$1
    mkdir "$d"
    printf '127.0.0.1\r\npulsara\r\nJose\r\njose@example.org\r\nMoviStar\r\nVerdadero\r\n12639424\r\n' \
        >"$d/sms.ini"
    if [ "$2" = modem ]; then
        printf '[modem]\nusar=true\nmodem=\nprefijo=+34\n' >"$d/modem.ini"
    else
        printf '[servidor]\npuerto=%s\nseguridad=ninguna\n' "$2" >"$d/servidor.ini"
    fi
    /usr/bin/python3 - "$d/almacen.txt" <<'EOF'
import sys
def campo(texto, capacidad):
    b = texto.encode('cp1252')
    return bytes([len(b)]) + b + bytes(capacidad - len(b))
with open(sys.argv[1], 'wb') as f:
    for destinatario, texto in [('600111111@correo.movistar.net', 'Primero del lote'),
                                ('600333333@correo.movistar.net', 'Segundo del lote')]:
        f.write(campo(destinatario, 50) + campo(texto, 160))
EOF
}

# A mail server that takes the envelope and the message and then never answers, and one that
# takes everything; each runs while its input is open.
mkfifo "$tmp/callado.in" "$tmp/completo.in"
exec 4<>"$tmp/callado.in" 5<>"$tmp/completo.in"
/usr/bin/python3 "$support/scripted_server.py" --record "$tmp/callado.rec" \
    "send:220 hola$cr$nl" read "send:250 hola$cr$nl" read "send:250 ok$cr$nl" read \
    "send:250 ok$cr$nl" read "send:354 adelante$cr$nl" \
    <&4 >"$tmp/callado.port" 2>"$tmp/callado.err" &
servidores=$!
/usr/bin/python3 "$support/scripted_server.py" --record "$tmp/completo.rec" \
    "send:220 hola$cr$nl" read "send:250 hola$cr$nl" read "send:250 ok$cr$nl" read \
    "send:250 ok$cr$nl" read "send:354 adelante$cr$nl" idle:500 "send:250 tomado$cr$nl" \
    read "send:250 ok$cr$nl" read "send:250 ok$cr$nl" read "send:354 adelante$cr$nl" \
    idle:500 "send:250 tomado$cr$nl" read "send:221 adios$cr$nl" close \
    <&5 >"$tmp/completo.port" 2>"$tmp/completo.err" &
servidores="$servidores $!"
for i in $(seq 1 100); do
    [ -s "$tmp/callado.port" ] && [ -s "$tmp/completo.port" ] && break
    sleep 0.1
done
if ! [ -s "$tmp/callado.port" ] || ! [ -s "$tmp/completo.port" ]; then
    echo "the loopback mail servers did not come up:" >&2
    cat "$tmp/callado.err" "$tmp/completo.err" >&2
    exit 1
fi
datos callado "$(cat "$tmp/callado.port")"
datos completo "$(cat "$tmp/completo.port")"
datos modem modem
# Succeeds once the record of a loopback server holds a message's end.
cat >"$tmp/fin_de_datos.py" <<'EOF'
import base64, json, sys
recibido = b''.join(base64.b64decode(e['data']) for e in map(json.loads, open(sys.argv[1]))
                    if e.get('type') == 'wire')
sys.exit(0 if b'\r\n.\r\n' in recibido else 1)
EOF
# The send log cannot be written: a folder stands in its place.
mkdir "$tmp/completo/mensajes.log"

sh "$support/en_xvfb.sh" "-screen 0 1024x768x24 -nolisten tcp" sh -c '
    set -u
    exe=$0
    tmp=$1
    cota=$2
    . "$3/gestor_ventanas.sh"
    gestor_arrancar || exit 1
    fallos=0
    ms() { echo $(($(date +%s%N) / 1000000)); }
    # Running, and not only waiting to be reaped.
    vivo() {
        estado=$(sed "s/.*) //" "/proc/$1/stat" 2>/dev/null | cut -d " " -f 1) || return 1
        [ -n "$estado" ] && [ "$estado" != Z ]
    }
    ventana() {
        for i in $(seq 1 300); do
            w=$(xdotool search --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n 1) || true
            [ -n "$w" ] && { echo "$w"; return 0; }
            sleep 0.1
        done
        return 1
    }
    contar_fallo() {
        echo "windows on the screen:" >&2
        for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            echo "  $(xdotool getwindowname "$w" 2>/dev/null)" >&2
        done
        echo "what the program wrote:" >&2
        cat "$tmp/$caso.err" >&2
    }
    # caso: the folder; listo: a command that succeeds once the batch stands where the quit
    # is to come; pregunta: 1 when the quit is asked about.
    probar() {
        caso=$1
        listo=$2
        pregunta=$3
        cd "$tmp/$caso"
        "$exe" 2>"$tmp/$caso.err" &
        pid=$!
        if ! wid=$(ventana "^Pulsara V4\.5\$"); then
            echo "$caso: no window named Pulsara V4.5" >&2
            contar_fallo
            kill "$pid" 2>/dev/null
            return 1
        fi
        sleep 0.5
        timeout 20 xdotool windowactivate --sync "$wid" || true
        # Mensaje, Enviar Mensajes Almacenados.
        xdotool key --clearmodifiers alt+m
        sleep 0.5
        xdotool key Down Return
        for i in $(seq 1 300); do
            sh -c "$listo" && break
            sleep 0.1
        done
        if ! sh -c "$listo"; then
            echo "$caso: the batch did not get where the quit is to come" >&2
            contar_fallo
            kill "$pid" 2>/dev/null
            return 1
        fi
        timeout 20 xdotool windowactivate --sync "$wid" || true
        if [ "$pregunta" = 1 ]; then
            xdotool key --clearmodifiers alt+F4
            if ! q=$(ventana "^Información del programa\$"); then
                echo "$caso: the quit was not asked about" >&2
                contar_fallo
                kill "$pid" 2>/dev/null
                return 1
            fi
            timeout 20 xdotool windowactivate --sync "$q" || true
            t0=$(ms)
            xdotool key Return
        else
            t0=$(ms)
            xdotool key --clearmodifiers alt+F4
        fi
        while vivo "$pid" && [ $(($(ms) - t0)) -lt 20000 ]; do
            sleep 0.02
        done
        t=$(($(ms) - t0))
        if vivo "$pid"; then
            echo "$caso: the program was still running 20 s after the quit" >&2
            contar_fallo
            kill "$pid" 2>/dev/null
            return 1
        fi
        wait "$pid" 2>/dev/null || true
        echo "$caso: ended $t ms after the quit"
        if [ "$t" -gt "$cota" ]; then
            echo "$caso: over the bound of $cota ms" >&2
            return 1
        fi
        return 0
    }
    datos_enviados="/usr/bin/python3 $tmp/fin_de_datos.py $tmp/callado.rec"
    probar callado "$datos_enviados" 1 || fallos=$((fallos + 1))
    probar modem "grep -q \"enviar\" $tmp/mm.log" 1 || fallos=$((fallos + 1))
    probar completo "! test -e $tmp/completo/almacen.txt" 0 || fallos=$((fallos + 1))
    # What the notice would have said went to standard error.
    if ! grep -q "mensajes.log" "$tmp/completo.err"; then
        echo "completo: the notice about the send log was not written to standard error:" >&2
        cat "$tmp/completo.err" >&2
        fallos=$((fallos + 1))
    fi
    exit $fallos
' "$exe" "$tmp" "$cota" "$support" 4>&- 5>&-
