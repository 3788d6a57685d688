#!/usr/bin/env bash
# Installs what is missing, builds the game (release) and plays it. Without a
# display it plays itself headless; a display that does not answer (a stale
# DISPLAY) makes the game say so and stop. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target evolve
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/release/app/evolve "$@"
fi
echo "No display found: playing headless with autoplay"
exec ./build/release/app/evolve --headless --autoplay --runs 3 "$@"
