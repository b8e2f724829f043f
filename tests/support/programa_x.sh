# Driving the real program on a virtual screen from a test script. Source this file with
# DISPLAY set, `pid` the program's process and `tmp` a folder where its standard error went
# to "$tmp/err"; then:
#   contar_fallo   tells on standard error the windows on the screen, the one with the
#                  focus and what the program wrote, for a run that went wrong
#   menu KEYS      presses the keys that open a menu and waits until its list is on the
#                  screen; says why and returns 1 when it does not open
contar_fallo() {
    echo "windows on the screen:" >&2
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "  $(xdotool getwindowname "$w" 2>/dev/null)" >&2
    done
    echo "the focus is on: $(xdotool getwindowfocus getwindowname 2>/dev/null)" >&2
    echo "what the program wrote:" >&2
    cat "$tmp/err" >&2
}

menu() {
    _menu_antes=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
    xdotool key --clearmodifiers "$1"
    for _menu_i in $(seq 1 100); do
        [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -gt "$_menu_antes" ] &&
            return 0
        sleep 0.1
    done
    echo "the menu did not open" >&2
    contar_fallo
    return 1
}
