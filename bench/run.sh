#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks in Release and prints one table: each figure, what it is
# compared with, the ratio, and the target.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
install_missing "${ZOOM_BUILD_PACKAGES[@]}" libbenchmark-dev libpixman-1-dev libxdamage-dev libxtst-dev xvfb feh nsxiv sway weston
build build-release -DCMAKE_BUILD_TYPE=Release >/dev/null

out=$(mktemp -d)
xvfb=""
trap 'rm -rf "$out"; [ -n "$xvfb" ] && kill "$xvfb"' EXIT
# Medians of 9 repetitions, run in random order so that a busy moment of the
# machine falls on ours and on what it is compared with alike.
for bench in decode_bench stretch_bench slider_step_bench; do
    build-release/bench/$bench --benchmark_min_time=0.1 --benchmark_repetitions=9 \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
        --benchmark_out="$out/$bench.csv" \
        --benchmark_out_format=csv >/dev/null 2>&1
done

# name,iterations,real_time,cpu_time,time_unit,...: real time in microseconds.
cat "$out"/*.csv | awk -F, '
    /^"/ && /_median"/ {
        name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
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
        row("slider step at 1000, headless, key to pixels", "KeyToPresentedPixels", "MemcpyOfTheFrame",
            "memcpy of the 1920 x 1080 frame", "")
        row("the same, our own work (no headless copy)", "OwnWorkPerStep", "MemcpyOfTheFrame",
            "memcpy of the 1920 x 1080 frame", "<= 2")
    }'

# The slider step on an X server, key in to the last pixel drawn, against a client that only
# copies and puts its whole frame: ZOOM_STEP_ROUNDS interleaved rounds (15 unless set).
echo
bench/step_on_server.sh "${ZOOM_STEP_ROUNDS:-15}" build-release/zoom
echo "target: zoom / copy and put <= 1.00 at every size"

# First paint and memory, side by side with two lean viewers and the floor on the
# same picture, on a private Xvfb: the median of 9 starts of each, figure by figure.
# Without -noreset the server resets whenever its last client leaves, and every start
# would pay for the server faulting its framebuffer in again, which a real screen never asks.
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1200x24 -dpi 96 -nolisten tcp -noreset 2>/dev/null)
xvfb=$!
read -r -t 10 number <&3
export DISPLAY=":$number"
picture=$PWD/resources/picture.jpg
# Rounds of one start each, so that a busy moment of the machine falls on all three alike.
for _ in $(seq 9); do
    echo "zoom $(build-release/bench/first_paint build-release/zoom)"
    echo "floor $(build-release/bench/first_paint build-release/bench/bare_viewer "$picture")"
    echo "feh $(build-release/bench/first_paint feh "$picture")"
    echo "nsxiv $(build-release/bench/first_paint nsxiv "$picture")"
done >"$out/starts"
median() { # program column
    awk -v p="$1" -v c="$2" '$1 == p { print $c }' "$out/starts" | sort -n | sed -n 5p
}
for program in zoom floor feh nsxiv; do
    echo "$program $(median $program 2) $(median $program 3) $(median $program 4) $(median $program 5)"
done >"$out/first_paint"
# Our warm decode, the floor of the first paint.
warm=$(awk -F, '$1 == "\"Ours_median\"" { t = $3; if ($5 == "ns") t /= 1e6; else if ($5 == "us") t /= 1e3; print t }' \
    "$out/decode_bench.csv")
echo
awk -v warm="$warm" '
    { mapped[$1] = $2; painted[$1] = $3; idle[$1] = $4; peak[$1] = $5 }
    END {
        print "| program | window mapped | picture shown | idle RSS | peak RSS |"
        print "|---|---:|---:|---:|---:|"
        for (p in painted)
            printf "| %s | %.1f ms | %.1f ms | %.1f MiB | %.1f MiB |\n", p, mapped[p], painted[p], idle[p] / 1024, peak[p] / 1024
        printf "\nfirst paint, zoom / nsxiv: %.2f (target <= 0.40); zoom / feh: %.2f (target <= 0.45)\n",
            painted["zoom"] / painted["nsxiv"], painted["zoom"] / painted["feh"]
        printf "first paint, zoom / the floor: %.2f (target <= 1.25); zoom / our warm decode (%.1f ms): %.2f\n",
            painted["zoom"] / painted["floor"], warm, painted["zoom"] / warm
        printf "peak RSS, zoom / nsxiv: %.2f (target <= 0.9); idle RSS of zoom: %.1f MiB (target <= 16)\n",
            peak["zoom"] / peak["nsxiv"], idle["zoom"] / 1024
    }' "$out/first_paint"

# The same program on Wayland: under a private headless sway, which draws the frames, and under
# weston nested in Xvfb, which draws none (the program loads libdecor for its own): fork to the
# compositor's frame callback for its first buffer, and its memory there, beside the X11 figures
# above; and the time from the display's globals to the window's role, where libdecor starts.
bench/wayland_first_frame.sh build-release/zoom sway >"$out/wayland_sway"
bench/wayland_first_frame.sh build-release/zoom weston >"$out/wayland_weston"
column_median() { awk -v c="$2" '{ print $c }' "$1" | sort -n | sed -n 5p; }
awk -v sway_frame="$(column_median "$out/wayland_sway" 1)" -v sway_idle="$(column_median "$out/wayland_sway" 2)" \
    -v sway_peak="$(column_median "$out/wayland_sway" 3)" -v sway_role="$(column_median "$out/wayland_sway" 4)" \
    -v weston_frame="$(column_median "$out/wayland_weston" 1)" -v weston_idle="$(column_median "$out/wayland_weston" 2)" \
    -v weston_peak="$(column_median "$out/wayland_weston" 3)" -v weston_role="$(column_median "$out/wayland_weston" 4)" '
    $1 == "zoom" { x11 = $3; x11_idle = $4; x11_peak = $5 }
    END {
        printf "\n| zoom on | first frame shown | idle RSS | peak RSS | globals to role |\n|---|---:|---:|---:|---:|\n"
        printf "| X11 (Xvfb) | %.1f ms | %.1f MiB | %.1f MiB | |\n", x11, x11_idle / 1024, x11_peak / 1024
        printf "| Wayland (sway, its frames) | %.1f ms | %.1f MiB | %.1f MiB | %.1f ms |\n", sway_frame, sway_idle / 1024, sway_peak / 1024, sway_role
        printf "| Wayland (weston, libdecor) | %.1f ms | %.1f MiB | %.1f MiB | %.1f ms |\n", weston_frame, weston_idle / 1024, weston_peak / 1024, weston_role
    }' "$out/first_paint"

# Where our own start-up goes: from the fork to the mapped window (above), and the
# first text measurement, which loads fontconfig's configuration and opens the faces,
# in fresh processes.
text=$(for _ in $(seq 9); do build-release/bench/text_start; done | sort -n | sed -n 5p)
echo "text set-up (first text measured, fresh process, median of 9): $text ms"

# Presenting on screens whose pixels are not the back buffer's: the conversion of a 1000 x 1000 frame.
build-release/bench/convert_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/convert.csv" --benchmark_out_format=csv >/dev/null 2>&1
awk -F, '/_median"/ { name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); t[name] = $3 }
    END { printf "frame 1000 x 1000 on a 16-bit screen: %.2f ms, on an 8-bit screen: %.2f ms; the 24-bit copy: %.2f ms\n",
        t["Convert16Bit"], t["Convert8BitCube"], t["Copy24Bit"] }' "$out/convert.csv"
