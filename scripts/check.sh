#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The checked build: Korvale built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/, the whole test suite run there, then
# every fuzzer of tests/fuzz run for FUZZ_SECONDS (default 30), FUZZ_JOBS at a
# time (default: the number of cores). Any sanitizer report, failed test or fuzzer
# finding fails the script. A fuzzer's finding is saved as
# build-asan/fuzz/crashes/<fuzzer>/crash-... (or leak-, timeout-, oom-) and kept
# until the next run; run the fuzzer on that file to see it again. Inputs that found new code are kept in
# build-asan/fuzz/corpus/<fuzzer>/ for the next run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVALE_CHECK_BUILD_DIR:-$here/build-asan}"
seconds="${FUZZ_SECONDS:-30}"
jobs="${FUZZ_JOBS:-$(nproc)}"

"$here/scripts/setup.sh" check --no-build

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKORVALE_FUZZ=ON > /dev/null
cmake --build "$build"

# Qt is not instrumented. It leaks nothing at exit that LeakSanitizer sees, and
# libstdc++'s vector annotations stay inside our own code, so every check stays on.
# Reports end the program with exit code 1 (UBSan does not go on either: the code
# is built with -fno-sanitize-recover).
export ASAN_OPTIONS="detect_leaks=1:detect_odr_violation=2:detect_container_overflow=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:halt_on_error=1:exitcode=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen

echo "== Test suite with AddressSanitizer and UndefinedBehaviorSanitizer"
(cd "$build" && ctest --output-on-failure -j "$(nproc)")

echo "== Fuzzers, ${seconds} s each, ${jobs} at a time"
fuzz="$build/fuzz"
# The fuzzers' boards stay inside the build folder (a crash leaves its board behind).
rm -rf "$fuzz/tmp"
mkdir -p "$fuzz/logs" "$fuzz/tmp"
run_fuzzer() {
    local name="$1"
    rm -rf "$fuzz/crashes/$name"
    mkdir -p "$fuzz/corpus/$name" "$fuzz/crashes/$name"
    local rc=0
    TMPDIR="$fuzz/tmp" "$fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$fuzz/crashes/$name/" "$fuzz/corpus/$name" "$fuzz/seeds/$name" \
        > "$fuzz/logs/$name.log" 2>&1 || rc=$?
    echo "$rc" > "$fuzz/logs/$name.rc"
}

fuzzers=()
for f in "$fuzz"/fuzz_*; do
    if [ -x "$f" ]; then fuzzers+=("$(basename "$f")"); fi
done
if [ ${#fuzzers[@]} -eq 0 ]; then
    echo "No fuzzers were built in $fuzz" >&2
    exit 1
fi
rm -f "$fuzz"/logs/*.rc
running=0
for name in "${fuzzers[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_fuzzer "$name" &
    running=$((running + 1))
done
wait

failed=0
for name in "${fuzzers[@]}"; do
    rc="$(cat "$fuzz/logs/$name.rc" 2>/dev/null || echo missing)"
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$fuzz/logs/$name.log" | grep -o '[0-9]*$' || true)"
    if [ "$rc" = 0 ]; then
        echo "$name: ok, ${runs:-?} inputs"
    else
        failed=1
        echo "$name: FAILED (exit $rc); log $fuzz/logs/$name.log" >&2
        tail -n 40 "$fuzz/logs/$name.log" >&2
        for input in "$fuzz/crashes/$name"/*; do
            if [ -f "$input" ]; then echo "  input kept: $input (run: $fuzz/$name $input)" >&2; fi
        done
    fi
done
exit "$failed"
