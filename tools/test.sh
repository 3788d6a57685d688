#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   tools/test.sh          debug build with assertions (preset dev)
#   tools/test.sh asan     AddressSanitizer + UndefinedBehaviorSanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
case "$preset" in dev|asan) ;; *) echo "usage: tools/test.sh [dev|asan]" >&2; exit 2 ;; esac
./tools/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
