# SPDX-License-Identifier: MIT
# Cross-compiling the program for Windows with MinGW-w64 (posix thread
# model: std::thread needs it). The libraries it links are cross-built by
# scripts/windows-deps.sh into <build folder>/deps, found through pkg-config.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZOOM_WINDOWS_ARCH})

set(ZOOM_MINGW_TRIPLE ${ZOOM_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${ZOOM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOOM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${ZOOM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${ZOOM_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${ZOOM_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZOOM_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

set(ZOOM_DEPS_PREFIX ${CMAKE_BINARY_DIR}/deps CACHE PATH "The cross-built libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${ZOOM_MINGW_TRIPLE} ${ZOOM_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the cross-built libraries, never the host's. (Checks
# compiled during configuration read this file again from a scratch folder,
# whose prefix must not replace the real one in the environment.)
get_property(zoom_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT zoom_in_try_compile)
    set(ENV{PKG_CONFIG_LIBDIR} ${ZOOM_DEPS_PREFIX}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(PKG_CONFIG_ARGN --static)

# Static: no runtime DLL of the compiler's beside the .exe (a missing one ends
# the program before main with nothing printed).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests built for Windows run through Wine (the 64-bit loader for 64-bit programs).
if(ZOOM_WINDOWS_ARCH STREQUAL "x86_64")
    find_program(ZOOM_WINE wine64 PATHS /usr/lib/wine)
else()
    find_program(ZOOM_WINE wine)
endif()
if(ZOOM_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZOOM_WINE})
endif()
