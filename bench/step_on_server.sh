#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bench/step_on_server.sh ROUNDS PROGRAM...
#
# The slider step on a private Xvfb (bench/step_on_server.cpp), for each program named and for
# the client that only copies and puts its whole frame (build-release/bench/copy_and_put), at
# four window sizes and at 96 and 192 dpi: ROUNDS rounds, each starting every program once at
# every size in a fresh random order, so that a busy moment of the machine falls on all alike.
# Each start times 21 steps and gives their median; the table gives, over the rounds, the
# median of those and its quartiles, the pixels put a step, and a memcpy of the window's
# frame. Run from the top of the tree after bench/run.sh has built build-release/.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=$1
shift
programs=("$@" build-release/bench/copy_and_put)
out=$(mktemp)
xvfb=""
trap 'rm -f "$out"; [ -n "$xvfb" ] && kill "$xvfb"' EXIT
exec 3< <(Xvfb -displayfd 1 -screen 0 3840x2200x24 -dpi 96 -nolisten tcp -noreset 2>/dev/null)
xvfb=$!
read -r -t 10 number <&3
export DISPLAY=":$number"
sizes=("400 400" "1000 1000" "1920 1080" "3840 2160")
for round in $(seq "$rounds"); do
    for run in $(for s in "${!sizes[@]}"; do for d in 96 192; do for p in "${!programs[@]}"; do
        echo "$s:$d:$p"; done; done; done | shuf); do
        IFS=: read -r s d p <<<"$run"
        program=${programs[$p]}
        result=$(build-release/bench/step_on_server ${sizes[$s]} "$d" 21 "$program")
        echo "$round ${sizes[$s]} $d $(basename "$(dirname "$program")")/$(basename "$program") $result"
    done
done >"$out"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| window | dpi | program | step, median of $rounds | quartiles | pixels put | memcpy of the frame | step / copy and put |"
echo "|---|---:|---|---:|---|---:|---:|---:|"
# round width height dpi program median q1 q3 pixels memcpy
sort -k2,2n -k3,3n -k4,4n -k5,5 -k6,6n "$out" | awk '
    function flush() {
        if (n == 0) return
        m = v[int((n - 1) * 0.5 + 0.5)]; q1 = v[int((n - 1) * 0.25 + 0.5)]; q3 = v[int((n - 1) * 0.75 + 0.5)]
        key = w "x" h " " d
        if (program ~ /copy_and_put$/) base[key] = m
        rows[++count] = sprintf("%s|%d|%s|%.3f ms|%.3f-%.3f ms|%d|%.3f ms", key, d, program, m, q1, q3, pixels, memcpy)
        medians[count] = m; keys[count] = key
        n = 0
    }
    {
        if ($2 != w || $3 != h || $4 != d || $5 != program) { flush(); w = $2; h = $3; d = $4; program = $5 }
        v[n++] = $6; pixels = $9; memcpy = $10
    }
    END {
        flush()
        for (i = 1; i <= count; i++) {
            split(rows[i], f, "|"); split(f[1], size, " ")
            printf "| %s | %s | %s | %s | %s | %s | %s | %.2f |\n", size[1], f[2], f[3], f[4], f[5], f[6], f[7],
                medians[i] / base[keys[i]]
        }
    }'
