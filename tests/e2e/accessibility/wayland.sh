#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program seen by an assistive client under a headless sway, where no root
# window tells the accessibility bus: the session bus's launcher does. The cases of cases.sh,
# the lone program without a session bus, with the client's Wayland checks; then a session
# bus that accepts and never answers: the window still closes at once, and one line says so.
# Sway refuses to run as root: as root it runs as nobody, and the rest stays root.
# usage: wayland.sh ZOOM_BINARY CORRUPT_PICTURE_BINARY
set -euo pipefail
zoom=$1
corrupt=$2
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
run_accessibility_cases wayland wayland env -u DBUS_SESSION_BUS_ADDRESS

# No root window says where the bus is, so the session bus is joined once the first frame is out:
# one that accepts and never answers must neither hold the window nor be waited for long.
echo "== a session bus that never answers"
# The cases' program is closed first, so that the window waited for is this one's.
swaymsg '[app_id="org.zoompicture.zoom"] kill' >/dev/null || true
for _ in $(seq 200); do
    swaymsg -t get_tree 2>/dev/null | grep -q '"name": "Form1"' || break
    sleep 0.05
done
python3 -c '
import socket, sys
listener = socket.socket(socket.AF_UNIX)
listener.bind(sys.argv[1])
listener.listen()
taken = []
while True:
    taken.append(listener.accept())
' "$work/hanging" &
pids+=($!)
for _ in $(seq 200); do [ -S "$work/hanging" ] && break; sleep 0.05; done
hanging_run() {
    DBUS_SESSION_BUS_ADDRESS=unix:path=$work/hanging "$zoom" 2>"$work/hanging.err" &
    hanging_program=$!
    pids+=($hanging_program)
    wait_for_window
}
hanging_run
swaymsg '[app_id="org.zoompicture.zoom"] kill' >/dev/null || true
for _ in $(seq 200); do kill -0 "$hanging_program" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$hanging_program" 2>/dev/null; then
    echo "FAIL the window did not close in 10 s: it waits on the session bus" >&2
    exit 1
fi
status=0
wait "$hanging_program" || status=$?
if [ "$status" != 0 ]; then
    echo "FAIL closed, the program exited with $status, saying:" >&2
    cat "$work/hanging.err" >&2
    exit 1
fi
echo "ok   the window closed at once"

hanging_run
for _ in $(seq 400); do [ -s "$work/hanging.err" ] && break; sleep 0.05; done
expected="zoom: cannot join the session bus at unix:path=$work/hanging: no answer in 5 s"
if [ "$(cat "$work/hanging.err")" != "$expected" ]; then
    echo "FAIL expected the line: $expected" >&2
    echo "but the program said:" >&2
    cat "$work/hanging.err" >&2
    exit 1
fi
kill -0 "$hanging_program"
echo "ok   one line, and the program runs on"
