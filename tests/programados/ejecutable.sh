#!/bin/sh
# The real program, started hidden in the tray as the desktop's autostart starts it, sends a
# message scheduled five seconds ahead to a mail server on 127.0.0.1, exactly once, without
# ever showing its window. The tray is trayer's, on a virtual screen of the test's own.
# Usage: ejecutable.sh /path/to/pulsara
set -eu
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../support
tmp=$(mktemp -d)
smtp_pid=""
fin() {
    exec 9>&- 2>/dev/null || true
    [ -n "$smtp_pid" ] && wait "$smtp_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap fin EXIT
trap 'exit 1' HUP INT TERM

# The mail server runs until its standard input closes: the pipe held open on descriptor 9.
mkfifo "$tmp/smtp.in"
/usr/bin/python3 "$support/smtp_server.py" --record "$tmp/smtp.jsonl" \
    <"$tmp/smtp.in" >"$tmp/smtp.port" 2>"$tmp/smtp.err" &
smtp_pid=$!
exec 9>"$tmp/smtp.in"
for i in $(seq 1 100); do
    [ -s "$tmp/smtp.port" ] && break
    sleep 0.1
done
port=$(head -n 1 "$tmp/smtp.port")
if [ -z "$port" ]; then
    echo "the mail server did not start:" >&2
    cat "$tmp/smtp.err" >&2
    exit 1
fi

# The program's folder: a mail account on that server, and one message scheduled five
# seconds from now, in the local time and its offset as the program writes them.
mkdir "$tmp/datos"
printf '127.0.0.1\r\npulsara\r\nJose\r\njose@example.org\r\nMoviStar\r\nVerdadero\r\n12639424\r\n' \
    >"$tmp/datos/sms.ini"
printf '[servidor]\npuerto=%s\n' "$port" >"$tmp/datos/servidor.ini"
/usr/bin/python3 - "$tmp/datos/programados.txt" <<'EOF'
import datetime, sys
hora = (datetime.datetime.now().astimezone() + datetime.timedelta(seconds=5)).replace(microsecond=0)
linea = '%s\tmovistar\t600123456\tA su hora desde la bandeja\n' % hora.isoformat()
with open(sys.argv[1], 'wb') as f:
    f.write(b'# Pulsara: mensajes programados\n' + linea.encode('cp1252'))
EOF

cd "$tmp/datos"
sh "$support/en_xvfb.sh" "-screen 0 1024x768x24 -nolisten tcp" sh -c '
    set -u
    tmp=$1
    trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
        >"$tmp/trayer.log" 2>&1 &
    tray_pid=$!
    # The tray is there once it owns the tray selection.
    if ! /usr/bin/python3 "$2/esperar_bandeja.py" 20; then
        echo "trayer did not make a tray:" >&2
        cat "$tmp/trayer.log" >&2
        kill "$tray_pid" 2>/dev/null || true
        exit 1
    fi
    "$0" --en-bandeja 2>"$tmp/err" &
    pid=$!
    acabar() {
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        kill "$tray_pid" 2>/dev/null || true
        wait "$tray_pid" 2>/dev/null || true
    }
    mensajes() { grep -c "\"type\": \"message\"" "$tmp/smtp.jsonl" 2>/dev/null || true; }
    ventana() { xdotool search --onlyvisible --name "^Pulsara V4\.5\$" 2>/dev/null | head -n 1; }
    for i in $(seq 1 300); do
        [ "$(mensajes)" -ge 1 ] && break
        if [ -n "$(ventana)" ]; then
            echo "the main window showed although a tray was there" >&2
            acabar
            exit 1
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "the program ended; what it wrote:" >&2
            cat "$tmp/err" >&2
            exit 1
        fi
        sleep 0.1
    done
    # Time for a second send, which must not come.
    sleep 3
    visible=$(ventana)
    acabar
    if [ -n "$visible" ]; then
        echo "the main window showed although a tray was there" >&2
        exit 1
    fi
    if [ "$(mensajes)" != 1 ]; then
        echo "the server received $(mensajes) messages, not 1; what the program wrote:" >&2
        cat "$tmp/err" >&2
        exit 1
    fi
' "$exe" "$tmp" "$support"

/usr/bin/python3 - "$tmp/smtp.jsonl" "$tmp/datos" <<'EOF'
import base64, json, os, sys
mensajes = [r for r in map(json.loads, open(sys.argv[1])) if r['type'] == 'message']
if [m['rcpt_tos'] for m in mensajes] != [['600123456@correo.movistar.net']]:
    sys.exit(f'the server received {mensajes}')
if b'A su hora desde la bandeja' not in base64.b64decode(mensajes[0]['raw']):
    sys.exit('the text is not in the mail')
datos = sys.argv[2]
if os.path.exists(os.path.join(datos, 'programados.txt')):
    sys.exit('programados.txt is still there after its last message went')
log = open(os.path.join(datos, 'mensajes.log'), 'rb').read().decode('cp1252')
if log.count('envio el siguiente mensaje a 600123456@correo.movistar.net:') != 1:
    sys.exit(f'the send log holds {log!r}')
print('the message scheduled five seconds ahead went once, from the tray')
EOF
