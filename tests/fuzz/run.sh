#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tests/fuzz/run.sh SECONDS [TARGET...]
# Builds the fuzz targets with clang, AddressSanitizer and UBSan, runs each for
# SECONDS on its committed seeds plus the program's real resources, and prints
# the executions and crashes of each. A crash's input is kept in
# tests/fuzz/crashes/<target>/ and makes the script fail. ZOOM_FUZZ_RUNS=N ends each
# target after N executions instead, if that comes first (the long runs by hand).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:?usage: tests/fuzz/run.sh SECONDS [form_reader|picture_data|jpeg|main_window|atspi_adapter]...}
shift
targets=(form_reader picture_data jpeg main_window atspi_adapter)
[ $# -eq 0 ] && set -- "${targets[@]}"
source scripts/common.sh
install_missing "${ZOOM_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOOM_SANITIZE=ON -DZOOM_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzz}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
    mkdir -p "$work/$target"
    cp tests/fuzz/seeds/"$target"/* "$work/$target/"
    for found in tests/fuzz/regressions/"$target"-*; do
        if [ -e "$found" ]; then cp "$found" "$work/$target/"; fi
    done
done
cp "$build/resources/Unit1.dfm" "$work/form_reader/stored"
cp resources/picture.jpg "$work/jpeg/stored"
# The main window draws whatever picture its description holds: short inputs keep each run to
# one small decode, and the JPEG target fuzzes the decoder itself.
declare -A limits=([main_window]=-max_len=4096)

export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
status=0
printf '%-14s %12s %8s\n' target execs crashes
for target in "$@"; do
    crashes="tests/fuzz/crashes/$target"
    mkdir -p "$crashes"
    log="$work/$target.log"
    "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 ${limits[$target]:-} \
        ${ZOOM_FUZZ_RUNS:+-runs=$ZOOM_FUZZ_RUNS} \
        -artifact_prefix="$crashes/" -print_final_stats=1 "$work/$target" >"$log" 2>&1 || true
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    found=$(find "$crashes" -type f | wc -l)
    printf '%-14s %12s %8s\n' "$target" "${execs:-?}" "$found"
    if [ "$found" -ne 0 ] || [ -z "$execs" ]; then
        status=1
        tail -30 "$log" >&2
    fi
    rmdir "$crashes" 2>/dev/null || true
done
rmdir tests/fuzz/crashes 2>/dev/null || true
exit $status
