#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/main-window.png, the screenshot that the AppStream metadata shows
# in software centres: the main window after converting 100 Euro into Lire,
# in the Italian locale, drawn at QT_SCALE_FACTOR=3 (882 x 786), large enough
# for the screenshot pages of GNOME Software and KDE Discover.
# Usage: scripts/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < scripts/build-deps.txt
scripts/packages.sh "${packages[@]}" imagemagick x11-utils
cmake -S . -B build/screenshot -DCMAKE_BUILD_TYPE=Release -DKOVRA_BUILD_TESTS=OFF
cmake --build build/screenshot -j"$(nproc)"
program=$PWD/build/screenshot/app/kovra
out=$PWD/docs/main-window.png
scale=3

source scripts/private-xvfb.sh
export DISPLAY=$xvfb_display
(cd "$work/run" && QT_SCALE_FACTOR=$scale LC_ALL=it_IT.UTF-8 exec "$program") >"$work/kovra.log" 2>&1 &
kovra=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kovra .')
sleep 1
xdotool type --window "$window" 100
# "Euro -> Lira": its centre in the client area at scale 1 is (223, 52), below
# the menu bar, whose height is what the window has beyond the client area.
height=$(xwininfo -id "$window" | awk '/Height:/ { print $2 }')
xdotool mousemove --window "$window" $((223 * scale)) $((height - 244 * scale + 52 * scale)) click 1
xdotool mousemove 0 0
sleep 0.5
import -window "$window" -strip -define png:exclude-chunks=date,time "$out"
kill "$kovra"
wait "$kovra" || true
identify "$out"
