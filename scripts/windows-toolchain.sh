#!/usr/bin/env bash
# Sets up everything the Windows builds need, from Debian's packages and
# sources: MinGW-w64, Wine, and Qt and GoogleTest cross-built for Windows.
# The cross-built parts go to a cache outside any checkout (by default
# /var/cache/kronodex-windows, or $KRONODEX_WINDOWS_CACHE), keyed by version and
# architecture, and are reused: building Qt takes about 40 minutes per
# architecture, once per machine.
#
#   bash scripts/windows-toolchain.sh            # x86_64, then i686
#   bash scripts/windows-toolchain.sh x86_64     # one architecture
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cache="${KRONODEX_WINDOWS_CACHE:-/var/cache/kronodex-windows}"
qt_version=6.4.2
# The 64-bit Qt first: the tests run on it.
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(x86_64 i686)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

bash "$repo/scripts/setup.sh" \
  cmake ninja-build dpkg-dev perl \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64 \
  wine wine64 fonts-wine \
  qt6-base-dev qt6-base-dev-tools \
  googletest \
  zip xvfb xauth xdotool imagemagick

$sudo mkdir -p "$cache"
$sudo chown "$(id -u):$(id -g)" "$cache"

# Qt's source exactly as Debian ships it (its patches applied).
qt_source="$cache/src/qt6-base-$qt_version"
fetch_qt_source() {
  [ -f "$qt_source/.complete" ] && return
  if ! apt-get source --print-uris qt6-base > /dev/null 2>&1; then
    echo "Ativando as fontes (deb-src) do Debian"
    $sudo tee /etc/apt/sources.list.d/kronodex-deb-src.sources > /dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    $sudo apt-get update -qq
  fi
  rm -rf "$cache/src"
  mkdir -p "$cache/src"
  (cd "$cache/src" && apt-get source -qq qt6-base)
  mv "$cache/src"/qt6-base-"$qt_version"+dfsg "$qt_source"
  touch "$qt_source/.complete"
}

build_qt() {
  local arch="$1"
  local prefix="$cache/qt-$qt_version-$arch"
  [ -f "$prefix/.complete" ] && { echo "Qt $qt_version $arch: já no cache ($prefix)"; return; }
  fetch_qt_source
  local build="$cache/build/qt-$arch"
  rm -rf "$build" "$prefix"
  mkdir -p "$build"
  echo "Qt $qt_version $arch: configurando ($build/configure.log)"
  # Widgets programs only: no ICU (Windows builds of Qt go without it), no
  # D-Bus, OpenGL, SQL or networking. The dfsg source has no Wintab, hence no
  # tablet events; Direct2D stays on, as the windows platform plugin expects
  # the DirectWrite font database that comes with it.
  (cd "$build" && "$qt_source/configure" \
      -prefix "$prefix" -release -shared \
      -xplatform win32-g++ -qt-host-path /usr \
      -no-icu -no-dbus -no-opengl -no-feature-vulkan -no-feature-tabletevent \
      -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent \
      -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype \
      -nomake examples -nomake tests \
      -- -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/mingw-w64-$arch.cmake" \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      > configure.log 2>&1) || { tail -n 40 "$build/configure.log"; exit 1; }
  echo "Qt $qt_version $arch: compilando ($build/build.log)"
  (cd "$build" && nice -n 10 cmake --build . --parallel "$(nproc)" > build.log 2>&1) \
      || { tail -n 40 "$build/build.log"; exit 1; }
  (cd "$build" && cmake --install . > install.log 2>&1) || { tail -n 40 "$build/install.log"; exit 1; }
  touch "$prefix/.complete"
  rm -rf "$build"
  echo "Qt $qt_version $arch: instalado em $prefix"
}

build_googletest() {
  local arch="$1"
  local prefix="$cache/googletest-$arch"
  [ -f "$prefix/.complete" ] && { echo "GoogleTest $arch: já no cache ($prefix)"; return; }
  local build="$cache/build/googletest-$arch"
  rm -rf "$build" "$prefix"
  cmake -S /usr/src/googletest -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/mingw-w64-$arch.cmake" \
      -DCMAKE_INSTALL_PREFIX="$prefix" > /dev/null
  cmake --build "$build" --parallel "$(nproc)" > /dev/null
  cmake --install "$build" > /dev/null
  touch "$prefix/.complete"
  rm -rf "$build"
  echo "GoogleTest $arch: instalado em $prefix"
}

for arch in "${archs[@]}"; do
  case "$arch" in
    x86_64|i686) ;;
    *) echo "Arquitetura desconhecida: $arch (use x86_64 ou i686)" >&2; exit 2 ;;
  esac
  build_googletest "$arch"
  build_qt "$arch"
done
echo "Cadeia de ferramentas para Windows pronta em $cache"
