#!/usr/bin/env bash
# Installs what is missing, builds the player with its tests and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."

# Runs one step; a step that fails is named, with its status and the end of
# what it printed (the whole of it stays in the log named).
step() {
    local name="$1" quiet="$2"
    shift 2
    local log="build-logs/${name// /-}.log" status=0
    mkdir -p build-logs
    if [ "$quiet" = quiet ]; then
        "$@" >"$log" 2>&1 || status=$?
    else
        "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
    fi
    if [ $status -ne 0 ]; then
        if [ "$quiet" = quiet ]; then
            echo "--- the last lines of $log:" >&2
            tail -n 60 "$log" >&2
        fi
        echo "scripts/test.sh: step \"$name\" failed with status $status (command: $*; whole log: $log)" >&2
        exit "$status"
    fi
}

step "install packages" loud scripts/install-deps.sh
step "configure" quiet cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNVELL_TESTS=ON
step "build" quiet cmake --build build-tests -j"$(nproc)" -- --no-print-directory
step "Linux tests" loud ctest --test-dir build-tests --output-on-failure -j"$(nproc)"

# The Windows build from Debian's sources, its tests under Wine and the
# portable folder's end-to-end cases. The first run fills the Windows cache
# (about 16 minutes on two quiet cores); later runs find it (see README).
step "Windows libraries" quiet scripts/windows.sh deps
step "Windows build" quiet scripts/windows.sh build
step "Windows package" loud scripts/windows.sh package
step "Windows release checks" loud ctest --test-dir build-tests --output-on-failure -R '^(test_e2e_windows|test_e2e_windows_installer|test_windows_release)$'
step "Windows tests" loud scripts/windows.sh test
