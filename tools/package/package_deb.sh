#!/bin/sh
# Builds the Debian package from a linked Linux meludora:
#   package_deb.sh <python> <marker-section> <meludora> <icons-dir> <version> <work-dir> <out.deb>
#                  <source-date-epoch-file> <service-url> <run-time-library>
# The program is stripped and copied with its installer-type marker set to "DEB"; the package holds
# it as /usr/bin/meludora with its desktop entry, AppStream record, icons, manual page, copyright
# and changelog. Depends is what dpkg-shlibdeps finds the program linked against, plus the library
# it opens at run time (<run-time-library>, a soname) and the programs the web sandbox runs.
#
# Two runs over the same inputs give the same bytes, wherever they run: every timestamp is the
# last commit's (the file named by <source-date-epoch-file>), modes are set explicitly, gzip keeps
# no name or time, and dpkg-deb writes the members in sorted order.
set -eu
[ $# -eq 10 ] || {
  echo "usage: $0 <python> <marker-section> <meludora> <icons-dir> <version> <work-dir> <out.deb>" \
       "<source-date-epoch-file> <service-url> <run-time-library>" >&2
  exit 2
}
python=$1 section=$2 exe=$3 icons=$4 version=$5 work=$6 out=$7 epoch_file=$8 service_url=$9
shift 9
runtime_library=$1
here=$(cd "$(dirname "$0")" && pwd)
maintainer="MELUDORA <suporte@meludora.com.br>"
epoch=$(cat "$epoch_file")
case $epoch in ''|*[!0-9]*) echo "$epoch_file holds no time: '$epoch'" >&2; exit 1 ;; esac
export SOURCE_DATE_EPOCH="$epoch" LC_ALL=C TZ=UTC
umask 022

rm -rf "$work"
root=$work/root
doc=$root/usr/share/doc/meludora
mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/applications" "$root/usr/share/metainfo" \
         "$root/usr/share/man/man1" "$root/usr/share/lintian/overrides" "$doc" "$(dirname "$out")"

# The program, stripped as Debian's packaging helpers strip it (the build id stays).
strip --strip-unneeded --remove-section=.comment --remove-section=.note -o "$work/meludora.stripped" "$exe"
"$python" "$here/set_marker.py" --section "$section" "$work/meludora.stripped" "$root/usr/bin/meludora" DEB
cp "$root/usr/bin/meludora" "$work/meludora"

fill() {  # fill <template> <output>: the template with this package's values
  sed -e "s/@VERSION@/$version/g" -e "s|@SERVICE_URL@|$service_url|g" -e "s/@MAINTAINER@/$maintainer/g" \
      -e "s/@DATE@/$(date -u -d "@$epoch" +%Y-%m-%d)/g" -e "s/@CHANGELOG_DATE@/$(date -u -d "@$epoch" -R)/g" \
      -e "s/@INSTALLED_SIZE@/${installed_size:-}/g" -e "s/@DEPENDS@/${depends:-}/g" "$1" > "$2"
}

cp "$here/com.meludora.app.desktop" "$root/usr/share/applications/com.meludora.app.desktop"
fill "$here/com.meludora.app.metainfo.xml.in" "$root/usr/share/metainfo/com.meludora.app.metainfo.xml"
for entry in 32x32:32x32.png 128x128:128x128.png 256x256:128x128@2x.png; do
  size=${entry%%:*} file=${entry#*:}
  mkdir -p "$root/usr/share/icons/hicolor/$size/apps"
  cp "$icons/$file" "$root/usr/share/icons/hicolor/$size/apps/meludora.png"
done
fill "$here/meludora.1.in" "$work/meludora.1"
gzip -n -9 -c "$work/meludora.1" > "$root/usr/share/man/man1/meludora.1.gz"
fill "$here/copyright.in" "$doc/copyright"
# A package built from its own sources (no Debian revision) keeps its changelog as changelog.gz.
fill "$here/changelog.in" "$work/changelog"
gzip -n -9 -c "$work/changelog" > "$doc/changelog.gz"
cp "$here/lintian-overrides" "$root/usr/share/lintian/overrides/meludora"

# Depends: the shared libraries the program is linked against, with the least versions their
# symbols need; the library opened at run time, with the least version its package declares for
# its soname; bubblewrap, which the program runs itself, and the D-Bus proxy of the engine's sandbox.
mkdir -p "$work/shlibs/debian"
printf 'Source: meludora\n\nPackage: meludora\nArchitecture: amd64\n' > "$work/shlibs/debian/control"
linked=$(cd "$work/shlibs" && dpkg-shlibdeps -O -e"$root/usr/bin/meludora" 2>"$work/shlibs/warnings") || {
  cat "$work/shlibs/warnings" >&2; exit 1; }
linked=${linked#shlibs:Depends=}
library_file=$(dpkg-query -S "*/$runtime_library" | head -n 1) || {
  echo "no installed package holds $runtime_library" >&2; exit 1; }
library_package=${library_file%%:*}
library_name=${runtime_library%.so.*} library_major=${runtime_library##*.so.}
loaded=$(dpkg-query --control-show "$library_package" shlibs |
         awk -v name="$library_name" -v major="$library_major" \
             '$1 == name && $2 == major { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }')
[ -n "$loaded" ] || { echo "$library_package declares no shlibs entry for $runtime_library" >&2; exit 1; }
depends="$linked, $loaded, bubblewrap, xdg-dbus-proxy"

# Every file's checksum; the size as dpkg counts it (KiB per file, rounded up, one per directory).
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\n' | sort | xargs -d '\n' md5sum) \
  > "$root/DEBIAN/md5sums"
installed_size=$(cd "$root" && find . -path ./DEBIAN -prune -o -mindepth 1 \( -type f -printf '%s\n' -o -printf '0\n' \) |
                 awk '{ total += ($1 == 0) ? 1 : int(($1 + 1023) / 1024) } END { print total }')
fill "$here/deb-control.in" "$root/DEBIAN/control"

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/meludora"
find "$root" -exec touch -h -d "@$epoch" {} +
dpkg-deb --root-owner-group -Zxz --build "$root" "$out.tmp" >/dev/null
mv "$out.tmp" "$out"
