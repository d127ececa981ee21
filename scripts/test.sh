#!/usr/bin/env bash
# Installs what is missing, builds the player with its tests and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNVELL_TESTS=ON >/dev/null
cmake --build build-tests -j"$(nproc)" -- --no-print-directory >/dev/null
ctest --test-dir build-tests --output-on-failure -j"$(nproc)"

# The Windows build, its tests under Wine and the portable folder's end-to-end
# cases, wherever scripts/windows.sh has filled its cache: filling it from
# nothing (Qt above all) takes longer than a test run should (see README).
if scripts/windows.sh ready; then
    log="$(mktemp)"
    scripts/windows.sh build >"$log" 2>&1 || { tail -n 60 "$log"; exit 1; }
    rm -f "$log"
    scripts/windows.sh package
    ctest --test-dir build-tests --output-on-failure -R '^test_e2e_windows$'
    scripts/windows.sh test
else
    echo "Windows: no complete cache (scripts/windows.sh deps fills it); its tests are not run."
fi
