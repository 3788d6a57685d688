#!/usr/bin/env bash
# Builds the release preset and runs every benchmark; JSON results go to build/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
cmake --build --preset release --target bench
