#!/usr/bin/env bash
# The browser build.
#   tools/web.sh build         install what is missing, build the wasm libraries (once) and the
#                              page into build/web/ (index.html, evolve.js, .wasm, .data)
#   tools/web.sh serve [PORT]  serve build/web/ on every interface (default port 8080), for a
#                              phone on the same network: http://<this machine's address>:PORT/
#   tools/web.sh test          build, then run the browser tests in headless Chromium
#   tools/web.sh bench [N]     build, and the native release runner, then time the deterministic
#                              autoplay run's frames in both, N times each (default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=${EVOLVE_JOBS:-4}

need_node() {
    if ! command -v npm >/dev/null 2>&1; then
        echo "Installing Node.js and npm"
        local sudo=()
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends nodejs npm
    fi
}

# playwright-core never downloads a browser: the tests use Debian's Chromium.
need_playwright() {
    need_node
    (cd tests/web && { [ -d node_modules/playwright-core ] || npm install --no-audit --no-fund --silent; })
}

build() {
    ./tools/install-deps.sh "$here/packages-web.txt"
    ./tools/web-deps.sh "$jobs"
    cmake --preset web >/dev/null
    cmake --build --preset web -j "$jobs"
    echo "web build: $here/build/web/index.html"
}

case "${1:-}" in
    build) build ;;
    serve)
        need_node
        exec node tests/web/server.mjs build/web "${2:-8080}" 0.0.0.0
        ;;
    test)
        build
        need_playwright
        EVOLVE_NATIVE="${EVOLVE_NATIVE:-$here/build/dev/app/evolve}" node --test tests/web/
        ;;
    bench)
        build
        cmake --preset release >/dev/null
        cmake --build --preset release -j "$jobs" --target evolve
        need_playwright
        node tests/web/frame_cost.mjs "$here/build/release/app/evolve" "${2:-5}"
        ;;
    *) echo "usage: tools/web.sh build | serve [PORT] | test | bench [N]" >&2; exit 2 ;;
esac
