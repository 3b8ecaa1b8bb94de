#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing and makes Kovra's Debian packages as a distribution
# does: from the source package, built by dpkg-buildpackage with the unit and
# widget tests, in build/package unless --out names another folder:
#   kovra_<upstream>.orig.tar.gz    the upstream sources
#   kovra_<version>.dsc, kovra_<version>.debian.tar.xz
#   kovra_<version>_<arch>.deb      install it with apt-get install ./...
#   kovra-dbgsym_<version>_<arch>.deb, kovra_<version>_<arch>.changes, .buildinfo
#
# The source package is made from the last commit; one given (DSC, with its
# tarballs beside it) is built instead, as on another release.
# The upstream tarball is the commit's own archive but for debian/, which
# anyone can make again byte for byte from the repository: file times are the
# commit's, modes do not depend on the umask, and gzip writes no name or time.
# The build's time is the commit's too (SOURCE_DATE_EPOCH), so the packages of
# one commit are the same bytes wherever, whenever and by whom they are made.
# Changes not committed are not in the packages. A given source package is
# built at the time of its changelog's latest entry, as dpkg-buildpackage does.
#
# Usage: scripts/package.sh [--out DIR] [DSC]
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/package
dsc=""
while [ $# -gt 0 ]; do
    case $1 in
    --out)
        out=$2
        shift
        ;;
    -*)
        echo "usage: $0 [--out DIR] [DSC]" >&2
        exit 2
        ;;
    *) dsc=$(realpath -- "$1") ;;
    esac
    shift
done

# The build tools, and what the package's build needs beyond them (the rest of
# debian/control's Build-Depends, which dpkg-buildpackage checks): the metainfo
# takes the form that the system's AppStream reads, and the test of the
# installed files validates the desktop entry.
mapfile -t packages < scripts/build-deps.txt
scripts/packages.sh "${packages[@]}" dpkg-dev debhelper appstream desktop-file-utils

rm -rf -- "$out"
mkdir -p -- "$out"
if [ -n "$dsc" ]; then
    version=$(sed -n 's/^Version: //p' "$dsc")
    source_dir="$out/kovra-${version%-*}"
    dpkg-source -x "$dsc" "$source_dir"
elif ! git rev-parse --git-dir >/dev/null 2>&1; then
    echo "$0: not in a git repository: give the .dsc of a source package made in one" >&2
    exit 2
else
    version=$(dpkg-parsechangelog -S Version)
    source_dir="$out/kovra-${version%-*}"
    export SOURCE_DATE_EPOCH
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    git diff --quiet HEAD -- ||
        echo "note: the packages are made of the last commit; uncommitted changes are left out" >&2
    # The upstream sources are the commit's, but for debian/, which the source
    # package carries apart from them.
    git -c tar.umask=0022 archive --format=tar.gz --prefix="kovra-${version%-*}/" \
        -o "$out/kovra_${version%-*}.orig.tar.gz" HEAD -- . ':!debian'
    tar -xpzf "$out/kovra_${version%-*}.orig.tar.gz" -C "$out"
    git -c tar.umask=0022 archive HEAD debian | tar -xpf - -C "$source_dir"
fi
(cd "$source_dir" && dpkg-buildpackage -us -uc)
ls "$out"/*.dsc "$out"/*.deb
