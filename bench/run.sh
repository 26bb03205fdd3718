#!/usr/bin/env bash
# Builds the benchmarks in Release and prints one table: each figure, what it is
# compared with, the ratio, and the target.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
install_missing "${ZOOM_BUILD_PACKAGES[@]}" libbenchmark-dev libpixman-1-dev
build build-release -DCMAKE_BUILD_TYPE=Release >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for bench in decode_bench stretch_bench slider_step_bench; do
    build-release/bench/$bench --benchmark_min_time=0.5 --benchmark_out="$out/$bench.csv" \
        --benchmark_out_format=csv >/dev/null 2>&1
done

# name,iterations,real_time,cpu_time,time_unit,...: real time in microseconds.
cat "$out"/*.csv | awk -F, '
    /^"/ {
        name = $1; gsub(/"/, "", name)
        t = $3; unit = $5
        if (unit == "ns") t /= 1000; else if (unit == "ms") t *= 1000
        time[name] = t
    }
    function row(what, a, b, against, target) {
        printf "| %-42s | %9.3f ms | %-34s | %9.3f ms | %5.2f | %-10s |\n", what, time[a] / 1000, against, time[b] / 1000, time[a] / time[b], target
    }
    END {
        print "| figure | ours | compared with | there | ratio | target |"
        print "|---|---:|---|---:|---:|---|"
        row("decode 1890 x 1065, first paint path", "Ours", "PlainLibjpeg", "plain libjpeg-turbo decode", "<= 1.05")
        split("1000/1000/1000 600/600/600 169/169/169 1000/480/450", sizes, " ")
        for (i = 1; i <= 4; i++) {
            s = sizes[i]; split(s, p, "/")
            label = (p[2] == p[1]) ? "stretch into " p[1] " x " p[1] : "stretch, visible " p[2] " x " p[3] " of " p[1]
            row(label, "Ours/" s, "MemcpyOfTheDestination/" s, "memcpy of the destination", i == 1 ? "<= 1.8" : "")
            row(label, "Ours/" s, "Pixman/" s, "pixman nearest scaling", i == 1 ? "< 1" : "")
        }
        row("slider step at 1000, key to pixels (median)", "KeyToPresentedPixels/repeats:5_median",
            "MemcpyOfTheFrame/repeats:5_median", "memcpy of the 1920 x 1080 frame", "< 2 ms")
    }'
