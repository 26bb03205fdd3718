#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on $DISPLAY.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing "${ZOOM_BUILD_PACKAGES[@]}"
build build
if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no X display (DISPLAY is not set); start the program from a desktop session." >&2
    exit 1
fi
exec build/zoom
