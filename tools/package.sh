#!/usr/bin/env bash
# Builds the player's Debian package with debhelper (debian/).
#
#   tools/package.sh
#       build-package/zorvi_<version>_<arch>.deb, from a copy of the tree's
#       files as git knows them (uncommitted changes included, build trees
#       and other ignored files left out), configured and built afresh
#       without the tests. Needs the Build-Depends of debian/control.
#   tools/package.sh --from-build BUILD_DIR OUT_DIR
#       the package of BUILD_DIR, a tree already built with its install
#       rules, in OUT_DIR: nothing is compiled (the package test).
#
# Install it with: apt-get install ./build-package/zorvi_*.deb
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)

# The tree's files, without what git ignores, copied to $1.
copy_tree() {
    mkdir -p "$1"
    (
        cd "$root"
        git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
            if [[ -e "$file" || -L "$file" ]]; then printf '%s\0' "$file"; fi
        done | tar --null --no-recursion -T - -cf -
    ) | tar -xf - -C "$1"
}

if [[ "${1:-}" == --from-build ]]; then
    (($# == 3)) || { echo "usage: $0 --from-build BUILD_DIR OUT_DIR" >&2; exit 2; }
    built=$(realpath "$2")
    out=$(realpath -m "$3")
    source_dir=$out/zorvi-$version
    rm -rf "$source_dir"
    mkdir -p "$source_dir"
    cp -r "$root/debian" "$source_dir/"
    (cd "$source_dir" && ZORVI_BUILT_TREE=$built dpkg-buildpackage -b -uc -us --no-check-builddeps)
else
    (($# == 0)) || { echo "usage: $0 [--from-build BUILD_DIR OUT_DIR]" >&2; exit 2; }
    out=$root/build-package
    source_dir=$out/zorvi-$version
    rm -rf "$source_dir"
    copy_tree "$source_dir"
    (cd "$source_dir" && dpkg-buildpackage -b -uc -us)
fi
deb=$out/zorvi_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[[ -f "$deb" ]] || { echo "no package made: $deb" >&2; exit 1; }
echo "$deb"
