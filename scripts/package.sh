#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing and makes Kovra's Debian packages from the last
# commit, as a distribution does: the source package first, then the binary
# packages built from it by dpkg-buildpackage (with the unit and widget
# tests), in build/package unless --out names another folder:
#   kovra_<upstream>.orig.tar.gz    git archive of the last commit, but debian/
#   kovra_<version>.dsc, kovra_<version>.debian.tar.xz
#   kovra_<version>_<arch>.deb      install it with apt-get install ./...
#   kovra-dbgsym_<version>_<arch>.deb, kovra_<version>_<arch>.changes, .buildinfo
#
# The upstream tarball is the commit's own archive, which anyone can make again
# byte for byte from the repository: file times are the commit's, modes do not
# depend on the umask, and gzip writes no name or time. The build's time is the
# commit's too (SOURCE_DATE_EPOCH), so the packages of one commit are the same
# bytes wherever, whenever and by whom they are made. Changes not committed
# are not in the packages.
#
# Usage: scripts/package.sh [--out DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/package
if [ "${1:-}" = --out ] && [ $# -eq 2 ]; then
    out=$2
elif [ $# -ne 0 ]; then
    echo "usage: $0 [--out DIR]" >&2
    exit 2
fi

# The build tools, and what the build needs beyond them (debian/control's
# Build-Depends, which dpkg-buildpackage checks): the metainfo takes the form
# that the system's AppStream reads.
mapfile -t packages < scripts/build-deps.txt
scripts/packages.sh "${packages[@]}" dpkg-dev debhelper appstream

version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
git diff --quiet HEAD -- ||
    echo "note: the packages are made of the last commit; uncommitted changes are left out" >&2

rm -rf -- "$out"
mkdir -p -- "$out"
# The upstream sources are the commit's, but for debian/, which the source
# package carries apart from them.
git -c tar.umask=0022 archive --format=tar.gz --prefix="kovra-$upstream/" \
    -o "$out/kovra_$upstream.orig.tar.gz" HEAD -- . ':!debian'
tar -xpzf "$out/kovra_$upstream.orig.tar.gz" -C "$out"
git -c tar.umask=0022 archive HEAD debian | tar -xpf - -C "$out/kovra-$upstream"
(cd "$out/kovra-$upstream" && dpkg-buildpackage -us -uc)
ls "$out"/*.dsc "$out"/*.deb
