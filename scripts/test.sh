#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds with every warning as an error and runs the
# whole test suite through CTest (widget tests on Qt's offscreen platform, the
# end-to-end test on its own X server).
# Usage: scripts/test.sh [--shells]
#   --shells  also installs the real desktop shells of scripts/shell-deps.txt,
#             whose end-to-end tests are skipped without them
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < scripts/build-deps.txt
scripts/packages.sh "${packages[@]}"
# The end-to-end test's X server, window manager, tray host and locale.
bash scripts/e2e-setup.sh
[ "${1:-}" = --shells ] && { mapfile -t shell_packages < scripts/shell-deps.txt; scripts/packages.sh "${shell_packages[@]}"; }

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DKOVRA_WERROR=ON
cmake --build build/test -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir build/test --output-on-failure -j"$(nproc)"
