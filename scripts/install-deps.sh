#!/usr/bin/env bash
# Installs the Debian packages the player needs to build, run and be tested.
# Quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
    # build
    build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools
    libmpg123-dev libsdl2-dev libasound2-dev libsqlite3-dev libkissfft-dev
    # run: sound through PulseAudio's ALSA plugin, Chinese glyphs and Qt's Chinese texts
    libasound2-plugins fonts-wqy-microhei qt6-translations-l10n
    # tests and benchmarks: sound server, display, fixtures, outside checks
    pulseaudio pulseaudio-utils xvfb xauth x11-apps x11-utils xdotool trayer openbox imagemagick
    lame sox libsox-fmt-mp3 mpg123 sqlite3 procps
    # the Debian package: building it and checking it
    dpkg-dev file lintian desktop-file-utils appstream
    # tests: a private session bus and the desktop's media-control client
    dbus playerctl
    # tests: the Chinese locale (code page 936 under Wine) that the Windows suite builds
    locales
    # tests: a screen reader's view (the accessibility bus and a client of it)
    at-spi2-core python3-pyatspi
)

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# A normal user installs through sudo, and is told so before sudo asks.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "Missing packages: ${missing[*]}" >&2
        echo "Install them as root (apt-get install ...) and try again." >&2
        exit 1
    fi
    echo "Installing with sudo: ${missing[*]}"
    as_root=(sudo)
else
    echo "Installing: ${missing[*]}"
fi
# Another process may hold apt's lock for a while: wait for it rather than fail.
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
