#!/usr/bin/env bash
# Installs what is missing, builds, and starts ZORVIPlayer. Any arguments are
# handed to the player: a media file to play at start.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"

zorvi_install_packages
zorvi_build "$ZORVI_ROOT/build"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "ZORVIPlayer needs a display; on a machine without one run: xvfb-run -a ./run.sh $*" >&2
    exit 1
fi
exec "$ZORVI_ROOT/build/startup/zorvi" "$@"
