#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds with every warning as an error and runs the
# whole test suite through CTest (widget tests on Qt's offscreen platform, the
# end-to-end tests on desktops they start themselves).
#
# Usage: scripts/test.sh [--shells] [--install-only] [--except REGEX]
#   --shells        also install the desktop shells of scripts/shell-deps.txt,
#                   so that the tray tests on those shells run instead of
#                   being skipped
#   --install-only  install what the tests need, and stop there
#   --except REGEX  leave out the CTest tests whose names match REGEX
set -euo pipefail
cd "$(dirname "$0")/.."

shells=false
install_only=false
left_out=()
while [ $# -gt 0 ]; do
    case $1 in
    --shells) shells=true ;;
    --install-only) install_only=true ;;
    --except)
        left_out=(-E "$2")
        shift
        ;;
    *)
        echo "usage: $0 [--shells] [--install-only] [--except REGEX]" >&2
        exit 2
        ;;
    esac
    shift
done

mapfile -t packages < scripts/build-deps.txt
scripts/packages.sh "${packages[@]}"
# The end-to-end test's X server, window manager, tray host and locale.
bash scripts/e2e-setup.sh
if $shells; then
    mapfile -t shell_packages < scripts/shell-deps.txt
    scripts/packages.sh "${shell_packages[@]}"
fi
$install_only && exit 0

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DKOVRA_WERROR=ON
cmake --build build/test -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir build/test --output-on-failure -j"$(nproc)" "${left_out[@]}"
