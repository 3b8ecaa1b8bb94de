#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Bus churn benchmark: what other programs' bus connections cost Kovra. Builds
# Kovra (release) and, from bench/bus_churn, the floor (a bare Qt window with a
# QSystemTrayIcon); starts both side by side on a private Xvfb server and a
# private session bus, lets them settle, then opens and closes RATE bus
# connections a second for SECONDS (bench/bus_churn/churn.py) and reports, for
# each program, over that time: its context switches (voluntary and not, from
# /proc/PID/status: each is a wakeup or a preemption) and its CPU time
# (utime + stime of /proc/PID/stat). Target: Kovra's count at most the floor's
# plus a handful.
#
# Usage: bench/bus_churn.sh [SECONDS] [RATE]    (default 10 s, 200 a second)
#   KOVRA_CHURN_BUILD  build folder (default build/bus_churn)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"

seconds="${1:-10}"
rate="${2:-200}"
build="${KOVRA_CHURN_BUILD:-build/bus_churn}"
case $build in
/*) ;;
*) build="$source_dir/$build" ;;
esac

mapfile -t packages < scripts/build-deps.txt
scripts/packages.sh "${packages[@]}" xvfb dbus-daemon python3-dbus

cmake -S . -B "$build/kovra" -DCMAKE_BUILD_TYPE=Release -DKOVRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build/kovra" -j"$(nproc)" --target kovra >/dev/null
cmake -S bench/bus_churn -B "$build/tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/tools" -j"$(nproc)" >/dev/null

source scripts/private-xvfb.sh
bus_pid=""
programs=()
stop_all() {
    for pid in "${programs[@]}" $bus_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    cleanup
}
trap stop_all EXIT

dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" \
    --print-address=1 >"$work/bus-address" 2>"$work/bus.log" &
bus_pid=$!
for _ in $(seq 100); do
    [ -s "$work/bus-address" ] && break
    sleep 0.05
done
address="$(head -n1 "$work/bus-address")"

start() {
    (cd "$work/run" && DISPLAY="$xvfb_display" DBUS_SESSION_BUS_ADDRESS="$address" \
        QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1 exec "$@" >/dev/null 2>&1) &
    programs+=($!)
}
start "$build/kovra/app/kovra"
kovra_pid=${programs[0]}
start "$build/tools/tray_floor"
floor_pid=${programs[1]}
sleep 3

# Context switches, then CPU time in clock ticks, of a process.
sample() {
    local switches
    switches=$(awk '/ctxt_switches/ { sum += $2 } END { print sum }' "/proc/$1/status")
    echo "$switches $(awk '{ print $14 + $15 }' "/proc/$1/stat")"
}
read -r kovra_switches kovra_ticks < <(sample "$kovra_pid")
read -r floor_switches floor_ticks < <(sample "$floor_pid")
/usr/bin/python3 -B bench/bus_churn/churn.py "$address" "$rate" "$seconds"
read -r kovra_switches_after kovra_ticks_after < <(sample "$kovra_pid")
read -r floor_switches_after floor_ticks_after < <(sample "$floor_pid")

ticks_ms=$((1000 / $(getconf CLK_TCK)))
report() {
    printf '%-6s %8d context switches  %6d ms CPU\n' "$1" "$2" "$3"
}
echo "over $seconds s of $rate bus connections a second:"
report kovra $((kovra_switches_after - kovra_switches)) \
    $(((kovra_ticks_after - kovra_ticks) * ticks_ms))
report floor $((floor_switches_after - floor_switches)) \
    $(((floor_ticks_after - floor_ticks) * ticks_ms))
