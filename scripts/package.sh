#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds a release and makes the Debian package
# build/package/kovra_<version>_<arch>.deb (install it with
# apt-get install ./build/package/kovra_*.deb).
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < scripts/build-deps.txt
# dpkg-shlibdeps finds the package's library dependencies; CPack needs file.
scripts/packages.sh "${packages[@]}" dpkg-dev file

cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DKOVRA_BUILD_TESTS=OFF
cmake --build build/package -j"$(nproc)"
# Only the package made now is left there.
rm -f build/package/kovra_*.deb
(cd build/package && cpack -G DEB)
ls build/package/kovra_*.deb
