#!/bin/sh
# Installs everything the three builds and their tests need on Debian 12.
# Idempotent: packages already present are skipped, sources already fetched
# are kept. Run as root.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)

packages="cmake ninja-build g++ make dpkg-dev
g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
wine wine64 wine32:i386 xvfb xauth xdotool procps
libtinyxml-dev libpng-dev zlib1g-dev libgtest-dev googletest libbenchmark-dev
libsndfile1-dev python3 python3-numpy python3-scipy clang-format-14"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    need_update=1
fi

# Source entries for the same suites as the binary ones, so that
# "apt-get source" can fetch libpng and TinyXML for the Windows builds.
src_list=/etc/apt/sources.list.d/zentrice-deb-src.sources
src_list_legacy=/etc/apt/sources.list.d/zentrice-deb-src.list
if [ ! -e "$src_list" ] && [ ! -e "$src_list_legacy" ]; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -n '/^Types:/{s/^Types:.*/Types: deb-src/};p' \
            /etc/apt/sources.list.d/debian.sources > "$src_list"
    elif [ -f /etc/apt/sources.list ]; then
        grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$src_list_legacy"
    fi
    need_update=1
fi

if [ -n "$missing" ] || [ "$need_update" = 1 ]; then
    apt-get update -q
fi
if [ -n "$missing" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi

# Debian's sources of the two libraries the Windows builds compile themselves.
srcdir="$here/.deps/src"
mkdir -p "$srcdir"
for pkg in libpng1.6 tinyxml; do
    if ! ls -d "$srcdir/$pkg"-*/ >/dev/null 2>&1; then
        # A mirror may lack the newest source upload: try each known version.
        ok=0
        for v in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rV | uniq); do
            if (cd "$srcdir" && apt-get source -q "$pkg=$v"); then ok=1; break; fi
        done
        [ "$ok" = 1 ] || { echo "cannot fetch the sources of $pkg" >&2; exit 1; }
    fi
done
