#!/usr/bin/env bash
# Installs the Debian packages the player needs (when run as root), then
# configures and builds it into build/. Sourced by run.sh and test.sh.
set -euo pipefail

ZORVI_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

zorvi_missing_packages() {
    local pkg missing=()
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done < "$ZORVI_ROOT/tools/packages.txt"
    echo "${missing[@]:-}"
}

zorvi_install_packages() {
    local missing
    missing=$(zorvi_missing_packages)
    [[ -z "$missing" ]] && return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y $missing" >&2
        exit 1
    fi
    echo "Installing: $missing"
    apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# zorvi_build BUILD_DIR [cmake options...] [--targets TARGET...]
# Builds every target, or only the ones named after --targets.
zorvi_build() {
    local dir=$1 options=() targets=()
    shift
    while (($# > 0)); do
        if [[ $1 == --targets ]]; then
            shift
            targets=(--target "$@")
            break
        fi
        options+=("$1")
        shift
    done
    cmake -S "$ZORVI_ROOT" -B "$dir" "${options[@]}" >/dev/null
    cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}
