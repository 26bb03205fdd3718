#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program seen by an assistive client under Xvfb, with a session bus and an
# accessibility bus of its own: the cases of cases.sh, with the client's full checks.
# usage: run.sh ZOOM_BINARY CORRUPT_PICTURE_BINARY
set -euo pipefail
zoom=$1
corrupt=$2
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher

if [ -z "${ZOOM_SESSION_BUS_OWNED:-}" ]; then
    ZOOM_SESSION_BUS_OWNED=1 exec dbus-run-session -- "$0" "$@"
fi
unset AT_SPI_BUS_ADDRESS
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work XDG_CACHE_HOME=$work/cache
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Without -noreset the server resets when its last client leaves, and the launcher's root property goes with it.
Xvfb -noreset -displayfd 3 -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")

wait_for_window() {
    timeout 10 xdotool search --sync --onlyvisible --name '^Form1$' >/dev/null
}

source "$here/cases.sh"
run_accessibility_cases full x11
