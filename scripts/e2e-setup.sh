#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the end-to-end and install tests need (scripts/e2e-deps.txt: an
# X server, a window manager, an XEmbed tray and a StatusNotifierItem tray host,
# a headless Wayland compositor with a bar whose tray is a StatusNotifierItem
# host, private session buses and the accessibility bus, keyboard and pointer
# tools, a clipboard reader, screenshots and OCR, the desktop entry validator,
# the Orca screen reader with speech-dispatcher, and galculator as another
# program for it to read)
# and makes the Italian locale that the end-to-end tests run in, whose decimal
# separator is ",". The unprivileged user that runs the Wayland compositor when
# the tests run as root is made by the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < scripts/e2e-deps.txt
scripts/packages.sh "${packages[@]}"

if ! locale -a 2>/dev/null | grep -qix 'it_IT\.utf8'; then
    echo "Generating the locale it_IT.UTF-8"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo localedef -i it_IT -c -f UTF-8 it_IT.UTF-8
fi
