#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What serving assistive clients costs at start: the first paint and resident
# memory of the program with no accessibility bus, and with one running, against
# the program as it was before it served any (BASE, a commit; default the first
# commit before the accessibility tree). Median of 9 interleaved rounds each, on
# two private Xvfb servers: one with no bus, one with the bus launcher's address
# on its root window.
#   bench/accessibility_cost.sh [BASE]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${ZOOM_SESSION_BUS_OWNED:-}" ]; then
    ZOOM_SESSION_BUS_OWNED=1 exec dbus-run-session -- "$0" "$@"
fi
source scripts/common.sh
install_missing "${ZOOM_BUILD_PACKAGES[@]}" libbenchmark-dev libpixman-1-dev libxdamage-dev xvfb at-spi2-core
base=${1:-$(git log --format=%H -n 1 -- platform/accessibility.h | xargs -I{} git rev-parse {}~1)}
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$(nproc)" --target zoom first_paint >/dev/null
out=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$out"' EXIT
mkdir "$out/base"
git archive "$base" | tar -x -C "$out/base"
(cd "$out/base" && cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null \
    && cmake --build build -j "$(nproc)" --target zoom >/dev/null)

start_xvfb() { # the display number on stdout
    exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1200x24 -dpi 96 -nolisten tcp -noreset 2>/dev/null)
    pids+=($!)
    local number
    read -r -t 10 number <&3
    echo "$number"
}
unset AT_SPI_BUS_ADDRESS
plain=:$(start_xvfb)
with_bus=:$(start_xvfb)
export XDG_RUNTIME_DIR=$out
DISPLAY=$with_bus /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do DISPLAY=$with_bus xprop -root AT_SPI_BUS 2>/dev/null | grep -q unix && break; sleep 0.05; done

for _ in $(seq 9); do
    echo "before,no-bus $(DISPLAY=$plain build-release/bench/first_paint "$out/base/build/zoom")"
    echo "now,no-bus $(DISPLAY=$plain build-release/bench/first_paint build-release/zoom)"
    echo "before,bus $(DISPLAY=$with_bus build-release/bench/first_paint "$out/base/build/zoom")"
    echo "now,bus $(DISPLAY=$with_bus build-release/bench/first_paint build-release/zoom)"
done >"$out/starts"
median() { # case column
    awk -v p="$1" -v c="$2" '$1 == p { print $c }' "$out/starts" | sort -n | sed -n 5p
}
echo "| program, accessibility bus | window mapped | picture shown | idle RSS | peak RSS |"
echo "|---|---:|---:|---:|---:|"
for case in before,no-bus now,no-bus before,bus now,bus; do
    awk -v c="$case" -v m="$(median "$case" 2)" -v p="$(median "$case" 3)" -v i="$(median "$case" 4)" \
        -v k="$(median "$case" 5)" 'BEGIN { printf "| %s | %.1f ms | %.1f ms | %.1f MiB | %.1f MiB |\n", c, m, p, i / 1024, k / 1024 }'
done
