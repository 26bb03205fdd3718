#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds, for Windows (MinGW-w64, static), the libraries the program
# links, from the source packages of this Debian release:
#   [ZOOM_WINDOWS_ARCH=i686|x86_64] scripts/windows-deps.sh PREFIX [LIBRARY...]
# i686 (32-bit, the default) is the program's target; x86_64 serves to test the
# same source under a Wine that cannot run 32-bit code.
# PREFIX (build-windows/deps) receives include/, lib/ and lib/pkgconfig/, and
# VERSIONS, the exact source version of each library. A library already built
# there is skipped, so a second run does nothing. Without LIBRARY arguments all
# are built, in dependency order: jpeg freetype expat fontconfig pixman cairo,
# then gtest (GoogleTest, for the test suite, from /usr/src/googletest).
# zlib is not needed: nothing here is built with compression support.
#
# Debian's orig tarballs are unpacked as they are (the Debian patches concern
# Debian's own packaging and, for cairo, need automake to apply).
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: scripts/windows-deps.sh PREFIX [jpeg|freetype|expat|fontconfig|pixman|cairo]..." >&2
    exit 2
fi
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
shift
libraries=("$@")
[ ${#libraries[@]} -eq 0 ] && libraries=(jpeg freetype expat fontconfig pixman cairo gtest)

arch=${ZOOM_WINDOWS_ARCH:-i686}
case "$arch" in
i686) cpu_family=x86 ;;
x86_64) cpu_family=x86_64 ;;
*)
    echo "windows-deps: ZOOM_WINDOWS_ARCH must be i686 or x86_64" >&2
    exit 2
    ;;
esac
triple=$arch-w64-mingw32
jobs=$(nproc)
sources=$prefix/src
stamps=$prefix/stamps
mkdir -p "$sources" "$stamps" "$prefix/lib/pkgconfig"
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=

# The source package of each library.
declare -A k_package=([jpeg]=libjpeg-turbo [freetype]=freetype [expat]=expat [fontconfig]=fontconfig
    [pixman]=pixman [cairo]=cairo [gtest]=googletest)

# fetch <library>: GoogleTest comes from its Debian package's source folder; every other library
# is unpacked from its source package's orig tarball into $sources/<library>; the version is recorded.
fetch() {
    if [ "$1" = gtest ]; then
        rm -rf "${sources:?}/gtest"
        cp -r /usr/src/googletest "$sources/gtest"
        sed -i "/^googletest /d" "$prefix/VERSIONS" 2>/dev/null || true
        echo "googletest $(dpkg-query -W -f='${Version}' googletest) (/usr/src/googletest)" >>"$prefix/VERSIONS"
        return
    fi
    fetch_source_package "$1"
}

# fetch_source_package <library>: unpacks the package's orig tarball into $sources/<library> and records its version.
fetch_source_package() {
    local library=$1 package=${k_package[$1]}
    local tarball
    tarball=$(find "$sources" -maxdepth 1 -name "${package}_*.orig.tar.*" ! -name '*.asc' | sort | head -n 1)
    if [ -z "$tarball" ]; then
        # apt-get fails when a Debian diff or .dsc is missing from the mirror; the orig tarball is what counts.
        (cd "$sources" && apt-get source --download-only "$package" >/dev/null 2>&1) || true
        tarball=$(find "$sources" -maxdepth 1 -name "${package}_*.orig.tar.*" ! -name '*.asc' | sort | head -n 1)
    fi
    if [ -z "$tarball" ]; then
        echo "windows-deps: no source for $package (is a deb-src entry configured? see README)" >&2
        exit 1
    fi
    rm -rf "${sources:?}/$library"
    mkdir -p "$sources/$library"
    tar -xf "$tarball" -C "$sources/$library" --strip-components=1
    # The exact version is the .dsc's; where the mirror had none, the orig tarball's.
    local version dsc
    dsc=$(find "$sources" -maxdepth 1 -name "${package}_*.dsc" | sort | head -n 1)
    if [ -n "$dsc" ]; then
        version=$(sed -n 's/^Version: //p' "$dsc")
    else
        version=${tarball##*/}
        version=${version#"${package}"_}
        version="${version%.orig.tar.*} (upstream part)"
    fi
    sed -i "/^$package /d" "$prefix/VERSIONS" 2>/dev/null || true
    echo "$package $version" >>"$prefix/VERSIONS"
}

# quietly <command...>: the command's output goes to the library's log, shown only when it fails.
quietly() {
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "windows-deps: failed: $* (whole log: $log)" >&2
        return 1
    fi
}

meson_cross_file() {
    cat >"$prefix/meson-cross.ini" <<EOF
[binaries]
c = '$triple-gcc-posix'
cpp = '$triple-g++-posix'
ar = '$triple-ar'
strip = '$triple-strip'
windres = '$triple-windres'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = '$prefix/lib/pkgconfig'

[host_machine]
system = 'windows'
cpu_family = '$cpu_family'
cpu = '$arch'
endian = 'little'
EOF
}

cmake_toolchain_file() {
    cat >"$prefix/cmake-toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF
}

meson_build() {
    local library=$1
    shift
    meson_cross_file
    rm -rf "$sources/$library/_build"
    quietly meson setup "$sources/$library/_build" "$sources/$library" --cross-file "$prefix/meson-cross.ini" \
        --prefix "$prefix" --libdir lib --buildtype release --default-library static "$@"
    quietly ninja -C "$sources/$library/_build" -j "$jobs" install
}

cmake_build() {
    local library=$1
    shift
    cmake_toolchain_file
    quietly cmake -S "$sources/$library" -B "$sources/$library/_build" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/cmake-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" "$@"
    quietly cmake --build "$sources/$library/_build" -j "$jobs"
    quietly cmake --install "$sources/$library/_build"
}

build_jpeg() {
    cmake_build jpeg -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON \
        -DCMAKE_ASM_NASM_COMPILER=nasm
}

build_freetype() {
    meson_build freetype -Dzlib=disabled -Dbzip2=disabled -Dpng=disabled -Dharfbuzz=disabled -Dbrotli=disabled
}

build_expat() {
    # The tarball is the project's repository: the library is its expat/ folder.
    if [ -d "$sources/expat/expat" ]; then
        mv "$sources/expat" "$sources/expat-tree"
        mv "$sources/expat-tree/expat" "$sources/expat"
        rm -rf "$sources/expat-tree"
    fi
    cmake_build expat -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
        -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
}

build_fontconfig() {
    meson_build fontconfig -Ddoc=disabled -Dtests=disabled -Dtools=disabled -Dcache-build=disabled -Dnls=disabled
}

build_pixman() {
    meson_build pixman -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled
}

build_cairo() {
    # Image surfaces and FreeType fonts only: no PNG, vector or window-system surfaces. Its file
    # opening converts names to UTF-16 on Windows, with a function only those surfaces turn on.
    (
        cd "$sources/cairo"
        quietly ./configure --host=$triple --prefix="$prefix" --enable-static --disable-shared \
            CC=$triple-gcc-posix CFLAGS="-O2 -DCAIRO_HAS_UTF8_TO_UTF16=1" \
            --disable-xlib --disable-xcb --disable-win32 --disable-win32-font --disable-png --disable-ps \
            --disable-pdf --disable-svg --disable-script --disable-interpreter --disable-trace \
            --disable-gobject --disable-full-testing --enable-ft --enable-fc
        quietly make -C src -j "$jobs" libcairo.la
        quietly make -C src install-libLTLIBRARIES install-cairoincludeHEADERS install-nodist_cairoincludeHEADERS \
            install-pkgconfigDATA
    )
}

build_gtest() {
    cmake_build gtest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

# copy_licences <library>: its licence texts into $prefix/licenses/<package>, for the zip beside the program.
copy_licences() {
    local library=$1 target=$prefix/licenses/${k_package[$1]}
    [ -d "$sources/$library" ] && [ ! -d "$target" ] || return 0
    mkdir -p "$target"
    find "$sources/$library" -maxdepth 2 -path '*/_build' -prune -o -type f \( -name 'COPYING*' -o -name 'LICENSE*' \
        -o -name FTL.TXT -o -name README.ijg \) -print | while read -r file; do cp "$file" "$target/"; done
}

for library in "${libraries[@]}"; do
    if [ -z "${k_package[$library]:-}" ]; then
        echo "windows-deps: unknown library $library" >&2
        exit 2
    fi
    [ "$library" = gtest ] || copy_licences "$library"
    [ -e "$stamps/$library" ] && continue
    echo "windows-deps: building $library"
    start=$SECONDS
    log=$sources/$library.log
    : >"$log"
    fetch "$library"
    "build_$library"
    [ "$library" = gtest ] || copy_licences "$library"
    touch "$stamps/$library"
    echo "windows-deps: $library took $((SECONDS - start)) s"
done
