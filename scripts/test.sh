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
rc=0
ctest --output-on-failure -j "$(nproc)" "$@" || rc=$?
# Every test function that was skipped, and why (the SKIP lines of the run's log).
log="$build/Testing/Temporary/LastTest.log"
if [ -f "$log" ] && grep -q '^SKIP   : ' "$log"; then
    echo "Skipped test functions:"
    awk '/^[0-9]+\/[0-9]+ Test: / { test = $3 }
         /^SKIP   : / { sub(/^SKIP   : /, ""); print "  " test ": " $0 }' "$log"
fi
exit "$rc"
