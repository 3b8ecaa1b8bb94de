#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command of the project inside a chroot of another Debian release, as a
# user of that release would build and test Kovra there.
#
# Usage: scripts/test-on.sh [--import FILE]... RELEASE [COMMAND...]
#   FILE     copied to /kovra/imported/ in the chroot (e.g. a package made here)
#   RELEASE  a Debian suite: trixie (Debian 13), sid (unstable), ...
#   COMMAND  run in the tree's copy inside the chroot; default: scripts/test.sh
#
# The chroot is made with debootstrap --variant=minbase from the Debian mirror
# that this machine's apt sources already use (they are read, never changed),
# in build/chroots/RELEASE, and reused while it exists: the packages installed
# by one command are there for the next. The tracked files of the tree are
# copied to /kovra in it before each command (its build folder there is
# kept). What a test run needs is mounted (the chroot itself as a mount of
# its own, proc, sys, dev, dev/pts, dev/shm, run) and unmounted on every way
# out. Runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."

imports=()
while [ "${1:-}" = --import ]; do
    imports+=("$(realpath "$2")")
    shift 2
done
[ $# -ge 1 ] || { echo "usage: $0 [--import FILE]... RELEASE [COMMAND...]" >&2; exit 2; }
release=$1
shift
[ $# -ge 1 ] || set -- bash scripts/test.sh
[ "$(id -u)" -eq 0 ] || { echo "$0: debootstrap and chroot need root" >&2; exit 2; }

scripts/packages.sh debootstrap

# The mirror of this machine's own release, as apt knows it.
host_release=$(. /etc/os-release && echo "$VERSION_CODENAME")
# shellcheck disable=SC2016 # apt-get's own $(FIELD) placeholders, not the shell's
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' |
    awk -v release="$host_release" '$2 == release { print $1; exit }')
[ -n "$mirror" ] || { echo "$0: no apt source for $host_release" >&2; exit 1; }

root="$PWD/build/chroots/$release"
if [ ! -e "$root/.kovra-ready" ]; then
    rm -rf --one-file-system "$root"
    mkdir -p "$root"
    echo "== debootstrap $release from $mirror"
    debootstrap --variant=minbase "$release" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
        tail -n 30 "$root.debootstrap.log" >&2
        exit 1
    }
    # Snapshots of unstable can carry a Release file past its date.
    echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99kovra-snapshot"
    # The tests' scripts install with sudo when not root; inside, we are root.
    touch "$root/.kovra-ready"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# A chroot is for tests alone: its dpkg writes without syncing each file and
# leaves out what no test reads (documentation, manual pages, the messages of
# languages other than the tests' Italian, and KDE's Breeze icon themes, which
# are most of Plasma's files). A system of one's own keeps all of it.
cat >"$root/etc/dpkg/dpkg.cfg.d/90kovra-tests" <<'EOF'
force-unsafe-io
path-exclude=/usr/share/doc/*
path-include=/usr/share/doc/*/copyright
path-exclude=/usr/share/man/*
path-exclude=/usr/share/info/*
path-exclude=/usr/share/locale/*
path-include=/usr/share/locale/locale.alias
path-include=/usr/share/locale/it/*
path-exclude=/usr/share/icons/breeze/*
path-exclude=/usr/share/icons/breeze-dark/*
EOF

mounted=()
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
    done
}
trap unmount_all EXIT
# Ended by a signal, the script still leaves through its exit trap.
trap 'exit 130' INT TERM
mount_in() {
    mkdir -p "$root$2"
    mount "${@:3}" "$1" "$root$2"
    mounted+=("$root$2")
}
# The chroot's root is a mount of its own, as a system's root is: a test that
# makes its mount namespace private (unshare --mount-proc) needs one.
mount_in "$root" "" --bind
mount_in proc /proc -t proc
mount_in sysfs /sys -t sysfs
mount_in /dev /dev --bind
mount_in devpts /dev/pts -t devpts -o newinstance,ptmxmode=0666
mount_in shm /dev/shm -t tmpfs -o mode=1777
mount_in run /run -t tmpfs -o mode=0755

# The tracked files, as they are in the work tree; earlier build folders stay.
mkdir -p "$root/kovra"
find "$root/kovra" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$root/kovra"
if [ ${#imports[@]} -ne 0 ]; then
    mkdir "$root/kovra/imported"
    cp -- "${imports[@]}" "$root/kovra/imported/"
fi

echo "== $release: $*"
chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin CI="${CI:-}" \
    DEBIAN_FRONTEND=noninteractive \
    /bin/sh -c 'cd /kovra && exec "$@"' sh "$@"
