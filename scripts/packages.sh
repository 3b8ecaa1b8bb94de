#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing from the given list.
# Usage: scripts/packages.sh PACKAGE...
#
# A PACKAGE may be alternatives, "first | second", as in a Debian Depends
# field, for a package whose name changed between releases ("kded6 | kded5":
# Debian 13 has kded6, Debian 12 kded5). One installed alternative is enough;
# otherwise the first that the release has is installed.
set -euo pipefail

# Run again by itself under the lock, as root: the package lists are fresh here.
if [ "${1-}" = --locked ]; then
    shift
    apt-get update -q
    chosen=()
    for entry in "$@"; do
        read -ra alternatives <<<"${entry//|/ }"
        for package in "${alternatives[@]}"; do
            candidate=$(apt-cache policy "$package" | sed -n 's/^ *Candidate: //p')
            if [ -n "$candidate" ] && [ "$candidate" != "(none)" ]; then
                chosen+=("$package")
                continue 2
            fi
        done
        echo "none of these is in this release's archive: $entry" >&2
        exit 1
    done
    exec apt-get install -y -q --no-install-recommends "${chosen[@]}"
fi

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for entry in "$@"; do
    read -ra alternatives <<<"${entry//|/ }"
    for package in "${alternatives[@]}"; do
        installed "$package" && continue 2
    done
    missing+=("$entry")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# Other runs of this script may install at the same moment (CI prepares its
# chroots while it tests here), and apt serves one at a time: they take turns.
$sudo env DEBIAN_FRONTEND=noninteractive flock /var/lib/apt/kovra-packages.lock \
    bash "$0" --locked "${missing[@]}"
