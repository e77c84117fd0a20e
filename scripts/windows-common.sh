# What the Windows scripts share (sourced): the toolchain's facts
# (cmake/windows-toolchain.env, which CMake reads too), the Debian packages the
# Windows builds and their runs need, and the architectures by the names the
# documentation uses, x86 (32 bits) and x64 (64 bits); their GNU names mean the same.
# shellcheck shell=bash

# shellcheck source=cmake/windows-toolchain.env
source "$(dirname "${BASH_SOURCE[0]}")/../cmake/windows-toolchain.env"
windows_cache="${KRONODEX_WINDOWS_CACHE:-$windows_cache_default}"

# shellcheck disable=SC2034 # read by the scripts that source this file
windows_packages=(
  cmake ninja-build dpkg-dev perl
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
  wine wine64 fonts-wine
  qt6-base-dev qt6-base-dev-tools
  googletest
  unzip xvfb xauth xdotool imagemagick
)

# The GNU name (the toolchain's, the cache's) of an architecture, or a refusal.
gnu_arch() {
  case "$1" in
    x86 | "$windows_arch_x86") echo "$windows_arch_x86" ;;
    x64 | "$windows_arch_x64") echo "$windows_arch_x64" ;;
    *) echo "Arquitetura desconhecida: $1 (use x86 ou x64)" >&2; return 2 ;;
  esac
}

# The documentation's name: the presets' (windows-x86, windows-x64) and the packages'.
short_arch() {
  local gnu
  gnu="$(gnu_arch "$1")" || return 2
  case "$gnu" in "$windows_arch_x86") echo x86 ;; "$windows_arch_x64") echo x64 ;; esac
}

# As messages name it.
arch_title() {
  local gnu
  gnu="$(gnu_arch "$1")" || return 2
  case "$gnu" in "$windows_arch_x86") echo "x86 (32 bits)" ;; "$windows_arch_x64") echo "x64 (64 bits)" ;; esac
}

# The cache's parts for an architecture, as the cache and its archives name them.
windows_parts() { echo "googletest-$(gnu_arch "$1") qt-$windows_qt_version-$(gnu_arch "$1")"; }

# Why an architecture's toolchain is not in the cache, or nothing when it is.
windows_cache_missing() {
  local part
  for part in $(windows_parts "$1"); do
    [ -f "$windows_cache/$part/.complete" ] || { echo "falta $windows_cache/$part"; return; }
  done
}
