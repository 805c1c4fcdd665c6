#!/bin/bash
# The real program started with a short WAV on its command line and a fresh
# config folder: the caption names the playing entry, a size chosen from the
# menu is stored, and closing the window ends the program. Then the same WAV
# under names that are not UTF-8 (Shift-JIS "音楽.wav", bytes that are no
# text at all): the caption, written only while the device plays, shows.
# Usage: e2e_commandline.sh ZORVI MAKE_MEDIA
source "$(dirname "$0")/lib.sh"
zorvi=$1
make_media=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
"$make_media" "$work/media" 1 >/dev/null

"$zorvi" "$work/media/demo.wav" >"$work/zorvi.log" 2>&1 &
pid=$!
window=$(wait_for_window "0番 -ファイル指定起動 -ZORVIPlayer")

# 設定 > 表示サイズ > 標準, with the keyboard.
keys "$window" alt+s Down Down Down Right Down Return
for _ in $(seq 50); do
    [ "$(ini_value "$XDG_CONFIG_HOME/ZORVIPlayer/regzorvi.ini" set size 2>/dev/null)" = NOMAL ] && break
    sleep 0.1
done
[ "$(ini_value "$XDG_CONFIG_HOME/ZORVIPlayer/regzorvi.ini" set size)" = NOMAL ] \
    || fail "the size 標準 was not stored: $(cat "$XDG_CONFIG_HOME/ZORVIPlayer/regzorvi.ini" 2>&1)"

keys "$window" alt+F4
wait_for_exit "$pid" || fail "the program ended with status $?: $(cat "$work/zorvi.log")"

for name in $'\x89\xb9\x8a\x79.wav' $'x\x80\xff\xfe.wav'; do
    cp "$work/media/demo.wav" "$work/media/$name"
    "$zorvi" "$work/media/$name" >"$work/zorvi.log" 2>&1 &
    pid=$!
    window=$(wait_for_window "0番 -ファイル指定起動 -ZORVIPlayer")
    keys "$window" alt+F4
    wait_for_exit "$pid" || fail "the program ended with status $?: $(cat "$work/zorvi.log")"
done
echo "e2e_commandline: 3 passed, 0 failed"
