#!/usr/bin/env bash
# Builds Tunvell for Windows on Debian 12: cross-compiles the libraries it needs
# from Debian's own sources into a cache folder (kept between runs, outside the
# repository), then the player and its tests, runs the tests under Wine and
# leaves a portable folder and zip.
#
#   scripts/windows.sh [sources|deps|build|test|package|installer|all]    (default: all)
#
# sources only installs the packages and fetches Debian's sources;
# package makes the portable folder, its zip and the installer; installer
# makes only the installer again from a portable folder already there.
#
# TUNVELL_WINDOWS_CACHE  where the libraries are built (default below);
# TUNVELL_WINDOWS_BUILD  where the player is built (default: build-windows in the repo);
# TUNVELL_WINDOWS_JOBS   parallel compile jobs (default: 2).
# Every compile runs under `nice` so that a shared machine stays responsive.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# Root keeps the cache where any clone on the machine finds it; a normal user
# keeps it in their own cache folder.
if [ "$(id -u)" -eq 0 ]; then
    CACHE="${TUNVELL_WINDOWS_CACHE:-/var/cache/tunvell-windows}"
else
    CACHE="${TUNVELL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tunvell-windows}"
fi
BUILD="${TUNVELL_WINDOWS_BUILD:-$ROOT/build-windows}"
JOBS="${TUNVELL_WINDOWS_JOBS:-2}"
STAGE="${1:-all}"

SOURCES="$CACHE/sources"
PREFIX="$CACHE/prefix"     # SDL2, libmpg123, SQLite, KissFFT
QT="$CACHE/qt"             # Qt used straight from its build folder (no install step)
TOOLCHAIN="$CACHE/mingw-toolchain.cmake"
PLAYER_TOOLCHAIN="$CACHE/tunvell-toolchain.cmake"
TRIPLE=x86_64-w64-mingw32
NICE=(nice -n 15)

log() { printf '[windows %s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }

# Whatever a run starts (a sound server, a display, Wine's session) is ended
# when it ends, also when it is interrupted.
CLEANUP=()
cleanup() {
    local step
    for step in "${CLEANUP[@]}"; do eval "$step" >/dev/null 2>&1 || true; done
    CLEANUP=()
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Two runs that write the cache (its libraries, or the tests' Wine prefix)
# would write into the same folders: one waits for the other. Runs that only
# read it (building and packing the player, each in its own build folder) may
# go on side by side.
mkdir -p "$CACHE"
exec 9>"$CACHE/.lock"
case "$STAGE" in
    build|package|installer) lock=(flock --shared) ;;
    *) lock=(flock) ;;
esac
if ! "${lock[@]}" -n 9; then
    log "waiting for another run that uses $CACHE"
    "${lock[@]}" 9
fi

# Everything this script needs on a fresh Debian 12, the Linux player's own
# packages not included (it builds only the Windows one).
PACKAGES=(
    # the cross compilers, and a host compiler for SQLite's generator step
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools build-essential
    # Debian's sources, checked against the archive's signed index
    dpkg-dev debian-archive-keyring ca-certificates
    cmake ninja-build pkg-config perl tcl
    # Qt's host tools (moc, uic, rcc) and its Chinese translation
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    # the tests under Wine: its sound through a private PulseAudio, its windows on Xvfb
    wine wine64 libwine pulseaudio pulseaudio-utils xvfb xauth
    # the zip, the installer and the checks of the program's resources
    zip unzip nsis icoutils
)

install_packages() {
    local missing=()
    for package in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    # A normal user installs through sudo, and is told so before sudo asks.
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Missing: ${missing[*]}; run as root." >&2; exit 1; }
        echo "Installing with sudo: ${missing[*]}"
        as_root=(sudo)
    fi
    log "installing ${missing[*]}"
    local apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
    "${apt[@]}" update -qq || { echo "apt-get update failed: see above" >&2; exit 1; }
    "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
        || { echo "could not install: ${missing[*]}" >&2; exit 1; }
}

# Debian's sources come through an apt configuration of this script's own (its
# source list, state and cache in the cache folder), so the machine's own apt
# setup is read but never changed.
APT_HOME="$CACHE/apt"
APT=(apt-get -q
    -o Dir::Etc::SourceList="$APT_HOME/sources.list"
    -o Dir::Etc::SourceParts="$APT_HOME/sources.list.d"
    -o Dir::Etc::PreferencesParts="$APT_HOME/preferences.d"
    -o Dir::Etc::Preferences="$APT_HOME/preferences"
    -o Dir::State="$APT_HOME/state"
    -o Dir::State::status=/var/lib/dpkg/status
    -o Dir::Cache="$APT_HOME/cache")

# Prints "address suite" for each Debian archive entry of the machine's source
# lists, one-line ("deb [options] address suite components") and deb822
# ("URIs:" and "Suites:" fields) alike.
machine_archives() {
    local list
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$list" ] || continue
        awk '{ sub(/#.*/, "") }
             $1 == "deb" || $1 == "deb-src" {
                 i = 2
                 if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
                 if (i + 1 <= NF) print $i, $(i + 1)
             }' "$list"
    done
    for list in /etc/apt/sources.list.d/*.sources; do
        [ -f "$list" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
             {
                 uris = ""; suites = ""; enabled = "yes"
                 for (f = 1; f <= NF; f++) {
                     line = $f
                     if (line ~ /^[ \t]*#/) continue
                     if (tolower(line) ~ /^uris:/) { sub(/^[^:]*:[ \t]*/, "", line); uris = line }
                     else if (tolower(line) ~ /^suites:/) { sub(/^[^:]*:[ \t]*/, "", line); suites = line }
                     else if (tolower(line) ~ /^enabled:/) { sub(/^[^:]*:[ \t]*/, "", line); enabled = tolower(line) }
                 }
                 if (enabled == "no") next
                 nu = split(uris, u, /[ \t]+/); ns = split(suites, s, /[ \t]+/)
                 for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
                     if (u[i] != "" && s[j] != "") print u[i], s[j]
             }' "$list"
    done
}

# The address serving $1 (bookworm or bookworm-security) on this machine, or $2.
archive_for() {
    local address
    address="$(machine_archives | awk -v suite="$1" '$2 == suite { print $1; exit }')" || true
    if [ -z "$address" ] && [ "$1" = bookworm ]; then
        # A machine that lists only bookworm-updates still names its mirror.
        address="$(machine_archives | awk '$2 == "bookworm-updates" { print $1; exit }')" || true
    fi
    printf '%s\n' "${address:-$2}"
}

# Writes the private source list and reads the archive's signed indexes into
# the private state; once per run.
APT_READY=0
prepare_sources() {
    [ $APT_READY -eq 1 ] && return 0
    mkdir -p "$APT_HOME/sources.list.d" "$APT_HOME/preferences.d" "$APT_HOME/state/lists/partial" \
        "$APT_HOME/cache/archives/partial"
    : >"$APT_HOME/preferences"
    local main security keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    main="$(archive_for bookworm http://deb.debian.org/debian)"
    security="$(archive_for bookworm-security http://deb.debian.org/debian-security)"
    # Later security fixes of a library come from bookworm-security, and its
    # point releases' fixes from bookworm-updates until they reach bookworm.
    printf '%s\n' \
        "deb-src [signed-by=$keyring] $main bookworm bookworm-updates main" \
        "deb-src [signed-by=$keyring] $security bookworm-security main" >"$APT_HOME/sources.list"
    log "reading the source indexes of $main and $security"
    if ! "${APT[@]}" --error-on=any update >"$CACHE/apt-update.log" 2>&1; then
        # Offline, the indexes of the last run still say what the cache holds.
        if [ -f "$APT_HOME/state/.read" ]; then
            log "cannot read the source indexes now; using those of $(date -ur "$APT_HOME/state/.read" +%F)"
        else
            echo "Cannot read Debian's source indexes (private list $APT_HOME/sources.list):" >&2
            tail -n 20 "$CACHE/apt-update.log" >&2
            exit 1
        fi
    else
        touch "$APT_HOME/state/.read"
    fi
    APT_READY=1
}

# The current version of Debian's source package $1, and the address of its
# .dsc, as "version address" (the archive's own choice: the highest version in
# any of the suites above).
source_release() {
    local uris
    uris="$("${APT[@]}" source --print-uris "$1" 2>&1)" \
        || { echo "Debian's source of $1 is not in the index: $uris" >&2; exit 1; }
    printf '%s\n' "$uris" | awk -v p="$1" '
        $1 ~ /\.dsc'"'"'$/ { uri = $1; gsub(/'"'"'/, "", uri)
            file = $2; sub("^" p "_", "", file); sub(/\.dsc$/, "", file); print file, uri; exit }'
}

# Unpacks Debian's source package $1 into $SOURCES/$1 at its current version.
# The version that went in is recorded beside it ($1.version, "version
# address"), written only after the unpack is complete: a folder without it
# (an interrupted run) or of another version is redone.
fetch_source() {
    local package="$1" folder="$SOURCES/$1" stamp="$SOURCES/$1.version"
    mkdir -p "$SOURCES"
    prepare_sources
    local release
    release="$(source_release "$package")"
    [ -n "$release" ] || { echo "no .dsc of $package in Debian's source index" >&2; exit 1; }
    if [ -d "$folder" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$release" ]; then
        return 0
    fi
    log "fetching Debian's source of $package ${release%% *}"
    rm -rf "$folder" "$stamp" "$SOURCES/.fetch-$package"
    local fetch="$SOURCES/.fetch-$package"
    mkdir -p "$fetch"
    # apt drops to its own user to download; let it write here.
    if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$fetch"; fi
    # apt checks every file it fetches against the hashes of the archive's
    # signed index, and fails the fetch when one does not match. Some mirrors
    # lack the upstream signatures (.asc) that a .dsc lists: a fetch that
    # missed only those has everything the build uses.
    local check=()
    if ! (cd "$fetch" && "${APT[@]}" source --download-only "$package=${release%% *}") \
        >"$SOURCES/$package.fetch.log" 2>&1; then
        local failed
        failed="$(sed -n 's|^E: Failed to fetch \([a-z+]*://[^ ]*\).*|\1|p' "$SOURCES/$package.fetch.log")"
        if [ -z "$failed" ] || printf '%s\n' "$failed" | grep -qv '\.asc$'; then
            echo "Cannot fetch Debian's source of $package ${release%% *}:" >&2
            tail -n 20 "$SOURCES/$package.fetch.log" >&2
            exit 1
        fi
        log "the mirror has no upstream signature of $package; the files used were checked by apt"
        # dpkg-source would check the .dsc's list again and stop at the
        # missing signature; every file it would check has passed apt's check
        # against the signed index above, so its check is skipped here only.
        check=(--no-check)
    fi
    if ! (cd "$fetch" && dpkg-source "${check[@]}" -x "$package"_*.dsc unpacked) >>"$SOURCES/$package.fetch.log" 2>&1; then
        echo "Cannot unpack Debian's source of $package:" >&2
        tail -n 20 "$SOURCES/$package.fetch.log" >&2
        exit 1
    fi
    mv "$fetch/unpacked" "$folder"
    rm -rf "$fetch"
    printf '%s\n' "$release" >"$stamp"
}

# The source packages the Windows build is made of.
SOURCE_PACKAGES=(qt6-base libsdl2 mpg123 sqlite3 kissfft)

fetch_sources() {
    local package
    for package in "${SOURCE_PACKAGES[@]}"; do fetch_source "$package"; done
}

# What a build from source package $1 records: its version and address.
source_stamp() { cat "$SOURCES/$1.version"; }

# The toolchain the libraries and Qt are built with; the player's adds the
# cache's headers and pkg-config files to it. Each is rewritten only when it
# changes: a newer toolchain file makes Qt's build configure itself again.
write_toolchain() {
    mkdir -p "$CACHE"
    cat >"$TOOLCHAIN.new" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $TRIPLE-gcc-posix)
set(CMAKE_CXX_COMPILER $TRIPLE-g++-posix)
set(CMAKE_RC_COMPILER $TRIPLE-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$TRIPLE "$PREFIX" "$QT")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
    replace_if_changed "$TOOLCHAIN"
    cat >"$PLAYER_TOOLCHAIN.new" <<EOF
include("$TOOLCHAIN")
# The prefix is to this toolchain what /usr/include is on Linux.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES "$PREFIX/include")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "$PREFIX/include")
# pkg-config must describe the Windows libraries, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "$PREFIX/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
EOF
    replace_if_changed "$PLAYER_TOOLCHAIN"
}

replace_if_changed() {
    if cmp -s "$1.new" "$1"; then rm "$1.new"; else mv "$1.new" "$1"; fi
}

cross_cmake() { PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" PKG_CONFIG_PATH="" "${NICE[@]}" cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release "$@"; }

QT_TARGETS=(
    Core Gui Widgets Test EntryPointImplementation
    QWindowsIntegrationPlugin QOffscreenIntegrationPlugin QMinimalIntegrationPlugin
    QWindowsVistaStylePlugin
)

build_qt() {
    local source="$SOURCES/qt6-base"
    # A Qt built from another version of the source is built again.
    if [ -f "$QT/.source" ] && [ "$(cat "$QT/.source")" != "$(source_stamp qt6-base)" ]; then
        log "Qt's source changed: building it again"
        rm -rf "$QT"
    fi
    if [ ! -f "$QT/build.ninja" ] || [ ! -f "$QT/.source" ]; then
        rm -rf "$QT"
        log "configuring Qt from $source"
        mkdir -p "$QT"
        # The folder is both build and prefix, so Qt is used from here without
        # installing, and only the modules the player needs are ever compiled.
        # Debian's source lacks wintab.h (tablet events); the Windows platform
        # plugin of this Qt does not compile without OpenGL.
        "${NICE[@]}" cmake -G Ninja -S "$source" -B "$QT" \
            -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$QT" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
            -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF \
            -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON -DFEATURE_icu=OFF \
            -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF >"$CACHE/qt-configure.log" 2>&1 \
            || { tail -n 40 "$CACHE/qt-configure.log"; exit 1; }
        source_stamp qt6-base >"$QT/.source"
        log "building Qt (about 15-17 minutes on two quiet cores)"
    fi
    # Nothing to do, and quick, when the cache already holds them.
    "${NICE[@]}" cmake --build "$QT" -j "$JOBS" --target "${QT_TARGETS[@]}" \
        >"$CACHE/qt-build.log" 2>&1 || { tail -n 60 "$CACHE/qt-build.log"; exit 1; }
}

# Configures, builds and installs one CMake project into the prefix, once per
# source version (its mark in the prefix holds the version it was built from);
# shows its log when a step fails.
cmake_library() {
    local name="$1" package="$2" source="$3"
    shift 3
    library_current "$name" "$package" && return 0
    log "building $name"
    rm -rf "$CACHE/build/$name"
    local build="$CACHE/build/$name" output="$CACHE/$name.log"
    { cross_cmake -S "$source" -B "$build" -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@" \
        && "${NICE[@]}" cmake --build "$build" -j "$JOBS" && cmake --install "$build"; } \
        >"$output" 2>&1 || { tail -n 40 "$output"; exit 1; }
    source_stamp "$package" >"$PREFIX/.$name"
}

library_current() { [ -f "$PREFIX/.$1" ] && [ "$(cat "$PREFIX/.$1")" = "$(source_stamp "$2")" ]; }

build_sdl2() {
    cmake_library sdl2 libsdl2 "$SOURCES/libsdl2" \
        -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
}

build_mpg123() {
    cmake_library mpg123 mpg123 "$SOURCES/mpg123/ports/cmake" \
        -DBUILD_SHARED_LIBS=ON -DBUILD_LIBOUT123=OFF
}

build_sqlite() {
    library_current sqlite sqlite3 && return 0
    local source="$SOURCES/sqlite3" amalgamation="$CACHE/build/sqlite-amalgamation"
    # The single-file form is generated by the host's tools, then cross-compiled.
    if [ ! -f "$amalgamation/sqlite3.c" ] || [ "$(cat "$amalgamation/.source" 2>/dev/null)" != "$(source_stamp sqlite3)" ]; then
        log "generating SQLite's single source file"
        rm -rf "$CACHE/build/sqlite-host" "$amalgamation"
        mkdir -p "$CACHE/build/sqlite-host" "$amalgamation"
        (cd "$CACHE/build/sqlite-host" && "$source/configure" && "${NICE[@]}" make sqlite3.c) \
            >"$CACHE/sqlite-host.log" 2>&1 || { tail -n 40 "$CACHE/sqlite-host.log"; exit 1; }
        cp "$CACHE/build/sqlite-host/sqlite3.c" "$CACHE/build/sqlite-host/sqlite3.h" "$amalgamation/"
        source_stamp sqlite3 >"$amalgamation/.source"
    fi
    cat >"$amalgamation/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(sqlite3 C)
add_library(sqlite3 SHARED sqlite3.c)
target_compile_definitions(sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_ENABLE_FTS5
    "SQLITE_API=__declspec(dllexport)")
set_target_properties(sqlite3 PROPERTIES PREFIX "lib")
install(TARGETS sqlite3 RUNTIME DESTINATION bin ARCHIVE DESTINATION lib LIBRARY DESTINATION lib)
install(FILES sqlite3.h DESTINATION include)
EOF
    cmake_library sqlite sqlite3 "$amalgamation"
}

build_kissfft() {
    # Its CMake sets the install folders only for UNIX: name them here.
    cmake_library kissfft kissfft "$SOURCES/kissfft" \
        -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_BINDIR=bin -DCMAKE_INSTALL_INCLUDEDIR=include \
        -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=OFF -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF \
        -DKISSFFT_PKGCONFIG=OFF -DKISSFFT_OPENMP=OFF
}

stage_deps() {
    install_packages
    write_toolchain
    local started=$SECONDS
    fetch_sources
    build_qt
    build_sdl2
    build_mpg123
    build_sqlite
    build_kissfft
    log "dependencies ready in $((SECONDS - started)) s (cache: $CACHE)"
}

# Wine in a prefix of its own inside the cache, with the DLLs of Qt, the
# libraries and the mingw runtime on its search path.
prepare_wine() {
    export WINEPREFIX="$CACHE/wine" WINEARCH=win64 WINEDEBUG=-all
    # No .NET or HTML engine is needed, and Wine would offer to download them.
    export WINEDLLOVERRIDES="mscoree=;mshtml="
    local runtime
    runtime="$(dirname "$("$TRIPLE-g++-posix" -print-file-name=libstdc++-6.dll)")"
    local folders=("$QT/bin" "$PREFIX/bin" "$runtime" "/usr/$TRIPLE/lib")
    WINEPATH=""
    for folder in "${folders[@]}"; do WINEPATH+="Z:${folder//\//\\};"; done
    export WINEPATH
    # The test stage keeps a session running while the tests run; one left over
    # from an interrupted run would never end, and would keep the build's own
    # Wine steps (and so the build) waiting on it. A run that holds the cache
    # alone ends whatever still runs in the prefix first; one that shares it
    # leaves the others' Wine programs be.
    [ "${lock[*]}" = flock ] && { wineserver --kill 2>/dev/null || true; }
    # Builds side by side may both find no prefix yet: one makes it.
    exec 8>"$CACHE/.wine-lock"
    flock 8
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        log "creating the Wine prefix"
        wineboot --init >/dev/null 2>&1 || true
        wineserver --wait || true
    fi
    # Wine hands no QT_ variable over to Windows programs, so the tests' headless
    # platform is the prefix's own setting. Only the tests use this prefix.
    if ! grep -q '"QT_QPA_PLATFORM"="offscreen"' "$WINEPREFIX/user.reg" 2>/dev/null; then
        wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f >/dev/null 2>&1
        wineserver --wait || true
    fi
    exec 8>&-
}

stage_build() {
    write_toolchain
    prepare_wine
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    local started=$SECONDS
    # Helpers the build runs (the empty song store) run under Wine.
    mkdir -p "$BUILD"
    cmake -G Ninja -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$PLAYER_TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$PREFIX;$QT" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DTUNVELL_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR=wine "${launcher[@]}" >"$BUILD/configure.log" 2>&1 \
        || { tail -n 40 "$BUILD/configure.log"; exit 1; }
    "${NICE[@]}" cmake --build "$BUILD" -j "$JOBS"
    log "player and tests built in $((SECONDS - started)) s"
}

stage_test() {
    prepare_wine
    local scratch
    scratch="$(mktemp -d)"
    CLEANUP+=("rm -rf '$scratch'")
    # Wine's mixer and sound go to a private PulseAudio with a null sink, and
    # its windows to a private X display: the machine's own are never touched.
    local sound
    sound="$(bash "$ROOT/tests/e2e/sound_server.sh" start "$scratch/pulse")" || { echo "no PulseAudio" >&2; exit 1; }
    CLEANUP=("bash '$ROOT/tests/e2e/sound_server.sh' stop '$scratch/pulse'" "${CLEANUP[@]}")
    eval "$sound"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
    CLEANUP=("kill $!" "${CLEANUP[@]}")
    for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$scratch/display")"
    # Wine starts its own services from the programs of a session as they
    # first need them, and they hold on to that program's output until the
    # session ends: CTest would count the whole run against that test. The
    # session and its services start before the tests instead, and stay until
    # they end.
    wineserver -p
    CLEANUP=("wineserver --kill" "${CLEANUP[@]}")
    wine cmd /c exit >/dev/null 2>&1 || true
    local started=$SECONDS result=0
    # One try each: a test that fails or hangs now and then shows a fault.
    ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure || result=$?
    log "tests under Wine ran in $((SECONDS - started)) s"
    cleanup
    return $result
}

# What the Windows release carries of each library: "component|source
# package|licence|files". The Debian version and address come from the
# cache's stamps.
COMPONENTS=(
    "Qt 6 (qtbase)|qt6-base|LGPL-3.0-only|Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll translations/qtbase_zh_CN.qm"
    "SDL2|libsdl2|Zlib|SDL2.dll"
    "libmpg123|mpg123|LGPL-2.1-only|libmpg123.dll libsyn123.dll"
    "SQLite|sqlite3|public domain|libsqlite3.dll"
    "KissFFT|kissfft|BSD-3-Clause|libkissfft-float.dll"
)
# The compiler's runtime libraries come from Debian's own binary packages.
RUNTIME_COMPONENTS=(
    "GCC runtime (libstdc++, libgcc)|gcc-mingw-w64-x86-64-posix-runtime|GPL-3.0 with the GCC Runtime Library Exception|libstdc++-6.dll libgcc_s_seh-1.dll"
    "mingw-w64 winpthreads|mingw-w64-x86-64-dev|MIT and ZPL-2.1|libwinpthread-1.dll"
)

# Each library's licence texts (Debian's copyright file and the upstream
# licence files) and COMPONENTS.txt, which names each part, its Debian
# version and where its source is, as the LGPL asks.
write_licences() {
    local folder="$1" entry name package licence files
    mkdir -p "$folder/licenses"
    {
        printf 'Tunvell %s for Windows is made of these parts.\n' "$VERSION"
        printf 'Each was built from the Debian 12 (bookworm) source package named, with its\n'
        printf "Debian patches; \`apt-get source PACKAGE=VERSION\` on Debian fetches it again.\n"
        printf 'The LGPL libraries are separate DLLs beside tunvell.exe and may be replaced\n'
        printf 'by builds of your own. Their licence texts are in licenses/.\n\n'
    } >"$folder/COMPONENTS.txt"
    for entry in "${COMPONENTS[@]}"; do
        IFS='|' read -r name package licence files <<<"$entry"
        local version address
        read -r version address <"$SOURCES/$package.version"
        printf '%s\n  files:   %s\n  licence: %s\n  Debian source package: %s %s\n  source:  %s\n\n' \
            "$name" "$files" "$licence" "$package" "$version" "$address" >>"$folder/COMPONENTS.txt"
        mkdir -p "$folder/licenses/$package"
        cp "$SOURCES/$package/debian/copyright" "$folder/licenses/$package/copyright"
        local text
        for text in "$SOURCES/$package"/LICENSE* "$SOURCES/$package"/COPYING*; do
            [ -f "$text" ] && cp "$text" "$folder/licenses/$package/"
        done
        for text in "$SOURCES/$package"/LICENSES; do
            [ -d "$text" ] && cp -r "$text" "$folder/licenses/$package/"
        done
    done
    for entry in "${RUNTIME_COMPONENTS[@]}"; do
        IFS='|' read -r name package licence files <<<"$entry"
        local source
        source="$(dpkg-query -W -f='${source:Package} ${source:Version}' "$package")"
        printf '%s\n  files:   %s\n  licence: %s\n  Debian source package: %s (binary package %s)\n\n' \
            "$name" "$files" "$licence" "$source" "$package" >>"$folder/COMPONENTS.txt"
        mkdir -p "$folder/licenses/$package"
        cp "$(readlink -f "/usr/share/doc/$package/copyright")" "$folder/licenses/$package/copyright"
    done
    # Text files a Windows user opens with a double click: CRLF line ends.
    sed -i 's/$/\r/' "$folder/COMPONENTS.txt"
}

VERSION="$(sed -n 's/^project(Tunvell VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt").0"

# The portable folder (everything beside tunvell.exe), its zip, and the
# installer made from the same files less the empty song store.
stage_package() {
    local portable="$BUILD/portable/tunvell"
    rm -rf "$BUILD/portable"
    mkdir -p "$portable/platforms" "$portable/styles" "$portable/translations"
    cp "$BUILD/tunvell.exe" "$portable/"
    cp "$BUILD/name.edb" "$portable/"
    for module in Core Gui Widgets; do cp "$QT/bin/Qt6$module.dll" "$portable/"; done
    cp "$QT/plugins/platforms/qwindows.dll" "$portable/platforms/"
    # Windows 10 and 11's own look; without it Qt draws the classic style.
    cp "$QT/plugins/styles/qwindowsvistastyle.dll" "$portable/styles/"
    cp "$PREFIX"/bin/*.dll "$portable/"
    for runtime in libstdc++-6.dll libgcc_s_seh-1.dll; do
        cp "$("$TRIPLE-g++-posix" -print-file-name=$runtime)" "$portable/"
    done
    cp "/usr/$TRIPLE/lib/libwinpthread-1.dll" "$portable/"
    cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$portable/translations/"
    # Qt finds its plugins and translations beside the program, not where it was built.
    printf '[Paths]\r\nPrefix=.\r\nPlugins=.\r\nTranslations=translations\r\n' >"$portable/qt.conf"
    "$TRIPLE-strip" "$portable"/*.exe "$portable"/*.dll "$portable"/platforms/*.dll "$portable"/styles/*.dll
    write_licences "$portable"
    (cd "$BUILD/portable" && rm -f tunvell-windows.zip && zip -qr tunvell-windows.zip tunvell)
    log "portable folder $portable, zip $BUILD/portable/tunvell-windows.zip ($(du -k "$BUILD/portable/tunvell-windows.zip" | cut -f1) KiB)"
    stage_installer
}

# The installer, from the portable folder: every file but name.edb, listed one
# by one so that the uninstaller removes exactly those.
stage_installer() {
    local portable="$BUILD/portable/tunvell" lists="$BUILD/installer"
    rm -rf "$lists"
    mkdir -p "$lists"
    local file folder
    {
        (cd "$portable" && find . -type d ! -name . | sort) | while read -r folder; do
            printf 'CreateDirectory "$INSTDIR\\%s"\n' "$(windows_name "${folder#./}")"
        done
        (cd "$portable" && find . -type f ! -name name.edb | sort) | while read -r file; do
            printf 'SetOutPath "$INSTDIR\\%s"\nFile "/oname=%s" "%s"\n' \
                "$(windows_name "$(dirname "${file#./}" | sed 's/^\.$//')")" \
                "$(basename "$file")" "$portable/${file#./}"
        done
        printf 'SetOutPath "$INSTDIR"\n'
    } >"$lists/install.nsh"
    {
        (cd "$portable" && find . -type f ! -name name.edb | sort) | while read -r file; do
            printf 'Delete "$INSTDIR\\%s"\n' "$(windows_name "${file#./}")"
        done
        (cd "$portable" && find . -mindepth 1 -type d | sort -r) | while read -r folder; do
            printf 'RMDir "$INSTDIR\\%s"\n' "$(windows_name "${folder#./}")"
        done
    } >"$lists/uninstall.nsh"
    local size setup="$BUILD/portable/tunvell-$VERSION-setup.exe"
    size="$(du -sk --exclude=name.edb "$portable" | cut -f1)"
    makensis -V2 -INPUTCHARSET UTF8 \
        -DVERSION="$VERSION" -DFILE_VERSION="$VERSION.0" -DSOURCE="$portable" -DFILES="$lists" \
        -DICON="$BUILD/app/tunvell.ico" -DSIZE_KB="$size" -DOUTFILE="$setup" \
        "$ROOT/package/windows/tunvell.nsi" >"$lists/makensis.log" 2>&1 \
        || { tail -n 40 "$lists/makensis.log"; exit 1; }
    log "installer $setup ($(du -k "$setup" | cut -f1) KiB)"
}

windows_name() { printf '%s' "${1//\//\\}"; }

case "$STAGE" in
    sources) install_packages; fetch_sources ;;
    deps) stage_deps ;;
    libs) install_packages; write_toolchain; fetch_sources; build_sdl2; build_mpg123; build_sqlite; build_kissfft ;;
    build) stage_build ;;
    test) stage_test ;;
    package) stage_package ;;
    installer) stage_installer ;;
    all) stage_deps; stage_build; stage_test; stage_package ;;
    *) echo "usage: $0 [sources|deps|build|test|package|installer|all]" >&2; exit 2 ;;
esac
