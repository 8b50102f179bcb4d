#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Sourced by ./run and ./test.
MELUDORA_PACKAGES=(
  cmake ninja-build g++ pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libbrotli-dev brotli
  libgtk-3-dev libwebkit2gtk-4.1-dev
  mingw-w64 g++-mingw-w64-x86-64-posix wine wine64
  xvfb xauth x11-utils x11-apps xdotool imagemagick dbus-x11 xfonts-base at-spi2-core
  msitools wixl python3 python3-pefile dpkg-dev nodejs binutils-mingw-w64-x86-64
  clang libclang-rt-14-dev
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
