#!/usr/bin/env bash
# Installs what is missing, builds the player with its tests and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNVELL_TESTS=ON >/dev/null
cmake --build build-tests -j"$(nproc)" -- --no-print-directory >/dev/null
ctest --test-dir build-tests --output-on-failure -j"$(nproc)"

# The Windows build from Debian's sources, its tests under Wine and the
# portable folder's end-to-end cases. The first run fills the Windows cache
# (about 16 minutes on two quiet cores); later runs find it (see README).
log="$(mktemp)"
{ scripts/windows.sh deps && scripts/windows.sh build; } >"$log" 2>&1 || { tail -n 60 "$log"; exit 1; }
rm -f "$log"
scripts/windows.sh package
ctest --test-dir build-tests --output-on-failure -R '^test_e2e_windows$'
scripts/windows.sh test
