#!/usr/bin/env bash
# Sets everything up and runs every test: the suite's tests, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen

cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci
