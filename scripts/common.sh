# SPDX-License-Identifier: MIT
# Shared by run.sh and test.sh: installs what the build needs, then builds.

ZOOM_BUILD_PACKAGES=(build-essential cmake pkg-config libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxi-dev libcairo2-dev libfontconfig-dev libfreetype-dev
    libjpeg62-turbo-dev libdbus-1-dev libgtest-dev fonts-dejavu-core fonts-nanum libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev
    libdecor-0-dev libdecor-0-plugin-1-cairo)
ZOOM_TEST_PACKAGES=(xvfb xauth jwm xdotool at-spi2-core python3-pyatspi gir1.2-atspi-2.0 dbus-daemon x11-utils wmctrl imagemagick icc-profiles-free libbenchmark-dev libpixman-1-dev libxdamage-dev desktop-file-utils dpkg-dev
    lintian appstream man-db sway grim wtype weston mutter pipewire wireplumber python3-gi gir1.2-gstreamer-1.0 gstreamer1.0-pipewire
    gstreamer1.0-plugins-base)

# Installs the named Debian packages, but only when some are missing.
install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# build <dir> [cmake options...]
build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}
