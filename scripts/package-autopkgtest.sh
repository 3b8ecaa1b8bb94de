#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the package's own tests (debian/tests) as Debian's CI does, with
# autopkgtest, on the system it runs on (the null runner): it installs the
# packages that scripts/package.sh made and the tests' dependencies there, so
# it is meant for a chroot or a throw-away machine (scripts/test-on.sh).
# Screenshots and logs land in build/autopkgtest.
#
# Usage: scripts/package-autopkgtest.sh [CHANGES]   (default: build/package's)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/packages.sh autopkgtest
changes=${1:-$(echo build/package/kovra_*.changes)}
rm -rf build/autopkgtest
autopkgtest --output-dir build/autopkgtest "$changes" -- null
