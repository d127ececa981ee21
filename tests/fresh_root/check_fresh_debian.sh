#!/usr/bin/env bash
# Runs README's commands on a fresh Debian 12 root made with debootstrap, as a
# new machine has it, and checks that they leave the root's apt configuration
# as it was. Needs root and Debian's archive; takes the better part of an hour
# (Qt for Windows is built from an empty cache), so it is run by hand, not by
# CTest:
#
#   tests/fresh_root/check_fresh_debian.sh one-line|deb822 FOLDER [COMMAND...]
#
# one-line  keeps debootstrap's /etc/apt/sources.list ("deb URI bookworm main");
# deb822    replaces it with /etc/apt/sources.list.d/debian.sources.
# COMMAND   what to run in the root's copy of this repository (default:
#           scripts/test.sh). "interrupt" runs scripts/windows.sh sources, stops
#           it while it unpacks Qt's source, then runs it again to its end.
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 1; }
style="$1" root="$2"
shift 2
[ $# -gt 0 ] || set -- scripts/test.sh
repo="$(cd "$(dirname "$0")/../.." && pwd)"
mirror="$(awk '$1 == "URIs:" { print $2; exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)"
mirror="${mirror:-http://deb.debian.org/debian}"

command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
if [ ! -f "$root/etc/debian_version" ]; then
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 \
        || { tail -n 20 "$root.debootstrap.log"; exit 1; }
    # What a machine installed from Debian's installer also has.
    chroot "$root" apt-get install -y -qq --no-install-recommends sudo ca-certificates >/dev/null
fi
case "$style" in
    one-line) printf 'deb %s bookworm main\n' "$mirror" >"$root/etc/apt/sources.list"
              rm -f "$root"/etc/apt/sources.list.d/*.sources ;;
    deb822) rm -f "$root/etc/apt/sources.list"
            printf 'Types: deb\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
                "$mirror" >"$root/etc/apt/sources.list.d/debian.sources" ;;
    *) echo "style: one-line or deb822" >&2; exit 2 ;;
esac

mounted=()
release() { for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" || true; done; }
trap release EXIT
for fs in proc sys dev dev/pts; do
    mount --bind "/$fs" "$root/$fs"
    mounted+=("$root/$fs")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
rm -rf "$root/src"
git clone -q "$repo" "$root/src"

snapshot() { (cd "$root/etc/apt" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
before="$(snapshot)"
# The packages installed by the scripts themselves change /etc/apt only
# through their own files (none of Debian's do); the lists are compared.
if [ "$1" = interrupt ]; then
    # Qt's source is fetched afresh, so that there is an unpack to stop.
    rm -rf "$root"/var/cache/tunvell-windows/sources/qt6-base* \
        "$root"/var/cache/tunvell-windows/sources/.fetch-qt6-base
    # A process group of its own, as a terminal gives the command it runs:
    # Ctrl-C sends SIGINT to all of it at once. With job control on, the
    # background run does not ignore SIGINT, as it otherwise would.
    set -m
    chroot "$root" bash -c 'cd /src && scripts/windows.sh sources' >"$root.first.log" 2>&1 &
    first=$!
    set +m
    # dpkg-source runs tar for the upstream tarball: stopped then, the folder
    # is half made.
    until pgrep -x tar >/dev/null; do
        kill -0 $first 2>/dev/null || { echo "the first run ended early:"; tail "$root.first.log"; exit 1; }
        sleep 0.05
    done
    sleep 0.5  # into the unpack
    kill -INT -- -"$first" || { echo "the first run had ended before it could be stopped"; exit 1; }
    status=0
    wait $first || status=$?
    echo "first run stopped with status $status"
    grep -q "fetching Debian's source of libsdl2" "$root.first.log" \
        && { echo "the first run was not stopped while unpacking Qt"; exit 1; }
    [ ! -f "$root/var/cache/tunvell-windows/sources/qt6-base.version" ] \
        || { echo "an interrupted unpack was recorded as complete"; exit 1; }
    echo "first run interrupted; left behind: $(ls -a "$root/var/cache/tunvell-windows/sources" | grep qt6 | tr '\n' ' ')"
    echo "the second:"
    chroot "$root" bash -c 'cd /src && scripts/windows.sh sources'
    [ -f "$root/var/cache/tunvell-windows/sources/qt6-base/CMakeLists.txt" ] \
        && [ -f "$root/var/cache/tunvell-windows/sources/qt6-base.version" ] \
        || { echo "the second run left no complete source of Qt"; exit 1; }
else
    chroot "$root" bash -c "cd /src && $*"
fi
after="$(snapshot)"
if [ "$before" != "$after" ]; then
    echo "/etc/apt changed:"
    diff <(echo "$before") <(echo "$after") || true
    exit 1
fi
echo "passed; /etc/apt is as it was"
