#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one Qt Test program for CTest. Qt Test ends with 0 when functions were
# skipped and the rest passed; this answers 77 then (CTest's SKIP_RETURN_CODE),
# so that a skip is reported as one. Any other exit code is passed on as it is:
# a failure, a crash or a sanitizer report stays a failure.
set -uo pipefail
log="$(mktemp "${TMPDIR:-/tmp}/korvale-test.XXXXXX")"
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
if [ "$rc" -eq 0 ] && grep -q '^SKIP   : ' "$log"; then
    exit 77
fi
exit "$rc"
