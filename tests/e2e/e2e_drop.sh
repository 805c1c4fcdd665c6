#!/bin/bash
# The real program started with an M3U list on its command line (a web
# address, a comment and a file of another kind among its entries): its
# first entry plays. Then files are dragged onto the window from a drag
# source of our own speaking XDND, as a file manager does: a file of another
# kind is refused; a folder and a MIDI file are taken, the folder's media
# files sorted, and entry 0 of the new playlist is opened (and played, so
# that the caption names it).
# Usage: e2e_drop.sh ZORVI MAKE_MEDIA
source "$(dirname "$0")/lib.sh"
zorvi=$1
make_media=$2
drag="/usr/bin/python3 $(dirname "$0")/xdnd_drop.py"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
"$make_media" "$work/media" 5 >/dev/null
mkdir -p "$work/drop/sub"
cp "$work/media/demo.wav" "$work/drop/b.wav"
cp "$work/media/demo.mid" "$work/drop/A.mid"
cp "$work/media/demo.wav" "$work/drop/sub/deep.wav"
echo notes >"$work/drop/notes.txt"
printf '#EXTM3U\r\n#EXTINF:5,web\r\nhttp://127.0.0.1:9/x.wav\r\nnotes.txt\r\ndemo.wav\r\ndemo.mid\r\n' \
    >"$work/media/list.m3u"

"$zorvi" "$work/media/list.m3u" >"$work/zorvi.log" 2>&1 &
pid=$!
window=$(wait_for_window "0番 -demo.wav -ZORVIPlayer")

# On the playlist, right of the display.
eval "$(xdotool getwindowgeometry --shell "$window")"
x=$((X + 283)) y=$((Y + 93))
if $drag "$window" $x $y "file://$work/drop/notes.txt" >"$work/drag.log"; then
    fail "a text file was taken: $(cat "$work/drag.log")"
fi
grep -q "XdndStatus refused" "$work/drag.log" || fail "no refusal: $(cat "$work/drag.log")"

$drag "$window" $x $y "file://$work/drop" "file://$work/media/demo.mid" >"$work/drag.log" \
    || fail "the drop was refused: $(cat "$work/drag.log")"
grep -q "XdndFinished accepted" "$work/drag.log" || fail "the drop did not finish: $(cat "$work/drag.log")"
# The new playlist is read off the window's thread and opened at the next
# TIMINIT tick, without playing; the caption names an entry only while it
# plays. So the media control's play button, pressed again until entry 0 of
# the new playlist is the one that plays: a press before the open plays the
# old list's entry.
until_window "0番 -A.mid -ZORVIPlayer" xdotool mousemove $((X + 86)) $((Y + 167)) click 1
wait_for_window "0番 -A.mid -ZORVIPlayer" >/dev/null

keys "$window" alt+F4
wait_for_exit "$pid" || fail "the program ended with status $?: $(cat "$work/zorvi.log")"
echo "e2e_drop: 3 passed, 0 failed"
