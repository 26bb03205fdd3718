#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh              the ordinary build, in build/
#   ./test.sh --sanitize   the same suite built with AddressSanitizer and UBSan, in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing "${ZOOM_BUILD_PACKAGES[@]}" "${ZOOM_TEST_PACKAGES[@]}"
# In CI a warning fails the build.
werror=()
[ "${CI:-}" = true ] && werror=(-DZOOM_WERROR=ON)
case "${1:-}" in
"")
    dir=build
    build "$dir" "${werror[@]}"
    ;;
--sanitize)
    dir=build-sanitize
    build "$dir" -DCMAKE_BUILD_TYPE=Debug -DZOOM_SANITIZE=ON "${werror[@]}"
    export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
    ;;
*)
    echo "usage: ./test.sh [--sanitize]" >&2
    exit 2
    ;;
esac
cd "$dir"
ctest --output-on-failure -j "$(nproc)"
