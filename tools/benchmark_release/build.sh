#!/bin/sh
# Builds Google Benchmark as a release library (NDEBUG, -O3) from Debian's own source package,
# once, into a cache folder shared by every checkout on the machine:
#
#     build.sh <cache-folder>
#
# Debian's libbenchmark is built without NDEBUG (its output opens with "Library was built as
# DEBUG"), which makes the library's own bookkeeping slower and the figures harder to compare.
# The source is the package Debian ships (same version, same patches), fetched from Debian's
# archive. The .dsc is pinned by its SHA-256 and dpkg-source checks the tarballs against it.
# On success the library is installed under <cache-folder>/<version>/install and that path is
# the last line printed. A second run finds the stamp and does nothing.
set -eu

version=1.7.1-1
upstream=1.7.1
dsc=benchmark_${version}.dsc
dsc_sha256=14113b4e003a69ed226525bdcb283c57082497dd1d581af72d84f50f1c1e59d5
files="benchmark_${upstream}.orig.tar.gz benchmark_${version}.debian.tar.xz"
archive=${MELUDORA_DEBIAN_MIRROR:-http://deb.debian.org/debian}/pool/main/b/benchmark

[ $# -eq 1 ] || { echo "usage: $0 <cache-folder>" >&2; exit 2; }
root=$1/$version
prefix=$root/install
stamp=$prefix/.complete

mkdir -p "$root"
# Several checkouts may configure at once: one builds, the others wait for it.
exec 9>"$root/.lock"
flock 9

if [ ! -f "$stamp" ]; then
    work=$root/work
    rm -rf "$work" "$prefix"
    mkdir -p "$work/download"
    cd "$work/download"
    for file in $dsc $files; do
        curl -fsSL --retry 3 -o "$file" "$archive/$file" || { echo "cannot fetch $archive/$file" >&2; exit 1; }
    done
    echo "$dsc_sha256  $dsc" | sha256sum -c --quiet - || { echo "$dsc: unexpected SHA-256" >&2; exit 1; }
    # Checks every tarball against the .dsc's checksums and applies Debian's patches.
    # (gpgv cannot check the maintainer's signature without debian-keyring; the pin stands in for it.)
    dpkg-source --no-copy -x "$dsc" "$work/source" >"$work/unpack.log" 2>&1 || { cat "$work/unpack.log" >&2; exit 1; }
    cmake -S "$work/source" -B "$work/build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
        -DGIT_VERSION="$upstream" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
        -DBENCHMARK_ENABLE_LTO=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF >/dev/null
    nice cmake --build "$work/build" -j2 >/dev/null
    cmake --install "$work/build" >/dev/null
    rm -rf "$work"
    touch "$stamp"
fi
echo "$prefix"
