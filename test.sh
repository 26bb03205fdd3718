#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing "${ZOOM_BUILD_PACKAGES[@]}" "${ZOOM_TEST_PACKAGES[@]}"
build build
cd build
ctest --output-on-failure -j "$(nproc)"
