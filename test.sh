#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every
# test with ctest. Tests of the real window run on a virtual X display.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"

zorvi_install_packages
zorvi_build "$ZORVI_ROOT/build" -DZORVI_WERROR=ON

cd "$ZORVI_ROOT/build"
exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600 "$@"
