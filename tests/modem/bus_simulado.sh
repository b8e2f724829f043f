# A private system bus with the stand-in ModemManager (modemmanager_simulado.py) on it, for a
# test that runs the real program. Source this file with `modem` set to its own folder, then:
#   modem_arrancar FOLDER PARAMETERS   starts the bus (exporting DBUS_SYSTEM_BUS_ADDRESS) and
#                                      the stand-in with the JSON parameters, whose
#                                      "registro" must be FOLDER/mm.log; says why and returns
#                                      1 when it does not come up
#   modem_parar                        stops both
bus_pid=""
mm_pid=""
modem_arrancar() {
    dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$1/bus"
    DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p "$1/bus")
    bus_pid=$(sed -n 2p "$1/bus")
    export DBUS_SYSTEM_BUS_ADDRESS
    /usr/bin/python3 -m dbusmock --system -t "$modem/modemmanager_simulado.py" -p "$2" \
        >"$1/mm.out" 2>&1 &
    mm_pid=$!
    for _modem_i in $(seq 1 300); do
        grep -q '"listo"' "$1/mm.log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "the stand-in ModemManager did not come up:" >&2
    cat "$1/mm.out" >&2
    return 1
}
modem_parar() {
    [ -n "$mm_pid" ] && kill "$mm_pid" 2>/dev/null || true
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
}
