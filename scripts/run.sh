#!/usr/bin/env bash
# Sets up the machine, builds, and opens Korvale. Without VELMORA a demo board is
# generated first. The node simulator plays the board's nodes while Korvale runs.
# Without a display Korvale runs under Xvfb and a screenshot of it is saved.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVALE_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"

demo=""
if [ -z "${VELMORA:-}" ]; then
    board="$here/demo-board"
    # The board's file areas must fit CONFER.CFG's 66-character directories.
    if [ "${#board}" -gt 50 ]; then board="/tmp/korvale-demo-board-$(id -u)"; fi
    if [ ! -f "$board/USERS.DAT" ]; then
        "$build/demoboard" --out "$board" --users "${KORVALE_DEMO_USERS:-500}" --seed 1
    fi
    export VELMORA="$board"
    demo=1
fi

# The simulator writes callers into the board: only into the demo board, unless asked.
sim_pid=""
if [ -x "$build/nodesim" ] && { [ -n "$demo" ] || [ "${KORVALE_SIM:-}" = 1 ]; }; then
    "$build/nodesim" --board "$VELMORA" --rate "${KORVALE_SIM_RATE:-1}" > /dev/null 2>&1 &
    sim_pid=$!
fi
cleanup() {
    if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
    if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    display=":$((90 + RANDOM % 100))"
    Xvfb "$display" -screen 0 1024x768x24 > /dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY="$display"
    sleep 1
    shot="${KORVALE_SCREENSHOT:-$here/korvale-screenshot.png}"
    echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY): Korvale runs under Xvfb on $display."
    KORVALE_SCREENSHOT="$shot" KORVALE_SCREENSHOT_EXIT=1 "$build/korvale"
    echo "A screenshot of its window is at $shot"
else
    "$build/korvale"
fi
