# A virtual screen on a display Xvfb picks itself. With -displayfd, Xvfb takes the first free
# display and writes its number once it accepts connections: two tests started together never
# share a display, and no client has to wait for the server to come up.
# Source this file, then:
#   xvfb_start [Xvfb option...]   starts the server and exports DISPLAY
#   xvfb_stop                     ends it
xvfb_start() {
    _xvfb_dir=$(mktemp -d)
    mkfifo "$_xvfb_dir/display"
    Xvfb -displayfd 3 "$@" 3>"$_xvfb_dir/display" 2>"$_xvfb_dir/log" &
    _xvfb_pid=$!
    # The number comes as one line; the end of the pipe without one: the server failed.
    _xvfb_number=""
    read -r _xvfb_number <"$_xvfb_dir/display" || true
    if [ -z "$_xvfb_number" ]; then
        echo "Xvfb did not start:" >&2
        cat "$_xvfb_dir/log" >&2
        xvfb_stop
        return 1
    fi
    DISPLAY=:$_xvfb_number
    export DISPLAY
}

xvfb_stop() {
    if [ -n "${_xvfb_pid:-}" ]; then
        kill "$_xvfb_pid" 2>/dev/null || true
        wait "$_xvfb_pid" 2>/dev/null || true
        _xvfb_pid=""
    fi
    if [ -n "${_xvfb_dir:-}" ]; then
        rm -rf "$_xvfb_dir"
        _xvfb_dir=""
    fi
}
