#!/usr/bin/env bash
# Builds Tunvell for Windows on Debian 12: cross-compiles the libraries it needs
# from Debian's own sources into a cache folder (kept between runs, outside the
# repository), then the player and its tests, runs the tests under Wine and
# leaves a portable folder and zip.
#
#   scripts/windows.sh [deps|build|test|package|all]    (default: all)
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

PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
    wine wine64 libwine
    dpkg-dev cmake ninja-build pkg-config perl tcl
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    xvfb xauth zip unzip
)

install_packages() {
    local missing=()
    for package in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    local sources_entry=/etc/apt/sources.list.d/tunvell-debian-src.sources
    local need_src=0
    grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/ || need_src=1
    [ ${#missing[@]} -eq 0 ] && [ $need_src -eq 0 ] && return 0
    # A normal user installs through sudo, and is told so before sudo asks.
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Missing: ${missing[*]}; run as root." >&2; exit 1; }
        echo "Installing with sudo: ${missing[*]}$([ $need_src -eq 1 ] && echo ' (and a deb-src entry)')"
        as_root=(sudo)
    fi
    if [ $need_src -eq 1 ]; then
        # Debian's sources of the libraries, the same release as the binaries,
        # from the archive the machine's binaries come from (its first address,
        # in either style of apt's source lists).
        local archive
        archive=$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | head -n 1)
        [ -n "$archive" ] || archive=$(grep -hs '^deb ' /etc/apt/sources.list | awk '{print $2}' | head -n 1)
        [ -n "$archive" ] || { echo "No Debian archive in apt's source lists." >&2; exit 1; }
        printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$archive" | "${as_root[@]}" tee "$sources_entry" >/dev/null
    fi
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
    if [ ${#missing[@]} -gt 0 ]; then
        log "installing ${missing[*]}"
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
            install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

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

# Unpacks Debian's source package $1 into $SOURCES once; prints its folder
# (named $2-VERSION).
debian_source() {
    local package="$1"
    mkdir -p "$SOURCES"
    local folder
    folder="$(find "$SOURCES" -maxdepth 1 -type d -name "$2-*" | head -n1)"
    if [ -z "$folder" ]; then
        # apt checks the files against the signed archive index. Some upstream
        # signatures (.asc) listed by a .dsc are missing from the mirror, which
        # makes apt-get fail after fetching everything else: unpack regardless.
        (cd "$SOURCES" && { apt-get source -qq --download-only "$package" >/dev/null 2>&1 || true; } \
            && dpkg-source --no-check -x "$(ls -t "$package"_*.dsc | head -n1)" >/dev/null 2>&1)
        folder="$(find "$SOURCES" -maxdepth 1 -type d -name "$2-*" | head -n1)"
    fi
    [ -n "$folder" ] || { echo "cannot unpack Debian's source of $package" >&2; exit 1; }
    printf '%s\n' "$folder"
}

cross_cmake() { PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" PKG_CONFIG_PATH="" "${NICE[@]}" cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release "$@"; }

QT_TARGETS=(
    Core Gui Widgets Test EntryPointImplementation
    QWindowsIntegrationPlugin QOffscreenIntegrationPlugin QMinimalIntegrationPlugin
)

build_qt() {
    local source
    source="$(debian_source qt6-base qt6-base)"
    if [ ! -f "$QT/build.ninja" ]; then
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
        log "building Qt (about 15-17 minutes on two quiet cores)"
    fi
    # Nothing to do, and quick, when the cache already holds them.
    "${NICE[@]}" cmake --build "$QT" -j "$JOBS" --target "${QT_TARGETS[@]}" \
        >"$CACHE/qt-build.log" 2>&1 || { tail -n 60 "$CACHE/qt-build.log"; exit 1; }
}

# Configures, builds and installs one CMake project into the prefix, once (its
# mark in the prefix says it is there); shows its log when a step fails.
cmake_library() {
    local name="$1" source="$2"
    shift 2
    [ -f "$PREFIX/.$name" ] && return 0
    log "building $name"
    local build="$CACHE/build/$name" output="$CACHE/$name.log"
    { cross_cmake -S "$source" -B "$build" -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@" \
        && "${NICE[@]}" cmake --build "$build" -j "$JOBS" && cmake --install "$build"; } \
        >"$output" 2>&1 || { tail -n 40 "$output"; exit 1; }
    touch "$PREFIX/.$name"
}

build_sdl2() {
    cmake_library sdl2 "$(debian_source libsdl2 libsdl2)" \
        -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
}

build_mpg123() {
    cmake_library mpg123 "$(debian_source mpg123 mpg123)/ports/cmake" \
        -DBUILD_SHARED_LIBS=ON -DBUILD_LIBOUT123=OFF
}

build_sqlite() {
    [ -f "$PREFIX/.sqlite" ] && return 0
    local source amalgamation="$CACHE/build/sqlite-amalgamation"
    source="$(debian_source sqlite3 sqlite3)"
    # The single-file form is generated by the host's tools, then cross-compiled.
    if [ ! -f "$amalgamation/sqlite3.c" ]; then
        log "generating SQLite's single source file"
        mkdir -p "$CACHE/build/sqlite-host" "$amalgamation"
        (cd "$CACHE/build/sqlite-host" && "$source/configure" && "${NICE[@]}" make sqlite3.c) \
            >"$CACHE/sqlite-host.log" 2>&1 || { tail -n 40 "$CACHE/sqlite-host.log"; exit 1; }
        cp "$CACHE/build/sqlite-host/sqlite3.c" "$CACHE/build/sqlite-host/sqlite3.h" "$amalgamation/"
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
    cmake_library sqlite "$amalgamation"
}

build_kissfft() {
    # Its CMake sets the install folders only for UNIX: name them here.
    cmake_library kissfft "$(debian_source kissfft kissfft)" \
        -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_BINDIR=bin -DCMAKE_INSTALL_INCLUDEDIR=include \
        -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=OFF -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF \
        -DKISSFFT_PKGCONFIG=OFF -DKISSFFT_OPENMP=OFF
}

stage_deps() {
    install_packages
    write_toolchain
    local started=$SECONDS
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
    # Wine steps (and so the build) waiting on it. Only the tests use this
    # prefix, so whatever runs in it is ended first.
    wineserver --kill 2>/dev/null || true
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
    # Wine's mixer and sound go to a private PulseAudio with a null sink, and
    # its windows to a private X display: the machine's own are never touched.
    local sound
    sound="$(bash "$ROOT/tests/e2e/sound_server.sh" start "$scratch/pulse")" || { echo "no PulseAudio" >&2; exit 1; }
    eval "$sound"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
    local xvfb=$!
    for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$scratch/display")"
    # Wine starts its own services from the programs of a session as they
    # first need them, and they hold on to that program's output until the
    # session ends: CTest would count the whole run against that test. The
    # session and its services start before the tests instead, and stay until
    # they end.
    wineserver -p
    wine cmd /c exit >/dev/null 2>&1 || true
    local started=$SECONDS result=0
    # Under Wine a test now and then never ends (see README): each has two
    # minutes, ten times what the slowest needs, and a second and third try.
    ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --repeat until-pass:3 || result=$?
    log "tests under Wine ran in $((SECONDS - started)) s"
    wineserver --kill 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    bash "$ROOT/tests/e2e/sound_server.sh" stop "$scratch/pulse" || true
    rm -rf "$scratch"
    return $result
}

# The seed's layout: everything beside tunvell.exe.
stage_package() {
    local portable="$BUILD/portable/tunvell"
    rm -rf "$BUILD/portable"
    mkdir -p "$portable/platforms" "$portable/translations"
    cp "$BUILD/tunvell.exe" "$portable/"
    cp "$BUILD/name.edb" "$portable/"
    for module in Core Gui Widgets; do cp "$QT/bin/Qt6$module.dll" "$portable/"; done
    cp "$QT/plugins/platforms/qwindows.dll" "$portable/platforms/"
    cp "$PREFIX"/bin/*.dll "$portable/"
    for runtime in libstdc++-6.dll libgcc_s_seh-1.dll; do
        cp "$("$TRIPLE-g++-posix" -print-file-name=$runtime)" "$portable/"
    done
    cp "/usr/$TRIPLE/lib/libwinpthread-1.dll" "$portable/"
    cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$portable/translations/"
    # Qt finds its plugins and translations beside the program, not where it was built.
    printf '[Paths]\nPrefix=.\nPlugins=.\nTranslations=translations\n' >"$portable/qt.conf"
    "$TRIPLE-strip" "$portable"/*.exe "$portable"/*.dll "$portable"/platforms/*.dll
    (cd "$BUILD/portable" && rm -f tunvell-windows.zip && zip -qr tunvell-windows.zip tunvell)
    log "portable folder $portable, zip $BUILD/portable/tunvell-windows.zip ($(du -k "$BUILD/portable/tunvell-windows.zip" | cut -f1) KiB)"
}

case "$STAGE" in
    deps) stage_deps ;;
    libs) install_packages; write_toolchain; build_sdl2; build_mpg123; build_sqlite; build_kissfft ;;
    build) stage_build ;;
    test) stage_test ;;
    package) stage_package ;;
    all) stage_deps; stage_build; stage_test; stage_package ;;
    *) echo "usage: $0 [deps|build|test|package|all]" >&2; exit 2 ;;
esac
