# Helpers for the end-to-end tests: they drive the real program on a virtual
# X server with a window manager (see tests/x11/with-window-manager.sh),
# with real key events, and read what it shows and stores.
set -eu

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# wait_for_window TITLE [SECONDS]: prints the window id once a window with
# exactly that title exists.
wait_for_window() {
    local title=$1 seconds=${2:-20} id
    for _ in $(seq $((seconds * 10))); do
        id=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "no window titled '$title' within ${seconds}s; windows: $(xdotool search --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
}

# until_window TITLE COMMAND...: runs COMMAND, and again every 2 s (10 times
# at most), until a window with exactly that title exists: for a key or a
# click that the program may not take the first time.
until_window() {
    local title=$1
    shift
    for _ in $(seq 10); do
        "$@"
        for _ in $(seq 20); do
            [ -n "$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1 || true)" ] && return 0
            sleep 0.1
        done
    done
}

# wait_for_exit PID [SECONDS]: the program's exit status.
wait_for_exit() {
    local pid=$1 seconds=${2:-20}
    for _ in $(seq $((seconds * 10))); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid"; return $?; }
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    fail "the program did not end within ${seconds}s"
}

# keys WINDOW KEY...: real key events to the window, once it has the focus.
keys() {
    local window=$1
    shift
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    for key in "$@"; do
        xdotool key --clearmodifiers "$key"
        sleep 0.2  # menus open on the event loop's next turn
    done
}

# ini_value FILE SECTION KEY
ini_value() {
    awk -F= -v section="[$2]" -v key="$3" '
        $0 == section { inside = 1; next }
        /^\[/ { inside = 0 }
        inside && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}
