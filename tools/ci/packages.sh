#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Sourced by ./run and ./test.
MELUDORA_PACKAGES=(
  cmake ninja-build g++ pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libbrotli-dev brotli
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libayatana-appindicator3-1 libglib2.0-bin dbus-daemon
  mingw-w64 g++-mingw-w64-x86-64-posix wine wine64
  xvfb xauth x11-utils x11-apps xdotool imagemagick dbus-x11 xfonts-base at-spi2-core
  bubblewrap xdg-dbus-proxy xsettingsd
  msitools wixl osslsigncode openssl python3 python3-pefile dpkg-dev curl nodejs binutils-mingw-w64-x86-64
  lintian desktop-file-utils appstream devscripts
  clang libclang-rt-14-dev
  chromium
)

meludora_install_packages() {
  local missing=()
  for p in "${MELUDORA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# Commands the build and the tests run, each with the Debian package that provides it. A command
# missing here is an installation error: the tests that need it would otherwise not be registered
# or would fail for a reason that has nothing to do with the code.
MELUDORA_TOOLS=(
  cmake:cmake ninja:ninja-build g++:g++ pkg-config:pkg-config /usr/bin/python3:python3 node:nodejs
  x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64
  /usr/lib/wine/wine64:wine64 /usr/lib/wine/wineserver:wine64 wineboot:wine
  Xvfb:xvfb xdpyinfo:x11-utils xprop:x11-utils xwininfo:x11-utils xdotool:xdotool
  import:imagemagick convert:imagemagick dbus-run-session:dbus-x11
  bwrap:bubblewrap xdg-dbus-proxy:xdg-dbus-proxy xsettingsd:xsettingsd
  msiinfo:msitools msiextract:msitools msibuild:msitools wixl:wixl dpkg-deb:dpkg flock:util-linux
  osslsigncode:osslsigncode openssl:openssl git:git
  dpkg-source:dpkg-dev dpkg-shlibdeps:dpkg-dev curl:curl
  lintian:lintian desktop-file-validate:desktop-file-utils appstreamcli:appstream hardening-check:devscripts
  clang:clang clang++:clang
  chromium:chromium
)

meludora_check_tools() {
  local missing=() entry tool
  for entry in "${MELUDORA_TOOLS[@]}"; do
    tool="${entry%%:*}"
    if [[ "$tool" == /* ]]; then [ -x "$tool" ] && continue; else command -v "$tool" >/dev/null && continue; fi
    missing+=("$tool (Debian package ${entry#*:})")
  done
  /usr/bin/python3 -c "import pefile" 2>/dev/null || missing+=("python3 module pefile (Debian package python3-pefile)")
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installation error: missing" >&2
  printf '  %s\n' "${missing[@]}" >&2
  return 1
}
