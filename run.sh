#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and starts the program on $DISPLAY.
#   ./run.sh --windows   builds build-windows/zoom.exe, and starts it under Wine when DISPLAY is set
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

if [ "${1:-}" = --windows ]; then
    source scripts/windows.sh
    install_missing "${ZOOM_BUILD_PACKAGES[@]}"
    install_windows_tools
    build_windows
    [ -z "${DISPLAY:-}" ] && exit 0
    prepare_wine
    exec "$wine_loader" "$windows_dir/zoom.exe"
fi

install_missing "${ZOOM_BUILD_PACKAGES[@]}"
build build
if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no X display (DISPLAY is not set); start the program from a desktop session." >&2
    exit 1
fi
exec build/zoom
