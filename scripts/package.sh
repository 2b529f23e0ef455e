#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Korvale as a distribution would: sets the machine
# up (scripts/setup.sh package), builds the program without the tests into
# build-deb/ (KORVALE_PACKAGE_BUILD_DIR) with the compiler and linker flags of
# dpkg-buildflags, all hardening on (fortify, the stack protector, PIE, full
# RELRO with BIND_NOW), and runs cpack there. The package's library dependencies
# come from dpkg-shlibdeps. Prints the path of the .deb; install it with
#   apt-get install ./build-deb/korvale_<version>_<arch>.deb
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVALE_PACKAGE_BUILD_DIR:-$here/build-deb}"
"$here/scripts/setup.sh" package --no-build

# dpkg-buildflags maps the source folder out of the debugging information; it
# takes the folder it runs in for it.
cd "$here"
export DEB_BUILD_MAINT_OPTIONS="hardening=+all${DEB_BUILD_MAINT_OPTIONS:+ $DEB_BUILD_MAINT_OPTIONS}"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
# The build type None adds no flags of its own to the distribution's.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DKORVALE_HARDENING=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" > /dev/null
cmake --build "$build"

cd "$build"
rm -f korvale_*.deb
cpack -G DEB > cpack.log || { cat cpack.log >&2; exit 1; }
deb="$(ls korvale_*.deb)"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Architecture\|Maintainer\|Depends\|Recommends\):/\1:/p'
echo "$build/$deb"
