#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds a release, prepares a working directory with
# the program's data files and starts Kovra there.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < scripts/build-deps.txt
scripts/packages.sh "${packages[@]}"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKOVRA_BUILD_TESTS=OFF
cmake --build build/release -j"$(nproc)"

# The program keeps its files in its working directory: seed it with the flag
# icons and the read-me, never overwriting what is already there.
workdir="${KOVRA_WORKDIR:-run}"
mkdir -p "$workdir"
cp -n assets/flags/*.ico assets/ReadMe.txt "$workdir"/
cd "$workdir"
exec "$OLDPWD/build/release/app/kovra"
