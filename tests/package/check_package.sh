#!/usr/bin/env bash
# Packs the build tree into a .deb and checks it as Debian's tools see it:
# its file list, its control fields, the desktop entry, the AppStream data and
# lintian. Exits 77 (skipped) where the tools are not installed.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder}
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli file; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/tunvell_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "no single .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") =~ ^tunvell_[0-9.]+-[0-9]+_${arch}\.deb$ ]] ||
    fail "not named as Debian names packages: $(basename "$deb")"

# The file list: what an installed copy needs, with Debian's modes and owner,
# and no song store anywhere.
dpkg-deb --contents "$deb" >"$work/contents"
for path in ./usr/bin/tunvell ./usr/share/applications/tunvell.desktop \
    ./usr/share/metainfo/org.tunvell.Tunvell.metainfo.xml ./usr/share/man/man1/tunvell.1.gz \
    ./usr/share/doc/tunvell/copyright ./usr/share/doc/tunvell/changelog.Debian.gz \
    ./usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/tunvell.png; do
    grep -q " $path\$" "$work/contents" || fail "missing $path"
done
grep -q 'name\.edb' "$work/contents" && fail "the package holds a song store"
grep -Ev '^(d|-)' "$work/contents" && fail "entries that are neither files nor folders"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print; bad=1} END {exit bad}' "$work/contents" ||
    fail "folders not 0755"
awk '$2 != "root/root" {print; bad=1} END {exit bad}' "$work/contents" || fail "not owned by root"
grep -q '^-rwxr-xr-x .* ./usr/bin/tunvell$' "$work/contents" || fail "binary mode"

# The control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tunvell ] || fail "Package: $(field Package)"
[[ $(field Version) =~ ^[0-9]+\.[0-9]+\.[0-9]+-[0-9]+$ ]] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
depends=$(field Depends)
echo "Depends: $depends"
# From the binary's libraries, and what it loads or reads without linking it.
for package in libqt6widgets6 libqt6gui6 libmpg123-0 libsdl2-2.0-0 libasound2 libsqlite3-0 \
    libkissfft-float131 fonts-wqy-microhei libasound2-plugins qt6-translations-l10n; do
    [[ ",$depends," =~ [,\ ]$package[\ ,] ]] || fail "Depends lacks $package"
done

dpkg-deb --extract "$deb" "$work/root"
file -b "$work/root/usr/bin/tunvell" | grep -q ', stripped' || fail "binary not stripped"
gzip -t "$work/root/usr/share/man/man1/tunvell.1.gz" || fail "man page not gzip"
desktop-file-validate "$work/root/usr/share/applications/tunvell.desktop" || fail "desktop entry"
grep -qx 'Categories=AudioVideo;Audio;Player;' "$work/root/usr/share/applications/tunvell.desktop" ||
    fail "Categories"
grep -qx 'Icon=tunvell' "$work/root/usr/share/applications/tunvell.desktop" || fail "Icon"
grep -q '^MimeType' "$work/root/usr/share/applications/tunvell.desktop" && fail "MimeType"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.tunvell.Tunvell.metainfo.xml" ||
    fail "AppStream metainfo"

# Errors fail; warnings are shown, and the README lists the ones that stay.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "package checks passed"
