#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs every test.
#   ./test.sh              the ordinary build, in build/
#   ./test.sh --sanitize   the same suite built with AddressSanitizer and UBSan, in build-sanitize/
#   ./test.sh --plain      every performance piece on its plain path (ZOOM_FAST_PATHS=OFF), in
#                          build-plain/: the headless suites and the X11 backend's, the ones that check pixels
#   ./test.sh --windows    the Windows program and its headless suite, cross-built, run under Wine
#                          (build-windows/; ZOOM_WINDOWS_ARCH=x86_64: the 64-bit build, build-windows64/)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

if [ "${1:-}" = --windows ]; then
    source scripts/windows.sh
    install_missing "${ZOOM_BUILD_PACKAGES[@]}" xvfb xauth jwm xdotool x11-utils wmctrl imagemagick
    install_windows_tools
    build_windows
    (cd "$windows_dir" && cpack -G ZIP >/dev/null && ls zoom-*.zip)
    tests/windows/check_exe.sh "$windows_dir/zoom.exe" "$windows_arch-w64-mingw32-objdump"
    prepare_wine
    start_wineserver
    trap stop_wineserver EXIT
    (cd "$windows_dir" && ctest --output-on-failure -j "$(nproc)" --timeout 120)
    # Wine's desktop started without a display: the program on Xvfb needs a Wine of its own.
    stop_wineserver
    tests/windows/e2e.sh "$wine_loader" "$windows_dir/zoom.exe"
    exit
fi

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
--plain)
    dir=build-plain
    cmake -S . -B "$dir" -DZOOM_FAST_PATHS=OFF "${werror[@]}" >/dev/null
    cmake --build "$dir" -j "$(nproc)" --target core_tests graphics_tests pictures_tests description_tests \
        toolkit_tests program_tests x11_backend_test x11_pixel_format_test
    cd "$dir"
    ctest --output-on-failure -j "$(nproc)" -L 'headless|x11'
    exit
    ;;
*)
    echo "usage: ./test.sh [--sanitize | --plain | --windows]" >&2
    exit 2
    ;;
esac
cd "$dir"
ctest --output-on-failure -j "$(nproc)"
