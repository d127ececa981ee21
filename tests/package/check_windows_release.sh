#!/usr/bin/env bash
# Checks the Windows release that scripts/windows.sh made: the resources
# Explorer reads from tunvell.exe (icon, version, manifest), the native style,
# and the licence texts and component list that the zip and the installer
# carry. Skipped (77) until the release has been built.
set -euo pipefail
release="$1/build-windows/portable"
exe="$release/tunvell/tunvell.exe"
setup="$release/tunvell-3.6.0-setup.exe"
if [ ! -f "$exe" ] || [ ! -f "$setup" ] || ! command -v wrestool >/dev/null; then
    echo "no Windows release built here (scripts/windows.sh package), or no wrestool"
    exit 77
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Resource types: 14 icon group, 16 version, 24 manifest.
resources="$(wrestool -l "$exe")"
for type in 14 16 24; do
    grep -q -- "--type=$type " <<<"$resources" || fail "tunvell.exe has no resource of type $type"
done
icons="$(wrestool -x -t14 "$exe" | icotool -l - 2>/dev/null || true)"
for size in 16 24 32 48 64 128; do
    grep -q -- "--width=$size " <<<"$icons" || fail "the icon has no ${size}px picture"
done
# The 256 px picture is kept as a PNG, which icotool does not list: count them.
[ "$(grep -c -- "--type=3 " <<<"$resources")" -eq 7 ] || fail "the icon does not hold seven pictures"
version="$(wrestool -x --raw -t16 "$exe" | iconv -f UTF-16LE -t UTF-8 -c | tr '\000-\037' '\n')"
for text in "ProductName" "Tunvell" "FileVersion" "3.6.0.0" "Tunvell MP3 播放器" "Copyright © 2026 Tunvell developers"; do
    grep -qF -- "$text" <<<"$version" || fail "VERSIONINFO lacks \"$text\""
done
manifest="$(wrestool -x --raw -t24 "$exe")"
for text in '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
            'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
            '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>' \
            'level="asInvoker"'; do
    grep -qF -- "$text" <<<"$manifest" || fail "the manifest lacks $text"
done
setup_version="$(wrestool -x --raw -t16 "$setup" | iconv -f UTF-16LE -t UTF-8 -c | tr '\000-\037' '\n')"
grep -qF "3.6.0.0" <<<"$setup_version" || fail "the installer has no version"

# The zip holds what a user runs and the notices the libraries ask for.
listing="$(unzip -Z1 "$release/tunvell-windows.zip")"
for file in tunvell/tunvell.exe tunvell/styles/qwindowsvistastyle.dll tunvell/platforms/qwindows.dll \
            tunvell/COMPONENTS.txt tunvell/licenses/qt6-base/copyright \
            tunvell/licenses/qt6-base/LICENSES/LGPL-3.0-only.txt tunvell/licenses/mpg123/COPYING \
            tunvell/licenses/libsdl2/LICENSE.txt tunvell/licenses/sqlite3/copyright \
            tunvell/licenses/kissfft/copyright \
            tunvell/licenses/gcc-mingw-w64-x86-64-posix-runtime/copyright \
            tunvell/licenses/mingw-w64-x86-64-dev/copyright; do
    grep -qxF "$file" <<<"$listing" || fail "the zip lacks $file"
done
# Every library in the zip is named in COMPONENTS.txt, with a Debian version.
components="$(unzip -p "$release/tunvell-windows.zip" tunvell/COMPONENTS.txt | tr -d '\r')"
while read -r dll; do
    grep -qF "$(basename "$dll")" <<<"$components" || fail "COMPONENTS.txt does not name $dll"
done < <(grep '\.dll$' <<<"$listing")
grep -qE '^  Debian source package: qt6-base [0-9][^ ]* *$' <<<"$components" \
    || fail "COMPONENTS.txt gives no version of qt6-base"
grep -qE '^  source: +https?://[^ ]+/qt6-base_[^ ]+\.dsc$' <<<"$components" \
    || fail "COMPONENTS.txt gives no source address of qt6-base"

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "the Windows release's resources, style plugin and notices are all there"
