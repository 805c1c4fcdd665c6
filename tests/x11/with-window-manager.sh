#!/bin/sh
# Runs a program on a virtual X server of its own with a window manager, so
# that its windows get real frames and title bars as on a desktop. The
# program starts once the window manager has announced itself (10 s at most).
# It gets a desktop session of its own, without the session bus of the
# desktop the tests run from, so that its player never meets another one.
# The bus address names no bus rather than none: without one, libdbus
# (under Qt's accessibility bridge) forks a helper to start a bus for the
# display, and under the sanitizers that child can hang before it execs,
# and the program's start with it.
DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-session-bus
export DBUS_SESSION_BUS_ADDRESS
# Nor is it part of a Wayland session the tests may run from.
unset WAYLAND_DISPLAY
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    "$@"
    rc=$?
    kill $wm 2>/dev/null
    exit $rc' with-window-manager "$@"
rc=$?
rm -rf "$XDG_RUNTIME_DIR"
exit $rc
