#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the end-to-end and install tests need (scripts/e2e-deps.txt: an
# X server, a window manager, a tray host, xdotool, screenshots, the desktop
# entry validator) and makes the Italian locale that the end-to-end test runs in,
# whose decimal separator is ",".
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
