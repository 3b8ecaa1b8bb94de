#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Startup benchmark. Builds Kovra (release) and, from bench/startup, the floor (a
# minimal Qt Widgets program of Kovra's shape: one fixed-size window, a menu bar,
# thirty buttons and labels) and the map timer; then starts both programs in
# turn on a private Xvfb server, RUNS times each, interleaved, and reports the
# medians of:
#   - the time from starting the program to its main window being mapped (the
#     MapNotify that the X server sends for it, see bench/startup/map_timer.c);
#   - its resident memory (VmRSS) once it has gone idle after that.
# Targets: Kovra's time at most 1.10 x the floor's, its memory at most 1.05 x.
# Kovra runs in a fresh working directory holding the files of a user who has
# chosen a currency: money.vlt (the Lira, with its flag) and the flag icons.
#
# Both programs get the caller's environment, so the desktop it names decides
# the platform theme for both: with XDG_CURRENT_DESKTOP=GNOME (or another
# GTK-based desktop) Qt loads its GTK theme plugin, and with it GTK and Mesa.
#
# Usage: bench/startup.sh [RUNS]    (default 31; the first 3 of each are warm-up)
#   KOVRA_STARTUP_BUILD  build folder (default build/startup)
#   KOVRA_STARTUP_CHECK  set to 1 to exit with status 1 when a target is missed
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"

runs="${1:-31}"
warmup=3
build="${KOVRA_STARTUP_BUILD:-build/startup}"
# The programs are started from the scratch working directory: a relative
# build folder is taken from the project's top folder.
case $build in
/*) ;;
*) build="$source_dir/$build" ;;
esac

mapfile -t packages < scripts/build-deps.txt
scripts/packages.sh "${packages[@]}" xvfb libxcb1-dev

cmake -S . -B "$build/kovra" -DCMAKE_BUILD_TYPE=Release -DKOVRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build/kovra" -j"$(nproc)" --target kovra >/dev/null
cmake -S bench/startup -B "$build/tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/tools" -j"$(nproc)" >/dev/null
kovra="$build/kovra/app/kovra"
floor="$build/tools/floor"
timer="$build/tools/map_timer"

source scripts/private-xvfb.sh
export DISPLAY="$xvfb_display"
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/xdg-runtime"
export XDG_RUNTIME_DIR="$work/xdg-runtime"

measure() {  # name → "ms kb"
    # The floor has no handler for SIGTERM and ends by it; Kovra must exit cleanly.
    if [ "$1" = kovra ]; then
        (cd "$work/run" && "$timer" "$kovra")
    else
        (cd "$work/run" && "$timer" --sigterm-ok "$floor")
    fi
}

echo "Kovra startup against the Qt floor: $runs runs each, interleaved ($warmup warm-up)"
echo "desktop: ${XDG_CURRENT_DESKTOP:-none}, platform theme: ${QT_QPA_PLATFORMTHEME:-default}"
: >"$work/kovra.txt"
: >"$work/floor.txt"
for i in $(seq $((runs + warmup))); do
    # Alternate the order so that neither program always runs second.
    if [ $((i % 2)) -eq 0 ]; then order=(kovra floor); else order=(floor kovra); fi
    for name in "${order[@]}"; do
        result="$(measure "$name")"
        [ "$i" -gt "$warmup" ] && echo "$result" >>"$work/$name.txt"
    done
done
# money.vlt must be as it was: a signal ends Kovra without saving.
if ! cmp -s "$work/run/money.vlt" tests/support/worked_example.vlt; then
    echo "FAIL: a start changed money.vlt" >&2
    exit 1
fi

median() {  # column → median of that column in a file
    sort -n -k"$1","$1" "$2" | awk -v c="$1" '{ v[NR] = $c }
        END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
kovra_ms="$(median 1 "$work/kovra.txt")"
floor_ms="$(median 1 "$work/floor.txt")"
kovra_kb="$(median 2 "$work/kovra.txt")"
floor_kb="$(median 2 "$work/floor.txt")"

awk -v km="$kovra_ms" -v fm="$floor_ms" -v kk="$kovra_kb" -v fk="$floor_kb" 'BEGIN {
    tr = km / fm; mr = kk / fk
    printf "%-8s %14s %14s\n", "", "mapped (ms)", "idle RSS (MiB)"
    printf "%-8s %14.1f %14.1f\n", "floor", fm, fk / 1024
    printf "%-8s %14.1f %14.1f\n", "kovra", km, kk / 1024
    printf "%-8s %13.2fx %13.2fx\n", "ratio", tr, mr
    printf "%-8s %13.2fx %13.2fx\n", "target", 1.10, 1.05
    ok = (tr <= 1.10 && mr <= 1.05)
    print ok ? "targets met" : "target missed"
    exit ok ? 0 : 1
}' && met=1 || met=0

if [ "${KOVRA_STARTUP_CHECK:-0}" = 1 ] && [ "$met" = 0 ]; then
    exit 1
fi
