#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program seen by an assistive client under Xvfb, with a session bus and an
# accessibility bus of its own:
#   - with no accessibility bus anywhere, the program never maps libdbus;
#   - a bus started after the program is joined, and the client's checks pass (client.py);
#   - a bus killed and started again under the running program is joined again.
# usage: run.sh ZOOM_BINARY
set -euo pipefail
zoom=$1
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

echo "== with no accessibility bus"
"$zoom" 2>"$work/alone.err" &
alone=$!
pids+=($alone)
wait_for_window
sleep 0.3
if grep -q libdbus "/proc/$alone/maps"; then
    echo "FAIL libdbus is mapped with no bus" >&2
    exit 1
fi
echo "ok   no libdbus mapped"
kill "$alone"
wait "$alone" 2>/dev/null || true

echo "== a bus started after the program"
"$zoom" 2>"$work/zoom.err" &
program=$!
pids+=($program)
wait_for_window
"$launcher" --launch-immediately --a11y=1 2>/dev/null &
bus=$!
pids+=($bus)
/usr/bin/python3 "$here/client.py" full

echo "== the bus killed and started again"
bus_daemon=$(pgrep -P "$bus" || true)
kill "$bus" $bus_daemon
wait "$bus" 2>/dev/null || true
"$launcher" --launch-immediately --a11y=1 2>/dev/null &
pids+=($!)
/usr/bin/python3 "$here/client.py" find

kill -0 "$program"
if [ -s "$work/zoom.err" ]; then
    echo "FAIL the program reported:" >&2
    cat "$work/zoom.err" >&2
    exit 1
fi
echo "ok   the program ran on and reported nothing"
