#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Korvale end to end: sets the machine up, builds,
# and runs cpack in the build folder. The package's library dependencies come
# from dpkg-shlibdeps. Prints the path of the .deb; install it with
#   apt-get install ./build/korvale_<version>_<arch>.deb
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVALE_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
cd "$build"
rm -f korvale_*.deb
cpack -G DEB > cpack.log || { cat cpack.log >&2; exit 1; }
deb="$(ls korvale_*.deb)"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Architecture\|Depends\|Recommends\):/\1:/p'
echo "$build/$deb"
