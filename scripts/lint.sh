#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The source gates CI runs: clang-format finds nothing to change, clang-tidy
# (with .clang-tidy) finds nothing to say, includes among the components run down the
# class tree (include_rule.sh), and the program builds without tests.
#   scripts/lint.sh [BUILD_DIR]   BUILD_DIR defaults to build-lint/
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
install_missing "${ZOOM_BUILD_PACKAGES[@]}" clang-format clang-tidy

git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
scripts/include_rule.sh

# Without GoogleTest: only the program and what it links.
dir=${1:-build-lint}
cmake -S . -B "$dir" -DBUILD_TESTING=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DZOOM_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target zoom
# clang-tidy counts the warnings it suppressed on stderr; only findings are shown.
# The Windows files are not in this build: the Windows build compiles them (scripts/windows.sh).
if ! findings=$(git ls-files 'app/*.cpp' 'ui/*.cpp' 'toolkit/*.cpp' 'platform/*.cpp' \
    | grep -v -e '_win32\.cpp$' -e '^platform/win32/' \
    | xargs -P "$(nproc)" -n 4 clang-tidy -p "$dir" --quiet 2>&1); then
    grep -v "warnings\? generated\.$" <<<"$findings" >&2
    exit 1
fi
echo "lint: clean"
