#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up the machine for the test suite (scripts/setup.sh test), builds, and runs
# the whole suite headless. Arguments are handed to ctest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVALE_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh" test
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
