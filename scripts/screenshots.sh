#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# scripts/screenshots.sh [BUILD_DIR]
# Makes the README's pictures from a real run of BUILD_DIR/zoom (build/ unless
# told) on a private Xvfb (24-bit, 96 dpi) with jwm, so the window has a frame:
#   docs/screenshot.png       the window as it opens
#   docs/screenshot-1000.png  the window after End, the picture at side 1000
# Each is cropped to the window's frame and stored with few colours.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

install_missing "${ZOOM_BUILD_PACKAGES[@]}" xvfb jwm xdotool x11-utils imagemagick
dir=${1:-build}
build "$dir"

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "screenshots.sh: $*" >&2; exit 1; }

# Polls COMMAND for up to 10 seconds.
wait_for() {
    local _
    for _ in $(seq 100); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -dpi 96 -nolisten tcp -noreset 2>/dev/null)
pids+=($!)
read -r -t 10 number <&3 || fail "Xvfb did not start"
export DISPLAY=":$number"

printf '<?xml version="1.0"?>\n<JWM>\n<FocusModel>click</FocusModel>\n</JWM>\n' >"$work/jwmrc"
jwm -f "$work/jwmrc" >/dev/null 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "jwm did not come up"

"$dir/zoom" &
pids+=($!)
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) || fail "no window"
xdotool windowactivate --sync "$window"

# The frame jwm put around the window: the client's parent.
frame=$(xwininfo -children -id "$window" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
geometry() {
    xwininfo -id "$frame" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { printf "%dx%d+%d+%d", w, h, x, y }'
}

# shoot OUT [BEFORE]: saves the frame once two captures in a row agree, so the
# drawing is complete, and differ from the capture BEFORE, if given.
shoot() {
    local out=$1 before=${2:-} crop previous="" _
    crop=$(geometry)
    for _ in $(seq 50); do
        import -window root -crop "$crop" +repage "$work/shot.ppm"
        if [ -n "$previous" ] && cmp -s "$work/shot.ppm" "$previous" \
            && ! { [ -n "$before" ] && cmp -s "$work/shot.ppm" "$before"; }; then
            cp "$work/shot.ppm" "$work/${out##*/}.ppm"
            convert "$work/shot.ppm" -strip -dither None -colors 64 -define png:compression-level=9 \
                -define png:exclude-chunks=date,time "PNG8:$out"
            echo "$out: $(identify -format '%wx%h' "$out"), $(stat -c %s "$out") bytes"
            return 0
        fi
        cp "$work/shot.ppm" "$work/previous.ppm"
        previous=$work/previous.ppm
        sleep 0.2
    done
    fail "the window did not settle for $out"
}

mkdir -p docs
shoot docs/screenshot.png
xdotool key --clearmodifiers End
shoot docs/screenshot-1000.png "$work/screenshot.png.ppm"
