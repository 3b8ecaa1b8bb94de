#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
#  1. runs the unit and widget tests through CTest (widget tests offscreen),
#     leak checking included: any report ends its test with a failure;
#  2. starts the program on a private Xvfb server, waits for its main window to
#     be mapped and for it to go idle, and ends it with SIGTERM, as a session
#     logout would; it must exit with status 0 and LeakSanitizer must report no
#     leak.
# tests/sanitize/lsan.supp lists the few leaks of system libraries that are
# suppressed in both, and why; a leak of our own is never suppressed.
#
#   KOVRA_SANITIZE_BUILD  build folder (default build/asan)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"

mapfile -t packages < scripts/build-deps.txt
scripts/packages.sh "${packages[@]}" xvfb libxcb1-dev

build="${KOVRA_SANITIZE_BUILD:-build/asan}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKOVRA_WERROR=ON -DKOVRA_SANITIZE=ON
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$source_dir/tests/sanitize/lsan.supp:print_suppressions=1"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# The end-to-end test is left out: it starts the program with an environment of
# its own, without these options, and runs it in scripts/test.sh already.
tests_status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -LE e2e ||
    tests_status=$?

echo "== start and exit of the program under LeakSanitizer"
# The timer that starts a program and waits for its window (bench/startup).
cmake -S bench/startup -B "$build/startup-tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/startup-tools" -j"$(nproc)" --target map_timer >/dev/null

source scripts/private-xvfb.sh

status=0
(cd "$work/run" &&
    DISPLAY="$xvfb_display" QT_QPA_PLATFORM=xcb \
        "$source_dir/$build/startup-tools/map_timer" "$source_dir/$build/app/kovra") \
    >"$work/timer.txt" 2>"$work/kovra.log" || status=$?
cat "$work/kovra.log"
if [ "$status" -ne 0 ] || grep -q "ERROR: LeakSanitizer" "$work/kovra.log"; then
    echo "the program did not start and end cleanly under LeakSanitizer" >&2
    exit 1
fi
echo "the program started (window mapped after $(cut -d' ' -f1 "$work/timer.txt") ms) and ended cleanly"
if [ "$tests_status" -ne 0 ]; then
    echo "tests failed under the sanitizers" >&2
    exit 1
fi
