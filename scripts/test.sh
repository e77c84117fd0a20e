#!/usr/bin/env bash
# Sets everything up and runs every test, fastest answer first: the ordinary
# build and its tests, the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of each fuzz target, then the Windows
# builds where their toolchain is present (scripts/windows-toolchain.sh).
# Each phase says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-15}"
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  # Qt wants one; ours goes when the tests end.
  XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kronodex-runtime-XXXXXX")"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

source scripts/test-steps.sh


fuzz() {
  cmake --preset fuzz > /dev/null
  cmake --build --preset fuzz -j "$jobs" --target fuzz_all
  for target in wire records settings filter; do
    local corpus="build/fuzz/corpus/$target"
    mkdir -p "$corpus"
    echo "fuzz_$target: ${fuzz_seconds}s"
    if ! build/fuzz/bin/fuzz_$target -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
        "$corpus" "fuzz/corpus/$target" > "build/fuzz/$target.log" 2>&1; then
      tail -n 60 "build/fuzz/$target.log"
      return 1
    fi
    grep -E '^#[0-9]+.*DONE' "build/fuzz/$target.log" || tail -n 1 "build/fuzz/$target.log"
  done
}

phase "Pacotes do Debian" bash scripts/setup.sh
phase "Testes da compilação normal" build_and_test ci
phase "Testes com AddressSanitizer e UndefinedBehaviorSanitizer" build_and_test sanitize
phase "Fuzzing, ${fuzz_seconds}s por alvo" fuzz
phase "Windows" bash scripts/windows-test.sh
