#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program seen by an assistive client under a headless sway, where no root
# window tells the accessibility bus: the session bus's launcher does. The cases of cases.sh,
# the lone program without a session bus, with the client's Wayland checks.
# Sway refuses to run as root: as root it runs as nobody, and the rest stays root.
# usage: wayland.sh ZOOM_BINARY
set -euo pipefail
zoom=$1
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher

if [ -z "${ZOOM_SESSION_BUS_OWNED:-}" ]; then
    ZOOM_SESSION_BUS_OWNED=1 exec dbus-run-session -- "$0" "$@"
fi
unset AT_SPI_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d)
chmod 0700 "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

as_sway=()
if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$work"
    as_sway=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
cat >"$work/config" <<'CONFIG'
output HEADLESS-1 resolution 1280x1024 position 0 0
for_window [app_id="org.zoompicture.zoom"] floating enable
CONFIG
export XDG_RUNTIME_DIR=$work
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_sway[@]}" sway -c "$work/config" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    socket=$(find "$work" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -1)
    [ -n "$socket" ] && break
    sleep 0.05
done
[ -n "$socket" ] || { echo "FAIL sway did not come up" >&2; exit 1; }
export WAYLAND_DISPLAY=$socket
export SWAYSOCK=$(find "$work" -maxdepth 1 -type s -name 'sway-ipc*' | head -1)
# A seat without a keyboard loses the first key: one is held for the whole run.
wtype -s 3600000 &
pids+=($!)

wait_for_window() {
    for _ in $(seq 200); do
        swaymsg -t get_tree 2>/dev/null | grep -q '"name": "Form1"' && return 0
        sleep 0.05
    done
    echo "FAIL no window appeared" >&2
    exit 1
}

source "$here/cases.sh"
run_accessibility_cases wayland env -u DBUS_SESSION_BUS_ADDRESS
