#!/usr/bin/env bash
# Fails, naming the include, when a file of the program includes from a
# higher layer, or when a widget type turns up below the windows. Run by
# ctest (the "layers" test). The layers, from the bottom:
#   base, resources  the path codec, local files, number rules, logging; pictures
#   settings         the settings store and the playlist memories
#   media            the media control, its device contract, the GStreamer device
#   player           the player's state and Module1's routines
#   ui               the windows, the transport buttons, MPRIS, the dialogs
#   startup          the program's start
# A file may include from its own layer and from the layers below it.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A level=([base]=0 [resources]=0 [settings]=1 [media]=2 [player]=3 [ui]=4 [startup]=5)
# The one widget below the windows: the AVI device's own video window.
widget_allowed='^media/gst/videowindow\.(h|cpp)$'
widget_headers='<Q(Widget|Label|ListWidget|AbstractButton|PushButton|ToolButton|Action|Menu|MainWindow|Dialog|MessageBox|Application|LineEdit)>'

status=0
while IFS= read -r file; do
    layer=${file%%/*}
    [[ -n ${level[$layer]:-} ]] || continue
    while IFS= read -r included; do
        target=${included%%/*}
        [[ -n ${level[$target]:-} ]] || continue
        if ((level[$target] > level[$layer])); then
            echo "$file includes $included, from the higher layer $target/" >&2
            status=1
        fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    if ((level[$layer] <= level[player])) && ! [[ $file =~ $widget_allowed ]] \
        && grep -qE "^#include $widget_headers" "$file"; then
        echo "$file uses a widget below the windows" >&2
        status=1
    fi
done < <(git ls-files '*.cpp' '*.h')
((status == 0)) && echo "Every include comes from its own layer or one below it."
exit $status
