#!/usr/bin/env bash
# Installs what is missing, builds, and starts ZORVIPlayer.
#   ./run.sh [FILE]   FILE (a .mid, .wav or .avi) plays at start
#   ./run.sh --demo   a demo playlist of our own short media, in a fresh
#                     settings folder, loaded and played at start
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"

zorvi_install_packages
zorvi_build "$ZORVI_ROOT/build"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "ZORVIPlayer needs a display; on a machine without one run: xvfb-run -a ./run.sh $*" >&2
    exit 1
fi

if [[ "${1:-}" == "--demo" ]]; then
    demo="$ZORVI_ROOT/build/demo"
    rm -rf "$demo"
    "$ZORVI_ROOT/build/tools/make-media/zorvi-make-media" --demo "$demo/media" "$demo/config" >/dev/null
    export XDG_CONFIG_HOME="$demo/config"
    exec "$ZORVI_ROOT/build/startup/zorvi"
fi
exec "$ZORVI_ROOT/build/startup/zorvi" "$@"
