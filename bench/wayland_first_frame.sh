#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# wayland_first_frame.sh PROGRAM [sway|weston]: the program's first frame under a private
# compositor, from the fork to the compositor's frame callback for its first buffer (the one it
# shows first: the program's first paint waits for the picture), read from libwayland's own
# timestamped message log; then idle and peak RSS once it has idled half a second.
# sway (headless) draws the frames; weston (its X11 backend on a private Xvfb) draws none, and
# the program loads libdecor to draw its own. The fourth figure is what lies between the display's
# globals being known and the window's xdg_surface: the form's reading, and libdecor's start
# where it is loaded.
# Prints one line a start, 9 starts: first_frame_ms idle_rss_kib peak_rss_kib open_to_role_ms
# The log costs the program a few hundred lines of stderr: the figures are upper bounds.
set -euo pipefail
program=$1
compositor=${2:-sway}
runtime=$(mktemp -d)
chmod 755 "$runtime"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$runtime"' EXIT
case $compositor in
sway)
    config=$runtime/config
    # Floating, the window keeps its own size, as on the X11 server without a manager.
    printf '%s\n' "output HEADLESS-1 resolution 1920x1200" 'for_window [app_id=".*"] floating enable' >"$config"
    chmod 644 "$config"
    run_as=()
    if [ "$(id -u)" -eq 0 ]; then
        chown 65534:65534 "$runtime"
        run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    XDG_RUNTIME_DIR=$runtime WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        "${run_as[@]}" sway -c "$config" >/dev/null 2>&1 &
    pids+=($!)
    unset DISPLAY
    ;;
weston)
    exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1200x24 -nolisten tcp -noreset 2>/dev/null)
    pids+=($!)
    read -r -u 3 number
    export DISPLAY=:$number
    printf '[shell]\npanel-position=none\nanimation=none\nstartup-animation=none\n' >"$runtime/weston.ini"
    XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --config="$runtime/weston.ini" \
        --socket=wayland-1 --width=1600 --height=1000 >/dev/null 2>&1 &
    pids+=($!)
    ;;
*)
    echo "wayland_first_frame.sh: no compositor \"$compositor\" (sway or weston)" >&2
    exit 2
    ;;
esac
for _ in $(seq 200); do
    socket=$(find "$runtime" -maxdepth 1 -name 'wayland-[0-9]*' -type s -printf '%f\n' | head -1)
    [ -n "$socket" ] && break
    sleep 0.02
done
sleep 0.5
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket

for _ in $(seq 9); do
    log=$runtime/log
    # libwayland stamps each message with the wall clock's microseconds modulo 2^32, shown in milliseconds.
    start=$(($(date +%s%N) / 1000))
    WAYLAND_DEBUG=1 "$program" 2>"$log" &
    pid=$!
    shown=""
    for _ in $(seq 500); do
        shown=$(awk '
            match($0, /-> wl_surface@[0-9]+\.frame\(new id wl_callback@[0-9]+\)/) && !frame {
                s = substr($0, RSTART, RLENGTH); sub(/.*wl_callback@/, "", s); sub(/\)/, "", s); frame = s
            }
            frame && index($0, "wl_callback@" frame ".done") {
                t = $1; gsub(/[\[\]]/, "", t); print t; exit
            }' "$log")
        [ -n "$shown" ] && break
        sleep 0.01
    done
    # The display opens with two round trips: from the answer to the second to the window's role.
    open_to_role=$(awk '
        { t = $1; gsub(/[\[\]]/, "", t) }
        /-> wl_display@1\.sync\(new id wl_callback@/ && ++syncs == 2 {
            s = $0; sub(/.*wl_callback@/, "", s); sub(/\).*/, "", s); second = s
        }
        second && !opened && index($0, "wl_callback@" second ".done") { opened = t }
        opened && /-> xdg_wm_base@[0-9]+\.get_xdg_surface/ { printf "%.1f", t - opened; exit }' "$log")
    sleep 0.5
    idle=$(awk '/^VmRSS/ { print $2 }' /proc/$pid/status)
    peak=$(awk '/^VmHWM/ { print $2 }' /proc/$pid/status)
    kill $pid
    wait $pid 2>/dev/null || true
    awk -v start="$start" -v shown="$shown" -v idle="$idle" -v peak="$peak" -v role="$open_to_role" 'BEGIN {
        start_ms = (start % 4294967296) / 1000
        took = shown - start_ms
        if (took < 0)
            took += 4294967.296
        printf "%.1f %d %d %s\n", took, idle, peak, role
    }'
done
