#!/usr/bin/env bash
# Sets up everything the Windows builds need, from Debian's packages and
# sources: MinGW-w64, Wine, and Qt and GoogleTest cross-built for Windows.
# The cross-built parts go to a cache outside any checkout (by default
# /var/cache/kronodex-windows, or $KRONODEX_WINDOWS_CACHE), keyed by version and
# architecture, and are reused: building Qt takes about 40 minutes per
# architecture, once per machine; a team builds it once and shares the cache
# as archives (--export, --import).
#
#   bash scripts/windows-toolchain.sh                  # x64, then x86
#   bash scripts/windows-toolchain.sh x86              # one architecture (x86 or i686, x64 or x86_64)
#   bash scripts/windows-toolchain.sh --export DIR     # the cache's parts as archives, with SHA256SUMS
#   bash scripts/windows-toolchain.sh --import DIR [x86|x64]...
#                                                      # those archives into the cache (sums checked
#                                                      # first), then whatever is still missing as above
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
source "$repo/scripts/windows-common.sh"
cache="$windows_cache"
qt_version="$windows_qt_version"

mode=build
archive_dir=""
case "${1:-}" in
  --export | --import)
    mode="${1#--}"
    [ -n "${2:-}" ] || { echo "uso: $0 $1 PASTA" >&2; exit 2; }
    archive_dir="$2"
    shift 2
    ;;
esac
# The 64-bit Qt first: the tests run on it.
[ $# -gt 0 ] || set -- x64 x86
archs=()
for name in "$@"; do
  archs+=("$(gnu_arch "$name")") || exit 2
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ "$mode" = export ]; then
  mkdir -p "$archive_dir"
  archive_dir="$(cd "$archive_dir" && pwd)"
  exported=()
  for arch in "${archs[@]}"; do
    for part in $(windows_parts "$arch"); do
      if [ ! -f "$cache/$part/.complete" ]; then
        echo "$part: incompleto em $cache; não foi exportado" >&2
        continue
      fi
      echo "$part: exportando"
      tar -C "$cache" -cJf "$archive_dir/$part.tar.xz.tmp" "$part"
      mv "$archive_dir/$part.tar.xz.tmp" "$archive_dir/$part.tar.xz"
      exported+=("$part.tar.xz")
    done
  done
  [ ${#exported[@]} -gt 0 ] || { echo "Nada para exportar de $cache" >&2; exit 1; }
  (cd "$archive_dir" && sha256sum "${exported[@]}" > SHA256SUMS)
  echo "Cache exportado em $archive_dir (${exported[*]}, SHA256SUMS)"
  exit 0
fi

bash "$repo/scripts/setup.sh" "${windows_packages[@]}"

$sudo mkdir -p "$cache"
$sudo chown "$(id -u):$(id -g)" "$cache"

# The archives of DIR into the cache: each checked against SHA256SUMS, unpacked
# beside the cache's part, and put in its place (complete) only once whole.
import_part() {
  local part="$1" archive="$archive_dir/$1.tar.xz"
  [ -f "$cache/$part/.complete" ] && { echo "$part: já no cache"; return; }
  [ -f "$archive" ] || { echo "$part: não está em $archive_dir; será compilado"; return; }
  local expected
  expected=$(awk -v name="$part.tar.xz" '$2 == name || $2 == "*" name { print $1 }' "$archive_dir/SHA256SUMS")
  [ -n "$expected" ] || { echo "$part: não consta em $archive_dir/SHA256SUMS" >&2; exit 1; }
  [ "$(sha256sum < "$archive" | cut -d' ' -f1)" = "$expected" ] ||
    { echo "$part: a soma SHA-256 de $archive não confere" >&2; exit 1; }
  local unpacked="$cache/.import-$part"
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  tar -C "$unpacked" -xJf "$archive"
  [ -d "$unpacked/$part" ] || { echo "$part: $archive não contém a pasta $part" >&2; exit 1; }
  rm -f "$unpacked/$part/.complete"
  rm -rf "${cache:?}/$part"
  mv "$unpacked/$part" "$cache/$part"
  rm -rf "$unpacked"
  touch "$cache/$part/.complete"
  echo "$part: importado de $archive_dir"
}

if [ "$mode" = import ]; then
  [ -f "$archive_dir/SHA256SUMS" ] || { echo "Falta $archive_dir/SHA256SUMS" >&2; exit 1; }
  for arch in "${archs[@]}"; do
    for part in $(windows_parts "$arch"); do import_part "$part"; done
  done
fi

# apt-get source needs a deb-src entry. It is made from the machine's own deb
# entry that qt6-base comes from (its mirror or proxy, suite, component and
# key), for that one suite and component.
enable_qt_source() {
  apt-get source --print-uris qt6-base > /dev/null 2>&1 && return
  local origin uri suite component key=""
  # "*** 6.4.2+dfsg-10 500", then "500 <mirror URI of Debian's archive> bookworm/main amd64 Packages"
  origin=$(apt-cache policy qt6-base-dev | awk -v v="$qt_version" '
    { line = $0; sub(/^ \*\*\*/, "    ", line); split(line, f, " ") }
    f[1] ~ "^" v { found = 1; next }
    found && f[2] ~ /:\/\// { print f[2], f[3]; exit }
    found && f[1] !~ /^[0-9]+$/ { found = 0 }')
  [ -n "$origin" ] || { echo "Não foi possível descobrir de onde vem o qt6-base $qt_version nas fontes do apt desta máquina" >&2; exit 1; }
  uri="${origin%% *}"
  suite="${origin#* }"
  component="${suite#*/}"
  suite="${suite%%/*}"
  # The key of the deb entry with that address, in either format of apt's sources.
  key=$(awk -v uri="$uri" 'BEGIN { RS = ""; FS = "\n" }
    { has = 0; k = ""; for (i = 1; i <= NF; i++) {
        if ($i ~ /^URIs:/ && index($i " ", " " uri " ") + index($i " ", " " uri "/ ") > 0) has = 1
        if ($i ~ /^Signed-By:/) { k = $i; sub(/^Signed-By:[ \t]*/, "", k) } }
      if (has && k != "") { print k; exit } }' /etc/apt/sources.list.d/*.sources 2> /dev/null || true)
  if [ -z "$key" ]; then
    key=$(grep -hs "^deb .*$uri" /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
      sed -n 's/.*signed-by=\([^] ]*\).*/\1/p' | head -n 1 || true)
  fi
  echo "Ativando as fontes (deb-src) de $uri $suite $component, do mesmo endereço que o apt já usa"
  {
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: $suite"
    echo "Components: $component"
    [ -z "$key" ] || echo "Signed-By: $key"
  } | $sudo tee /etc/apt/sources.list.d/kronodex-deb-src.sources > /dev/null
  $sudo apt-get update -qq
}

# Qt's source exactly as Debian ships it (its patches applied).
qt_source="$cache/src/qt6-base-$qt_version"
fetch_qt_source() {
  [ -f "$qt_source/.complete" ] && return
  enable_qt_source
  rm -rf "$cache/src"
  mkdir -p "$cache/src"
  (cd "$cache/src" && apt-get source -qq qt6-base)
  mv "$cache/src/qt6-base-$qt_version+dfsg" "$qt_source"
  touch "$qt_source/.complete"
}

build_qt() {
  local arch="$1"
  local prefix="$cache/qt-$qt_version-$arch"
  [ -f "$prefix/.complete" ] && { echo "Qt $qt_version $(arch_title "$arch"): já no cache ($prefix)"; return; }
  fetch_qt_source
  local build="$cache/build/qt-$arch"
  rm -rf "$build" "$prefix"
  mkdir -p "$build"
  echo "Qt $qt_version $(arch_title "$arch"): configurando ($build/configure.log)"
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
  echo "Qt $qt_version $(arch_title "$arch"): compilando ($build/build.log)"
  (cd "$build" && nice -n 10 cmake --build . --parallel "$(nproc)" > build.log 2>&1) \
      || { tail -n 40 "$build/build.log"; exit 1; }
  (cd "$build" && cmake --install . > install.log 2>&1) || { tail -n 40 "$build/install.log"; exit 1; }
  touch "$prefix/.complete"
  rm -rf "$build"
  echo "Qt $qt_version $(arch_title "$arch"): instalado em $prefix"
}

build_googletest() {
  local arch="$1"
  local prefix="$cache/googletest-$arch"
  [ -f "$prefix/.complete" ] && { echo "GoogleTest $(arch_title "$arch"): já no cache ($prefix)"; return; }
  local build="$cache/build/googletest-$arch"
  rm -rf "$build" "$prefix"
  cmake -S /usr/src/googletest -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/mingw-w64-$arch.cmake" \
      -DCMAKE_INSTALL_PREFIX="$prefix" > /dev/null
  cmake --build "$build" --parallel "$(nproc)" > /dev/null
  cmake --install "$build" > /dev/null
  touch "$prefix/.complete"
  rm -rf "$build"
  echo "GoogleTest $(arch_title "$arch"): instalado em $prefix"
}

for arch in "${archs[@]}"; do
  build_googletest "$arch"
  build_qt "$arch"
done
echo "Cadeia de ferramentas para Windows pronta em $cache"
