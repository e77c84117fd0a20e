#!/usr/bin/env bash
# Makes the Windows packages of the suite from its Windows build:
#   dist/Kronodex-windows-x86.zip            the three programs and everything they
#                                            need but the clock maker's Kronodex.dll
#   dist/Kronodex-windows-x86-simulador.zip  SimKronodex.exe, our clock emulator, and
#                                            our Kronodex.dll, to try the suite on one
#                                            PC without a clock
# (x64 likewise). Needs the Windows toolchain (scripts/windows-toolchain.sh).
#
#   bash scripts/windows-package.sh [x86|x64]      (x86 by default; i686 and x86_64 mean the same)
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
source scripts/windows-common.sh
cache="$windows_cache"
target="$(short_arch "${1:-x86}")" || { echo "uso: $0 [x86|x64]" >&2; exit 2; }
arch="$(gnu_arch "$target")"
case "$target" in
  x86) runtime=libgcc_s_dw2-1.dll bits=32 ;;
  x64) runtime=libgcc_s_seh-1.dll bits=64 ;;
esac
qt="$cache/qt-$windows_qt_version-$arch"
[ -f "$qt/.complete" ] || { echo "Falta o Qt para Windows $(arch_title "$target") ($qt). Rode: bash scripts/windows-toolchain.sh $target" >&2; exit 1; }
command -v zip > /dev/null || { echo "Falta o zip (apt-get install zip)" >&2; exit 1; }

# A build of its own, without the tests: a user's Qt has no Test module.
build="build/package-$target"
cmake --preset "windows-$target" -B "$build" -DKRONODEX_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target EnvKronodex RecKronodex ConKronodex Kronodex SimKronodex

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
name="Kronodex-windows-$target"
suite="$stage/$name"
mkdir -p "$suite/platforms" "$suite/styles"
cp "$build/bin/EnvKronodex.exe" "$build/bin/RecKronodex.exe" "$build/bin/ConKronodex.exe" "$suite/"
cp "$qt/plugins/platforms/qwindows.dll" "$suite/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$suite/styles/"

# Every DLL the programs and plugins import, found where the build found it;
# the ones not found there are Windows' own, and the clock library is the maker's.
search=("$qt/bin" "/usr/lib/gcc/$arch-w64-mingw32/12-posix" "/usr/$arch-w64-mingw32/lib")
objdump="$arch-w64-mingw32-objdump"
pending=("$suite"/*.exe "$suite"/platforms/*.dll "$suite"/styles/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file="${pending[0]}"
  pending=("${pending[@]:1}")
  for dll in $("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ "${dll,,}" = kronodex.dll ] && continue
    [ -e "$suite/$dll" ] && continue
    for folder in "${search[@]}"; do
      if [ -f "$folder/$dll" ]; then
        cp "$folder/$dll" "$suite/"
        pending+=("$suite/$dll")
        break
      fi
    done
  done
done
[ -f "$suite/$runtime" ] || { echo "O runtime do MinGW ($runtime) não foi encontrado" >&2; exit 1; }
find "$suite" -name '*.exe' -o -name '*.dll' | xargs "$arch-w64-mingw32-strip" --strip-unneeded

# The texts for Windows users (packaging/), in Windows-1252 with CR LF, as
# Notepad expects.
windows_text() { # FILE: its text for this package
  sed -e "s/@BITS@/$bits/g" -e "s/@NAME@/$name/g" -e "s/@SUITE@/$name.zip/g" "$1" | iconv -f UTF-8 -t WINDOWS-1252 | sed 's/$/\r/'
}
windows_text packaging/LEIA-ME.txt > "$suite/LEIA-ME.txt"

demo="$stage/$name-simulador"
mkdir -p "$demo"
cp "$build/bin/Kronodex.dll" "$build/bin/SimKronodex.exe" "$demo/"
"$arch-w64-mingw32-strip" --strip-unneeded "$demo/Kronodex.dll" "$demo/SimKronodex.exe"
windows_text packaging/LEIA-ME-simulador.txt > "$demo/LEIA-ME.txt"
# The sample exports, from the emulator's own table (a Linux build of it).
[ -x build/ci/bin/SimKronodex ] || { cmake --preset ci > /dev/null; cmake --build --preset ci -j "$(nproc)" --target SimKronodex; }
build/ci/bin/SimKronodex seed --data "$stage/relogio" --exports "$demo" > /dev/null

mkdir -p dist
rm -f "dist/$name.zip" "dist/$name-simulador.zip"
(cd "$stage" && zip -qr9 "$repo/dist/$name.zip" "$name" && zip -qr9 "$repo/dist/$name-simulador.zip" "$name-simulador")
echo "dist/$name.zip: $(du -k "dist/$name.zip" | cut -f1) KiB ($(du -sk "$suite" | cut -f1) KiB descompactado)"
echo "dist/$name-simulador.zip: $(du -k "dist/$name-simulador.zip" | cut -f1) KiB"
