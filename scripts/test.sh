#!/usr/bin/env bash
# Sets everything up and runs every test: first the layout of the C++ sources
# and the shell scripts, then, side by side, clang-tidy over the production
# code, the ordinary build and its tests, the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of each fuzz target, and the Windows
# builds where their toolchain is present (scripts/windows-toolchain.sh). Each
# phase says how long it took; the end, a table of them and the slowest tests.
# KRONODEX_PHASES: how many phases at once; KRONODEX_JOBS: how many compilers
# and tests each runs at once (the processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds="${FUZZ_SECONDS:-15}"
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  # Qt wants one; ours goes when the tests end.
  XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kronodex-runtime-XXXXXX")"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

source scripts/test-steps.sh

# The C++ sources as clang-format lays them out (.clang-format), and the shell
# scripts free of shellcheck's warnings.
layout() {
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror --ferror-limit=1
  git ls-files -z '*.sh' .ci/run | xargs -0 shellcheck -S warning -x
  echo "clang-format e shellcheck: ok"
}

phase "Pacotes do Debian" bash scripts/setup.sh
phase "Formato do código e shellcheck" layout

# The phases share nothing (each its own build folder, log and, under Wine,
# prefix), so they run side by side, the longest first.
queue_phase windows-x86 "Windows x86 (32 bits)" bash scripts/windows-test.sh x86
queue_phase sanitize "Testes com AddressSanitizer e UndefinedBehaviorSanitizer" build_and_test sanitize
queue_phase windows-x64 "Windows x64 (64 bits)" bash scripts/windows-test.sh x64
queue_phase ci "Testes da compilação normal" build_and_test ci
queue_phase tidy "clang-tidy no código de produção" build tidy
queue_phase fuzz "Fuzzing, ${fuzz_seconds}s por alvo" build_and_test fuzz "-DKRONODEX_FUZZ_SECONDS=$fuzz_seconds"
export KRONODEX_RUN="$$-$EPOCHSECONDS" # what the Windows phases set up once for both
run_phases
