#!/bin/bash
# The installed program on a desktop: what `cmake --install` lays out, the
# version and help texts, the desktop entry's command with a file, and a
# restart on the settings that e2e_session saved (memory 1 at start-up),
# with the help window, Ctrl+F1 and Ctrl+E typed as real keys.
# Usage: e2e_installed.sh BUILD_DIR E2E_FOLDER
source "$(dirname "$0")/lib.sh"
build=$1
shared=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/zorvi share/zorvi/ZORVI.HLP share/applications/zorvi.desktop \
            share/metainfo/org.zorviplayer.zorvi.metainfo.xml share/man/{,ja/}man1/zorvi.1 \
            share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/zorvi.png; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
desktop-file-validate "$prefix/share/applications/zorvi.desktop" || fail "desktop entry invalid"
zorvi=$prefix/bin/zorvi

[ "$("$zorvi" --version)" = "ZORVIPlayer 2.50" ] || fail "--version"
"$zorvi" --help | grep -q "使い方" || fail "--help has no Japanese usage"
"$zorvi" --help | grep -q "Usage" || fail "--help has no English usage"
if env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$zorvi" 2>"$work/headless.txt"; then
    fail "started without a display"
fi
grep -q "xvfb-run" "$work/headless.txt" || fail "no hint at xvfb-run: $(cat "$work/headless.txt")"

# "Open with ZORVIPlayer": the entry's command with a file whose name has a
# space and Japanese characters.
export XDG_CONFIG_HOME=$work/config
song="$work/私の 曲.wav"
cp "$shared/media/demo.wav" "$song"
command=$(sed -n 's/^Exec=//p' "$prefix/share/applications/zorvi.desktop")
command=${command/zorvi/$zorvi}
${command%% %f} "$song" >"$work/open-with.log" 2>&1 &
pid=$!
window=$(wait_for_window "0番 -ファイル指定起動 -ZORVIPlayer")
keys "$window" ctrl+e
wait_for_exit "$pid" || fail "Ctrl+E: status $?"

# A restart on the saved settings plays memory 1 from its first entry.
export XDG_CONFIG_HOME=$shared/config
cd "$work"
"$zorvi" >"$work/restart.log" 2>&1 &
pid=$!
window=$(wait_for_window "0番 -demo.avi -ZORVIPlayer")
keys "$window" ctrl+F1
# Ctrl+F1 reloads memory 1, which stops the clip and hides its window, and
# the focus may leave the main window meanwhile: F1 is typed on its own,
# once keys has given the main window the focus again, and again until the
# help window is there.
until_window "ZORVIPlayer ヘルプ" keys "$window" F1
help=$(wait_for_window "ZORVIPlayer ヘルプ")
keys "$help" alt+F4
keys "$window" ctrl+e
wait_for_exit "$pid" || fail "Ctrl+E after the restart: status $?"
echo "e2e_installed: 1 passed, 0 failed"
