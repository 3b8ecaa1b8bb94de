#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages of the last commit twice, with scripts/package.sh,
# and fails unless every .deb is the same bytes: a user who builds the same
# commit gets the package that was published. The two builds differ in what a
# build must not depend on: the folder, the umask, the time zone, the time of
# day, and the tests (the second build leaves them out, as DEB_BUILD_OPTIONS=
# nocheck does).
#
# Usage: scripts/package-reproducible.sh [FIRST]
#   FIRST  the folder of packages already made by scripts/package.sh from the
#          same commit (CI passes build/package); without it the first build
#          is made here too
set -euo pipefail
cd "$(dirname "$0")/.."

first=${1:-build/reproducible/first}
second=build/reproducible/second/in/a/deeper/folder
if [ $# -eq 0 ]; then
    (umask 022 && TZ=UTC bash scripts/package.sh --out "$first")
fi
(
    umask 002
    export TZ=Pacific/Kiritimati DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS-}"
    export DEB_BUILD_PROFILES=nocheck
    bash scripts/package.sh --out "$second"
)

# The same source package, or FIRST was made of another commit.
cmp -s -- "$first"/kovra_*.dsc "$second"/kovra_*.dsc || {
    echo "FAIL: $first holds the packages of another commit or source" >&2
    exit 1
}
different=0
compared=0
for deb in "$first"/*.deb; do
    name=$(basename -- "$deb")
    compared=$((compared + 1))
    if cmp -s -- "$deb" "$second/$name"; then
        echo "same bytes: $name"
    else
        echo "FAIL: $name differs between $first and $second (diffoscope shows how)" >&2
        different=$((different + 1))
    fi
done
[ "$compared" -gt 0 ] || { echo "FAIL: no .deb in $first" >&2; exit 1; }
[ "$(find "$second" -maxdepth 1 -name '*.deb' | wc -l)" -eq "$compared" ] || {
    echo "FAIL: the two builds made different sets of packages" >&2
    exit 1
}
[ "$different" -eq 0 ]
echo "reproducible: $compared packages"
