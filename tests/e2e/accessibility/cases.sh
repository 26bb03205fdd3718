# SPDX-License-Identifier: MIT
# The cases every session runs, sourced by run.sh and wayland.sh once their display is up;
# they set zoom, corrupt (the program over a damaged picture), here, launcher, work, pids and
# wait_for_window.
#   - with no accessibility bus to find, the program never maps libdbus;
#   - a bus started after the program is joined, and the client's checks pass (client.py);
#   - a bus killed and started again under the running program is joined again;
#   - the error box of a damaged picture is read and answered by the client (client.py box).
# usage: run_accessibility_cases CLIENT_CHECKS x11|wayland [COMMAND THE LONE PROGRAM IS STARTED UNDER...]
run_accessibility_cases() {
    local checks=$1 system=$2
    shift 2
    echo "== with no accessibility bus to find"
    "$@" "$zoom" 2>"$work/alone.err" &
    local alone=$!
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
    local program=$!
    pids+=($program)
    wait_for_window
    "$launcher" --launch-immediately --a11y=1 2>/dev/null &
    local bus=$!
    pids+=($bus)
    /usr/bin/python3 "$here/client.py" "$checks"

    echo "== the bus killed and started again"
    local bus_daemon
    bus_daemon=$(pgrep -P "$bus" || true)
    kill "$bus" $bus_daemon
    wait "$bus" 2>/dev/null || true
    "$launcher" --launch-immediately --a11y=1 2>/dev/null &
    pids+=($!)
    /usr/bin/python3 "$here/client.py" find

    echo "== the error box of a damaged picture"
    "$corrupt" 2>"$work/corrupt.err" &
    local damaged=$!
    pids+=($damaged)
    /usr/bin/python3 "$here/client.py" box "$(basename "$corrupt")" "$system"
    kill "$damaged" 2>/dev/null || true
    wait "$damaged" 2>/dev/null || true

    kill -0 "$program"
    if [ -s "$work/zoom.err" ]; then
        echo "FAIL the program reported:" >&2
        cat "$work/zoom.err" >&2
        exit 1
    fi
    echo "ok   the program ran on and reported nothing"
}
