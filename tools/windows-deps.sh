#!/usr/bin/env bash
# Static Windows x64 builds of the image libraries the framework links (libpng and libjpeg), made once
# from Debian's own source packages and kept in the build folder.
#   tools/windows-deps.sh <prefix>     installs include/ and lib/ under <prefix>, prints nothing else on success
#
# Debian's framework package has no bundled copy of these libraries and its MinGW cross compiler ships
# only zlib, so both are compiled here with the same cross compiler as the plug-in. The sources come
# through apt with a private source list made from the machine's configured Debian archives (deb-src
# in place of deb), so the system's own apt set-up is left as it is.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$(mkdir -p "$1" && cd "$1" && pwd)"
work="$prefix/work"
toolchain="$root/cmake/MinGW-w64-x86_64.cmake"
packages=(libpng1.6 libjpeg-turbo)

# Rebuilt only when this script or the machine's own versions of the libraries change.
wanted="$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16) $(apt-cache policy libpng16-16 libjpeg62-turbo |
    sed -n 's/^ *Candidate: //p' | tr '\n' ' ')"
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$wanted" ]; then
    exit 0
fi

rm -rf "$work" "$prefix/include" "$prefix/lib"
mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/src"

# deb-src entries for the archives the machine already uses (deb822 ".sources" and one-line ".list").
sources="$work/apt/sources.list"
: >"$sources"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" | grep -i debian >>"$sources" || true
done
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" } /debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" \
        >"$work/apt/parts/$(basename "$f")"
done
apt_private=(-o "Dir::Etc::SourceList=$sources" -o "Dir::Etc::SourceParts=$work/apt/parts"
             -o "Dir::State::Lists=$work/apt/lists" -o "Debug::NoLocking=1" -o "APT::Get::Only-Source=1")
apt-get "${apt_private[@]}" update -qq
# The newest version of each that the archives can deliver (a mirror may lack a just-published one).
for p in "${packages[@]}"; do
    fetched=""
    for v in $(apt-cache "${apt_private[@]}" showsrc --only-source "$p" | sed -n 's/^Version: //p' | sort -urV); do
        if (cd "$work/src" && apt-get "${apt_private[@]}" source -qq "$p=$v" >/dev/null 2>&1); then
            fetched="$v"
            break
        fi
    done
    [ -n "$fetched" ] || { echo "could not fetch the source of $p" >&2; exit 1; }
done

# (-Wno-dev: the libraries' CMake files warn their own developers of policies, which is no concern here.)
cmake_cross=(-G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON)

png_src="$(find "$work/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)"
cmake -S "$png_src" -B "$work/png" "${cmake_cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -Dld-version-script=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON \
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a >/dev/null
cmake --build "$work/png" --target install >/dev/null

jpeg_src="$(find "$work/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)"
cmake -S "$jpeg_src" -B "$work/jpeg" "${cmake_cross[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF >/dev/null
cmake --build "$work/jpeg" --target install >/dev/null
# The framework's loader reads the library's internal declarations too.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# The library is built with "boolean" as unsigned char, the Windows custom. Its jconfig.h skips that
# typedef when <windows.h> was read first, expecting the global one from rpcndr.h; the framework
# includes the library inside a namespace of its own and names the type there, so it must always be
# declared (it is the same type as rpcndr.h's).
sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/{/^#ifndef __RPCNDR_H__/d;/^#endif/d}' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"

echo "$wanted" >"$prefix/stamp"
[ -n "${K27_KEEP_WORK:-}" ] || rm -rf "$work"
