#!/bin/bash
# Installs every Debian package the player, its tools and its tests need. Safe to run again.
set -eu

packages=(
    build-essential cmake ninja-build pkg-config ccache git python3
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev libgl-dev
    libmpg123-dev libpulse-dev libzip-dev libarchive-dev libiso9660-dev libcdio-dev libdbus-1-dev
    pulseaudio pulseaudio-utils
    fonts-arphic-uming
    fonts-noto-cjk fonts-wqy-zenhei fonts-droid-fallback fonts-noto-mono fonts-urw-base35
    lame mpg123 p7zip-full zip libarchive-tools strace genisoimage xorriso
    xvfb xauth xdotool x11-utils imagemagick libxcb1-dev
    at-spi2-core python3-pyatspi dbus-daemon qt6-translations-l10n
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng openbox gdb
    qt6-webengine-dev nodejs
    clang libclang-rt-14-dev
    librsvg2-bin dpkg-dev file desktop-file-utils appstream libxml2-utils man-db lintian
    epubcheck
)
# Some machines carry a Node.js build that brings its own npm and conflicts with the Debian package.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
