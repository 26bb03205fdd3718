# SPDX-License-Identifier: MIT
# Shared by run.sh --windows and test.sh --windows: the Windows build, and Wine to run it.
# ZOOM_WINDOWS_ARCH=i686 (the default: the 32-bit program, in build-windows/) or x86_64 (the same
# program for 64-bit Windows, in build-windows64/).

windows_arch=${ZOOM_WINDOWS_ARCH:-i686}
case "$windows_arch" in
i686)
    windows_dir=build-windows
    ZOOM_WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix wine wine32:i386)
    wine_loader=wine
    wine_arch=win32
    ;;
x86_64)
    windows_dir=build-windows64
    ZOOM_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64)
    wine_loader=/usr/lib/wine/wine64
    wine_arch=win64
    ;;
*)
    echo "ZOOM_WINDOWS_ARCH must be i686 or x86_64" >&2
    exit 2
    ;;
esac
wineserver=/usr/lib/wine/wineserver
# The libraries' build tools and sources (apt-get source comes with dpkg-dev), and the fonts the
# program draws with under Wine.
ZOOM_WINDOWS_PACKAGES+=(nasm meson gperf ninja-build dpkg-dev fonts-dejavu-core fonts-nanum)

# Installs the cross compiler, Wine and the build tools; the libraries' sources need a deb-src entry.
install_windows_tools() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    if [ "$windows_arch" = i686 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
        $sudo apt-get update
    fi
    if ! apt-get indextargets --format '$(CREATED_BY)' | grep -qx Sources; then
        echo "Adding deb-src entries for the libraries' sources"
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | $sudo tee /etc/apt/sources.list.d/zoom-deb-src.sources >/dev/null
        $sudo apt-get update
    fi
    install_missing "${ZOOM_WINDOWS_PACKAGES[@]}"
    if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
        run_32bit_code
    fi
}

# Some kernels run no 32-bit x86 code at all (a 32-bit program fails with "Exec format error"), and a
# 64-bit process cannot enter 32-bit code there either. Wine's 32-bit programs then run under qemu's
# user-mode emulation, which binfmt_misc hands every i386 program to. The release's own qemu 7.2
# breaks Wine (it moves a fixed mapping it should refuse), so the emulator comes from backports.
run_32bit_code() {
    local wine32=/usr/lib/wine/wine
    timeout 60 "$wine32" --version >/dev/null 2>&1 && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    local backports
    backports="$(. /etc/os-release && echo "$VERSION_CODENAME")-backports"
    if ! apt-get indextargets --format '$(CODENAME)' | grep -qx "$backports"; then
        local entry=/etc/apt/sources.list.d/debian.sources
        {
            echo "Types: deb"
            echo "URIs: $(sed -n 's/^URIs: //p' "$entry" | head -n 1)"
            echo "Suites: $backports"
            echo "Components: main"
            echo "Signed-By: $(sed -n 's/^Signed-By: //p' "$entry" | head -n 1)"
        } | $sudo tee /etc/apt/sources.list.d/zoom-backports.sources >/dev/null
        $sudo apt-get update
    fi
    local version
    version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
    if [ -z "$version" ] || dpkg --compare-versions "$version" lt 1:10; then
        echo "Installing: qemu-user from $backports"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends -t "$backports" qemu-user
        version=$(dpkg-query -W -f='${Version}' qemu-user)
    fi

    local misc=/proc/sys/fs/binfmt_misc
    mountpoint -q "$misc" || $sudo mount -t binfmt_misc binfmt_misc "$misc"
    # The handler's line names the emulator, and its flags: O and P let Wine's own children, started
    # by path from an emulated process, run emulated too; F opens the emulator once, at registration.
    local handler=/usr/share/qemu/binfmt.d/qemu-i386.conf
    local name interpreter
    name=$(cut -d: -f2 "$handler")
    interpreter=$(cut -d: -f7 "$handler")
    if [ -e "$misc/$name" ]; then
        if ! grep -qx "interpreter $interpreter" "$misc/$name"; then
            echo "i386 programs are already handed to another emulator ($(sed -n 's/^interpreter //p' "$misc/$name")), which cannot run Wine; remove $misc/$name to use qemu-user $version" >&2
            exit 1
        fi
        # The same emulator, opened before an upgrade (F keeps the file it opened): opened again.
        echo -1 | $sudo tee "$misc/$name" >/dev/null
    fi
    $sudo tee "$misc/register" <"$handler" >/dev/null
    if ! timeout 60 "$wine32" --version >/dev/null 2>&1; then
        echo "32-bit Wine does not run under qemu-user $version either" >&2
        exit 1
    fi
    echo "This kernel runs no 32-bit code: i386 programs now run under qemu-user $version, handed to it by binfmt_misc ($misc/$name)"
}

# build_windows [cmake options...]: the libraries (cached in $windows_dir/deps), then the program.
build_windows() {
    # The build-time tools run here: they come from the native build.
    cmake -S . -B build >/dev/null
    cmake --build build --target icon_tool
    ZOOM_WINDOWS_ARCH=$windows_arch scripts/windows-deps.sh "$windows_dir/deps"
    cmake -S . -B "$windows_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-$windows_arch.cmake" \
        -DZOOM_ICON_TOOL="$PWD/build/tools/icon_tool" "$@" >/dev/null
    cmake --build "$windows_dir" -j "$(nproc)"
}

# A private Wine prefix in the build folder; nothing of Wine's looks for Mono or Gecko, and a crash
# ends the program instead of opening a dialog. The program finds its faces through fonts\fonts.conf,
# not through GDI: Hangul falls back to NanumGothic by its character set, with no font links needed.
prepare_wine() {
    export WINEPREFIX=$PWD/$windows_dir/wine WINEARCH=$wine_arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    if ! timeout 20 "$wine_loader" --version >/dev/null 2>&1; then
        echo "Wine ($wine_loader) cannot run here" >&2
        exit 1
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "Making the Wine prefix $WINEPREFIX"
        timeout 300 "$wine_loader" wineboot -i >/dev/null 2>&1
        timeout 60 "$wine_loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
    fi
    # The faces fonts\fonts.conf lists, where Windows keeps its fonts.
    cp -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
        /usr/share/fonts/truetype/nanum/NanumGothic.ttf /usr/share/fonts/truetype/nanum/NanumGothicBold.ttf \
        "$WINEPREFIX/drive_c/windows/Fonts/"
}

# One wineserver for the whole run, in its own process group: Wine's helpers then do not hold the
# output pipes of whoever started the first program.
start_wineserver() {
    setsid "$wineserver" -p </dev/null >/dev/null 2>&1 &
    sleep 1
    # Wine's services start with the first program and live as long as the server: started here,
    # they hold none of a test's output pipes.
    setsid timeout 120 "$wine_loader" wineboot </dev/null >/dev/null 2>&1 || true
    hold_desktop
}

# Wine closes a desktop a moment after the last program on it ends, and a program that starts while
# it closes cannot make a window (tests/windows/desktop_keeper.cpp). Between two tests nothing runs,
# so one program holds the desktop until the server ends; started again if it met a closing one.
hold_desktop() {
    local keeper=$windows_dir/tests/windows/desktop_keeper.exe said=$windows_dir/desktop_keeper.out
    local attempt pid deadline
    for attempt in 1 2 3; do
        setsid "$wine_loader" "$keeper" </dev/null >"$said" 2>&1 &
        pid=$!
        deadline=$((SECONDS + 120))
        while kill -0 "$pid" 2>/dev/null && ! grep -q '^ready' "$said" && [ "$SECONDS" -lt "$deadline" ]; do
            sleep 0.2
        done
        grep -q '^ready' "$said" && return 0
        kill "$pid" 2>/dev/null || true
    done
    echo "Wine's desktop cannot be held for the tests: $(tr -d '\r' <"$said" | tail -n 1)" >&2
    exit 1
}

stop_wineserver() {
    "$wineserver" -k 2>/dev/null || true
    timeout 30 "$wineserver" -w 2>/dev/null || true
}
