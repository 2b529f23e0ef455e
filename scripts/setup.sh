#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what a fresh Debian machine lacks to build, test, check and run Korvale,
# and builds it (not with --no-build). Packages are installed with apt-get only
# when they are missing. clang, libFuzzer (libclang-rt-dev) and llvm-symbolizer
# (llvm) are for the checked build of scripts/check.sh.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVALE_BUILD_DIR:-$here/build}"
build_it=1
if [ "${1:-}" = "--no-build" ]; then build_it=""; fi

# desktop-file-utils and appstream validate the desktop entry and the metainfo;
# dpkg-dev and file are what cpack's dpkg-shlibdeps needs for the Debian package.
# xvfb, xdotool and libx11-dev let the tests send real input through an X server.
# dosbox and nasm run a small DOS node beside Korvale in the emulator test.
packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev
          fonts-dejavu-core fonts-liberation xvfb xdotool libx11-dev
          desktop-file-utils appstream dpkg-dev file man-db
          clang libclang-rt-dev llvm poppler-utils dosbox nasm)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -n "$build_it" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
    cmake --build "$build"
fi
