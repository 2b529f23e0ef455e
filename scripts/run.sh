#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up the machine for running Korvale (scripts/setup.sh run: nothing the tests
# or the checks need), builds the program and its tools, and opens Korvale.
# Without VELMORA a demo board is generated first. The node simulator plays the
# board's nodes while Korvale runs. Without a display Korvale runs under Xvfb and
# a screenshot of it is saved.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVALE_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh" run

demo=""
if [ -z "${VELMORA:-}" ]; then
    board="$here/demo-board"
    # The board's file areas must fit CONFER.CFG's 66-character directories, and
    # Korvale removes blanks from VELMORA's value, as the BBS does.
    if [ "${#board}" -gt 50 ] || [[ "$board" == *[[:space:]]* ]]; then
        board="/tmp/korvale-demo-board-$(id -u)"
    fi
    if [ ! -f "$board/USERS.DAT" ]; then
        "$build/demoboard" --out "$board" --users "${KORVALE_DEMO_USERS:-500}" --seed 1
    fi
    export VELMORA="$board"
    demo=1
fi

korvale_pid=""
sim_pid=""
xvfb_pid=""
cleanup() {
    # Korvale first (when the script itself is stopped), then what it ran beside.
    for pid in "$korvale_pid" "$sim_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    done
    for pid in "$korvale_pid" "$sim_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then wait "$pid" 2>/dev/null || true; fi
    done
    if [ -n "${displayfile:-}" ]; then rm -f "$displayfile"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The simulator writes callers into the board: only into the demo board, unless asked.
if [ -x "$build/nodesim" ] && { [ -n "$demo" ] || [ "${KORVALE_SIM:-}" = 1 ]; }; then
    "$build/nodesim" --board "$VELMORA" --rate "${KORVALE_SIM_RATE:-1}" > /dev/null 2>&1 &
    sim_pid=$!
fi
# Korvale runs in the background so that a stopped script stops it too.
run_korvale() {
    "$build/korvale" "$@" &
    korvale_pid=$!
    local rc=0
    wait "$korvale_pid" || rc=$?
    korvale_pid=""
    return "$rc"
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # Xvfb picks a free display itself and writes its number once it is ready.
    displayfile="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$displayfile" > /dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        if [ -s "$displayfile" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
        sleep 0.1
    done
    number="$(head -n 1 "$displayfile" | tr -dc 0-9)"
    if [ -z "$number" ]; then
        echo "Xvfb did not start; cannot show Korvale without a display." >&2
        exit 1
    fi
    display=":$number"
    export DISPLAY="$display"
    shot="${KORVALE_SCREENSHOT:-$here/korvale-screenshot.png}"
    echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY): Korvale runs under Xvfb on $display."
    page=()
    if [ -n "${KORVALE_SCREENSHOT_PAGE:-}" ]; then page=(--page "$KORVALE_SCREENSHOT_PAGE"); fi
    run_korvale --screenshot "$shot" "${page[@]}"
    if [ -s "$shot" ]; then echo "A screenshot of its window is at $shot"; fi
else
    run_korvale
fi
