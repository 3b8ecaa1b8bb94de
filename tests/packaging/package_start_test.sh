#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A package made on another release installs here with apt-get, which brings in
# what it depends on, and starts as the desktop menu starts it: the launcher,
# on a private X server, maps the main window of a user who has chosen a
# currency. Installs into the system it runs on: meant for a chroot or a
# throw-away machine (scripts/test-on.sh).
#
# Usage: tests/packaging/package_start_test.sh DEB
set -euo pipefail
deb=$(realpath "$1")
cd "$(dirname "$0")/../.."

scripts/packages.sh xvfb xdotool
# A package of the same version built here (the autopkgtest's) would keep
# apt-get from installing the one given.
dpkg --purge kovra
apt-get install -y -q "$deb"

source scripts/private-xvfb.sh
home="$work/home"
mkdir -p "$home/.local/share"
# The launcher's working directory, holding a chosen currency: no message box
# comes before the main window.
cp -r "$work/run" "$home/.local/share/kovra"

HOME="$home" DISPLAY="$xvfb_display" kovra-launcher >"$work/kovra.log" 2>&1 &
kovra=$!
# The main window's caption starts with the program's name once it is shown;
# the message boxes' is the bare name.
if window=$(DISPLAY="$xvfb_display" timeout 20 xdotool search --sync --onlyvisible --name '^Kovra .'); then
    echo "main window mapped: $window"
    kill "$kovra"
    wait "$kovra" 2>/dev/null || true
    echo "package start passed: $(basename "$deb")"
else
    cat "$work/kovra.log"
    kill "$kovra" 2>/dev/null || true
    echo "FAIL: no main window of $(basename "$deb") within 20 s" >&2
    exit 1
fi
