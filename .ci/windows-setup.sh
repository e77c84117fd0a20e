#!/usr/bin/env bash
# What CI gives a machine for the Windows phases, from the team's shared
# folder beside the repository (../shared): 32-bit Windows programs made to
# run, and the Windows toolchain's cache imported. Run by
# scripts/windows-test.sh once per run, before either Windows phase.
set -euo pipefail
cd "$(dirname "$0")/.."
shared="$(cd .. && pwd)/shared"

source scripts/test-steps.sh

if [ -f "$shared/win32-emulation/setup.sh" ]; then
  phase "32-bit Windows programs ($shared/win32-emulation)" sh "$shared/win32-emulation/setup.sh"
fi
if [ -d "$shared/windows-cache" ]; then
  phase "Windows toolchain from $shared/windows-cache" \
    bash scripts/windows-toolchain.sh --import "$shared/windows-cache"
fi
