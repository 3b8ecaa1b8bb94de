#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a release with the benchmarks and runs every one of them: each Google
# Benchmark program of bench/CMakeLists.txt, then each script bench/*.sh. The
# figures are printed and never judged here; a benchmark fails this script
# only when it cannot run: it exits with an error, or reports one.
#
# Usage: scripts/bench.sh [--short]
#   --short  each benchmark once, briefly (0.01 s per case, 3 starts for a
#            script), to see that they all still run; CI does that
#   KOVRA_BENCH_BUILD  build folder (default build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"

min_time=()
script_runs=()
case ${1:-} in
--short)
    min_time=(--benchmark_min_time=0.01)
    script_runs=(3)
    ;;
"") ;;
*)
    echo "usage: $0 [--short]" >&2
    exit 2
    ;;
esac

mapfile -t packages < scripts/build-deps.txt
scripts/packages.sh "${packages[@]}"

build="${KOVRA_BENCH_BUILD:-build/bench}"
case $build in
/*) ;;
*) build="$source_dir/$build" ;;
esac
# The Kovra build of bench/startup.sh's folder layout, so that the startup
# benchmark finds the program built here and builds nothing again.
cmake -S . -B "$build/kovra" -DCMAKE_BUILD_TYPE=Release -DKOVRA_BUILD_TESTS=OFF \
    -DKOVRA_BUILD_BENCH=ON >/dev/null
cmake --build "$build/kovra" -j"$(nproc)" >/dev/null

results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT
# Every executable that bench/CMakeLists.txt adds is a Google Benchmark program.
mapfile -t programs < <(sed -n 's/^add_executable(\([a-z_]*\) .*/\1/p' bench/CMakeLists.txt)
for program in "${programs[@]}"; do
    echo "== bench/$program"
    QT_QPA_PLATFORM=offscreen "$build/kovra/bench/$program" "${min_time[@]}" \
        --benchmark_out="$results/$program.json" --benchmark_out_format=json
    # A case that calls SkipWithError still lets the program exit with 0.
    python3 - "$results/$program.json" <<'EOF'
import json
import sys

failed = [
    case["name"] + ": " + case.get("error_message", "")
    for case in json.load(open(sys.argv[1]))["benchmarks"]
    if case.get("error_occurred")
]
for line in failed:
    print("FAIL:", line, file=sys.stderr)
sys.exit(1 if failed else 0)
EOF
done

for script in bench/*.sh; do
    echo "== $script"
    KOVRA_STARTUP_BUILD="$build" bash "$script" "${script_runs[@]}"
done
