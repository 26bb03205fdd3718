#!/usr/bin/env bash
# package_test.sh BUILD_DIR SOURCE_DIR
# Installs into a temporary prefix and checks what lands there; packs the Debian
# package and checks its contents; then, where allowed (as root), installs the
# package into this machine and starts the installed program on a private X server.
set -euo pipefail
build=$1
work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/zoom share/applications/zoom.desktop share/icons/hicolor/32x32/apps/zoom.png \
    share/icons/hicolor/48x48/apps/zoom.png; do
    [ -f "$work/prefix/$file" ] || fail "the install lacks $file"
done
desktop-file-validate "$work/prefix/share/applications/zoom.desktop" || fail "the desktop file is not valid"
grep -q '^StartupWMClass=zoom$' "$work/prefix/share/applications/zoom.desktop" || fail "StartupWMClass"
[ "$(identify -format '%wx%h' "$work/prefix/share/icons/hicolor/48x48/apps/zoom.png")" = 48x48 ] || fail "48 px icon size"

(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null) || fail "cpack"
deb=$(ls "$work"/deb/zoom_*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/zoom ./usr/share/applications/zoom.desktop ./usr/share/icons/hicolor/32x32/apps/zoom.png \
    ./usr/share/icons/hicolor/48x48/apps/zoom.png; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libcairo2' <<<"$depends" || fail "no shared-library dependencies: $depends"
grep -q 'fonts-nanum' <<<"$depends" || fail "no Korean font dependency: $depends"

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
