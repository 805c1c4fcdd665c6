#!/bin/bash
# The Debian package of a built tree, as tools/package.sh --from-build makes
# it: lintian finds no error or warning, the AppStream metainfo and the
# desktop entry are valid in the installed tree, the package holds exactly
# the files the player installs, its dependencies name the libraries, the
# soundfont and the fonts, every version is the program's, and the packed
# program runs.
# Usage: check_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
root=$(cd "$(dirname "$0")/../.." && pwd)

fail() {
    echo "package: FAILED: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/tools/package.sh" --from-build "$build" "$work/out" >"$work/package.log" 2>&1 \
    || { cat "$work/package.log"; fail "tools/package.sh"; }
deb=$(tail -n 1 "$work/package.log")
[[ "$(basename "$deb")" == zorvi_"$version"_*.deb ]] || fail "package named $deb"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "package version"

# Exactly these files: a stray install rule shows here.
expected=(
    ./usr/bin/zorvi
    ./usr/share/applications/zorvi.desktop
    ./usr/share/doc/zorvi/changelog.gz
    ./usr/share/doc/zorvi/copyright
    ./usr/share/man/ja/man1/zorvi.1.gz
    ./usr/share/man/man1/zorvi.1.gz
    ./usr/share/metainfo/org.zorviplayer.zorvi.metainfo.xml
    ./usr/share/zorvi/ZORVI.HLP)
for size in 16 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x$size/apps/zorvi.png")
done
dpkg -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/files.txt"
printf '%s\n' "${expected[@]}" | sort >"$work/expected.txt"
diff -u "$work/expected.txt" "$work/files.txt" || fail "dpkg -c lists other files"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libgstreamer1.0-0 libfluidsynth3 libcdio19 \
              gstreamer1.0-plugins-good "timgm6mb-soundfont | sf2-soundfont-gm" \
              fonts-ipafont-gothic fonts-ipafont-mincho; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian"

tree=$work/tree
dpkg-deb -x "$deb" "$tree"
appstreamcli validate-tree --no-net "$tree" || fail "appstreamcli validate-tree"
metainfo=$tree/usr/share/metainfo/org.zorviplayer.zorvi.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo's release is not $version"
desktop-file-validate "$tree/usr/share/applications/zorvi.desktop" || fail "desktop entry"
for page in man1 ja/man1; do
    zcat "$tree/usr/share/man/$page/zorvi.1.gz" | grep -q "^\.TH ZORVI 1 .*\"ZORVIPlayer $version\"" \
        || fail "manual page $page/zorvi.1's version is not $version"
done
[[ "$("$tree/usr/bin/zorvi" --version)" == "ZORVIPlayer $version" ]] || fail "zorvi --version"
echo "package: 1 passed, 0 failed"
