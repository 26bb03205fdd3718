# SPDX-License-Identifier: MIT
# The program's Windows target: 32-bit x86.
set(ZOOM_WINDOWS_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
