#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whether linking the Wayland backend's libraries costs the X11 program's start:
# the first paint and resident memory of the program against the same program
# built with the X11 backend alone (bench/x11_only_program.cpp), in interleaved
# rounds on one private Xvfb; the median of each, and the shared libraries each
# maps.
#   bench/wayland_link_cost.sh [ROUNDS]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
install_missing "${ZOOM_BUILD_PACKAGES[@]}" libbenchmark-dev libpixman-1-dev libxdamage-dev xvfb
rounds=${1:-15}
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$(nproc)" --target zoom zoom_x11_only first_paint >/dev/null
out=$(mktemp -d)
xvfb=""
trap 'rm -rf "$out"; [ -n "$xvfb" ] && kill "$xvfb"' EXIT
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1200x24 -dpi 96 -nolisten tcp -noreset 2>/dev/null)
xvfb=$!
read -r -t 10 number <&3
export DISPLAY=":$number"
unset WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS
# The X11 start of the real program must not find a compositor to try first.
export XDG_RUNTIME_DIR=$out

for _ in $(seq "$rounds"); do
    echo "linked $(build-release/bench/first_paint build-release/zoom)"
    echo "x11-only $(build-release/bench/first_paint build-release/bench/zoom_x11_only)"
done >"$out/starts"
median() { # case column
    awk -v p="$1" -v c="$2" '$1 == p { print $c }' "$out/starts" | sort -n \
        | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
libraries() { ldd "$1" | grep -c '=>'; }
mib() { awk -v k="$1" 'BEGIN { print k / 1024 }'; }
echo "| program | window mapped | picture shown | idle RSS | peak RSS | shared libraries |"
echo "|---|---:|---:|---:|---:|---:|"
for case in linked x11-only; do
    binary=build-release/zoom
    [ "$case" = x11-only ] && binary=build-release/bench/zoom_x11_only
    printf "| %s | %.1f ms | %.1f ms | %.1f MiB | %.1f MiB | %d |\n" "$case" \
        "$(median $case 2)" "$(median $case 3)" "$(mib "$(median $case 4)")" "$(mib "$(median $case 5)")" \
        "$(libraries $binary)"
done
echo "($rounds interleaved rounds, medians)"
