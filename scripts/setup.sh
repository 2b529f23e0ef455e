#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what a fresh Debian machine lacks for one job, and builds Korvale into
# build/ (not with --no-build):
#   scripts/setup.sh run       build and run the program (scripts/run.sh); builds
#                              only the program and its two tools
#   scripts/setup.sh package   and make its Debian package (scripts/package.sh)
#   scripts/setup.sh test      and run the whole test suite (scripts/test.sh); the
#                              default
#   scripts/setup.sh check     and the checked build with sanitizers and fuzzers
#                              (scripts/check.sh)
#   scripts/setup.sh format    only clang-format, for scripts/format.sh; no build
# Each of the first four jobs takes the packages of the ones above it. Packages
# are installed with apt-get only when they are missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVALE_BUILD_DIR:-$here/build}"
job=test
build_it=1
for argument in "$@"; do
    case "$argument" in
        run|package|test|check|format) job="$argument" ;;
        --no-build) build_it="" ;;
        *)
            echo "usage: scripts/setup.sh [run|package|test|check|format] [--no-build]" >&2
            exit 2
            ;;
    esac
done

# Building and running: the compiler, CMake, Ninja, Qt 6 (its development
# package brings Qt Test along), the fonts the window and the printed sheets
# use, and Xvfb for the headless run's screenshot.
packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev
          fonts-dejavu-core fonts-liberation xvfb)
# The Debian package: dpkg-dev (dpkg-shlibdeps, dpkg-buildflags) and file, which
# cpack's dependency search needs.
if [ "$job" != run ]; then
    packages+=(dpkg-dev file)
fi
# The suite: xdotool and libx11-dev send real input through an X server;
# desktop-file-utils, appstream, man-db and lintian check what is installed and
# the package; poppler-utils reads the printed PDF; dosbox and nasm run a small
# DOS node beside Korvale in the emulator test.
if [ "$job" = test ] || [ "$job" = check ]; then
    packages+=(xdotool libx11-dev desktop-file-utils appstream man-db lintian poppler-utils dosbox nasm)
fi
# The checked build: clang, libFuzzer (libclang-rt-dev) and llvm-symbolizer (llvm).
if [ "$job" = check ]; then
    packages+=(clang libclang-rt-dev llvm)
fi
# Formatting: clang-format and its git front end, and git.
if [ "$job" = format ]; then
    packages=(git clang-format)
    build_it=""
fi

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
    if [ "$job" = run ]; then
        cmake --build "$build" --target korvale demoboard nodesim
    else
        cmake --build "$build"
    fi
fi
