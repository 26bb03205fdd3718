# SPDX-License-Identifier: MIT
# The same program for 64-bit Windows: runs under a Wine that has no 32-bit support.
set(ZOOM_WINDOWS_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
