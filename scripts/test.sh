#!/usr/bin/env bash
# Sets everything up and runs every test, fastest answer first: the ordinary
# build and its tests, the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of each fuzz target, then the Windows
# builds where their toolchain is present (scripts/windows-toolchain.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/kronodex-runtime-$(id -u)}"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-15}"

echo "== Testes da compilação normal"
cmake --preset ci > /dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci

echo "== Testes com AddressSanitizer e UndefinedBehaviorSanitizer"
cmake --preset sanitize > /dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize

echo "== Fuzzing, ${fuzz_seconds}s por alvo"
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzz_all
for target in wire records settings filter; do
  corpus="build/fuzz/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz_$target: ${fuzz_seconds}s"
  if ! build/fuzz/bin/fuzz_$target -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
      "$corpus" "fuzz/corpus/$target" > "build/fuzz/$target.log" 2>&1; then
    tail -n 60 "build/fuzz/$target.log"
    exit 1
  fi
  grep -E '^#[0-9]+.*DONE' "build/fuzz/$target.log" || tail -n 1 "build/fuzz/$target.log"
done

echo "== Windows"
bash scripts/windows-test.sh
