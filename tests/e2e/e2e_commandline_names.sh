#!/bin/bash
# The real program started with a WAV whose name is not UTF-8 (Shift-JIS
# "音楽.wav", then bytes that are no text at all) on its command line: the
# caption, which is written only while the device plays, names the entry.
# Usage: e2e_commandline_names.sh ZORVI MAKE_MEDIA
source "$(dirname "$0")/lib.sh"
zorvi=$1
make_media=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
"$make_media" "$work/media" 1 >/dev/null

passed=0
for name in $'\x89\xb9\x8a\x79.wav' $'x\x80\xff\xfe.wav'; do
    cp "$work/media/demo.wav" "$work/media/$name"
    "$zorvi" "$work/media/$name" >"$work/zorvi.log" 2>&1 &
    pid=$!
    window=$(wait_for_window "0番 -ファイル指定起動 -ZORVIPlayer")
    keys "$window" alt+F4
    wait_for_exit "$pid" || fail "the program ended with status $?: $(cat "$work/zorvi.log")"
    passed=$((passed + 1))
done
echo "e2e_commandline_names: $passed passed, 0 failed"
