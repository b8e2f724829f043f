# A window manager for a virtual screen. Openbox lists the hints it honours on the root
# window (activation among them) only once it has taken the screen; a window mapped before
# that may stay hidden, and a request to activate it is refused. Under load, or on a machine
# whose font cache is still cold, that can take several seconds.
# Source this file with DISPLAY set, then:
#   gestor_arrancar   starts openbox and waits for it (up to 60 s); says why and
#                     returns 1 when it does not come up
# An openbox that ends while starting is started again, twice at most, and what it wrote is
# shown either way.
gestor_arrancar() {
    for _gestor_intento in 1 2 3; do
        _gestor_log=$(mktemp)
        openbox >"$_gestor_log" 2>&1 &
        _gestor_pid=$!
        for _gestor_i in $(seq 1 600); do
            if xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; then
                rm -f "$_gestor_log"
                return 0
            fi
            kill -0 "$_gestor_pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$_gestor_pid" 2>/dev/null; then
            echo "the window manager did not take the screen in 60 s:" >&2
            sed "s/^/  window manager: /" "$_gestor_log" >&2
            rm -f "$_gestor_log"
            return 1
        fi
        echo "the window manager ended while starting (attempt $_gestor_intento):" >&2
        sed "s/^/  window manager: /" "$_gestor_log" >&2
        rm -f "$_gestor_log"
    done
    return 1
}
