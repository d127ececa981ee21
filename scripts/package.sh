#!/usr/bin/env bash
# Installs what is missing, builds the player as Debian builds its packages
# (dpkg-buildflags: hardening, no debug info left in the binary) and makes
# build-package/tunvell_<version>_<arch>.deb. Install it with
#   sudo apt install ./build-package/tunvell_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The flags are read at the first configure only, so a fresh folder each time.
rm -rf build-package
# Every hardening Debian knows; CMake reads no CPPFLAGS, so they go with the
# compiler flags, as Debian's own CMake builds pass them.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DTUNVELL_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-package -j"$(nproc)" -- --no-print-directory >/dev/null
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/tunvell_*.deb
