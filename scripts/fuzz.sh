#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (only the core and the targets, not the widgets) and
# runs each one for a bounded time, starting from its committed seed corpus.
# A crash, a sanitizer report or a broken invariant fails the run; the input that
# caused it is kept in build/fuzz/artifacts.
#
#   KOVRA_FUZZ_SECONDS  time per target (default 25, at most 60)
#   KOVRA_FUZZ_BUILD    build folder (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < scripts/build-deps.txt
scripts/packages.sh "${packages[@]}" clang-14 libclang-rt-14-dev

seconds="${KOVRA_FUZZ_SECONDS:-25}"
[ "$seconds" -gt 60 ] && seconds=60
build="${KOVRA_FUZZ_BUILD:-build/fuzz}"
targets=(parse_amount format_amount settings_file rates_file rates_merge stored_text)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DKOVRA_FUZZ=ON -DKOVRA_BUILD_TESTS=OFF -DKOVRA_WERROR=ON
cmake --build "$build" -j"$(nproc)" --target kovra_fuzzers

mkdir -p "$build/artifacts"
failed=()
for target in "${targets[@]}"; do
    # New inputs go to the first folder; the committed seeds are only read.
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    echo "== fuzzing $target for ${seconds}s"
    if ! "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
        "$corpus" "tests/fuzz/corpus/$target" >"$build/$target.log" 2>&1; then
        tail -n 40 "$build/$target.log"
        failed+=("$target")
    else
        grep -E '^Done|stat::number_of_executed_units' "$build/$target.log" || true
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzzing failed: ${failed[*]} (inputs in $build/artifacts)" >&2
    exit 1
fi
echo "fuzzing passed: ${targets[*]}"
