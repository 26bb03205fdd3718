#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# package_test.sh BUILD_DIR SOURCE_DIR
# Installs into a temporary prefix and checks what lands there; packs the Debian
# packages and checks their contents, metadata and lintian's verdict; then, where
# allowed (as root), installs the package into this machine and starts the
# installed program on a private X server.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
id=org.zoompicture.zoom
export LC_ALL=C.UTF-8

[ -f "$source/LICENSE" ] || fail "no LICENSE"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
prefix=$work/prefix
for file in bin/zoom share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/man/man1/zoom.1.gz \
    share/doc/zoom/copyright share/doc/zoom/changelog.gz share/icons/hicolor/32x32/apps/zoom.png \
    share/icons/hicolor/48x48/apps/zoom.png; do
    [ -f "$prefix/$file" ] || fail "the install lacks $file"
done
[ ! -e "$prefix/share/doc/zoom-dbgsym" ] || fail "the install has the debug package's files"
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "the desktop file is not valid"
grep -q '^StartupWMClass=zoom$' "$prefix/share/applications/$id.desktop" || fail "StartupWMClass"
[ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/48x48/apps/zoom.png")" = 48x48 ] || fail "48 px icon size"
gzip -t "$prefix/share/man/man1/zoom.1.gz" || fail "the manual page is not gzipped"
warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/zoom.1.gz" 2>&1 >"$work/zoom.txt")
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
grep -q '^EXIT STATUS' "$work/zoom.txt" || fail "the manual page does not render"
# The page names the systems the program runs on and every variable it reads itself (what the
# libraries read for it is named by hand).
page=$(zcat "$prefix/share/man/man1/zoom.1.gz")
for system in Wayland X Windows; do
    grep -qw "$system" <<<"$page" || fail "the manual page does not name $system"
done
for name in $(grep -rhoE 'getenv\("[A-Za-z_]+"\)' "$source/app" "$source/platform" "$source/toolkit" \
    | sed -E 's/.*"(.*)".*/\1/' | sort -u); do
    grep -qw -- "$name" <<<"$page" || fail "the manual page does not name $name, which the program reads"
done

(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null) || fail "cpack"
deb=$(ls "$work"/deb/zoom_*.deb)
dbgsym=$(ls "$work"/deb/zoom-dbgsym_*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/zoom ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
    ./usr/share/man/man1/zoom.1.gz ./usr/share/doc/zoom/copyright ./usr/share/doc/zoom/changelog.gz \
    ./usr/share/icons/hicolor/32x32/apps/zoom.png ./usr/share/icons/hicolor/48x48/apps/zoom.png; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libcairo2' <<<"$depends" || fail "no shared-library dependencies: $depends"
grep -q 'fonts-nanum' <<<"$depends" || fail "no Korean font dependency: $depends"

# The unpacked packages: the metadata against the files beside it, the
# changelog against the version, the debug file against the program.
root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$dbgsym" "$root"
report=$(appstreamcli validate-tree --no-net --pedantic "$root" 2>&1) || fail "AppStream metadata: $report"
! grep -q '^ *[EWIP]: ' <<<"$report" || fail "AppStream metadata: $report"
version=$(dpkg-deb -f "$deb" Version)
gunzip -c "$root/usr/share/doc/zoom/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] || fail "the changelog is not at $version"
build_id=$(LC_ALL=C readelf -n "$root/usr/bin/zoom" | sed -n 's/.*Build ID: //p')
[ -f "$root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ] \
    || fail "zoom-dbgsym has no debug file for build ID $build_id"
if command -v lintian >/dev/null; then
    verdict=$(lintian "$deb" "$dbgsym" 2>&1 | grep -E '^[EW]: ' || true)
    [ -z "$verdict" ] || fail "lintian: $verdict"
else
    echo "lintian is not installed: the packages were not linted"
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the package is not installed into this machine"
    exit 0
fi
dpkg -i "$deb" >/dev/null || fail "dpkg -i"
[ -x /usr/bin/zoom ] || fail "no /usr/bin/zoom after installing"

exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1200x24 -dpi 96 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -t 10 number <&3 || fail "Xvfb did not start"
export DISPLAY=":$number"
/usr/bin/zoom &
zoom=$!
xdotool search --sync --onlyvisible --name '^Form1$' >/dev/null &
search=$!
for _ in $(seq 100); do
    kill -0 "$search" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$search" 2>/dev/null && { kill "$search" "$zoom"; fail "the installed program showed no window"; }
kill "$zoom"
echo "installed, packed, and the installed program opened its window"
