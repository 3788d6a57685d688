#!/usr/bin/env bash
# Builds the third-party libraries for WebAssembly from Debian's source packages into
# build/web-deps/prefix (SDL2, Bullet, FreeType, Dear ImGui, SQLite, stb; the header-only ones are
# copied from the native -dev packages). A library already in the prefix is kept, so the
# second run costs nothing. Needs emscripten, dpkg-dev and tclsh (packages-web.txt).
#   tools/web-deps.sh [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-${EVOLVE_JOBS:-4}}
root="$here/build/web-deps"
prefix="$root/prefix"
src="$root/src"
mkdir -p "$prefix/include" "$prefix/lib" "$src"
export NODE_PATH=/usr/share/nodejs
export EM_CACHE=${EM_CACHE:-$root/em-cache}
# emscripten's system libraries come prebuilt with the package; a private copy of the
# cache keeps them writable when emcc adds a variant (as a non-root user too).
if [ ! -d "$EM_CACHE" ]; then
    cp -r /usr/share/emscripten/cache "$EM_CACHE"
fi

log() { echo "web-deps: $*"; }

# Debian's sources through a private apt configuration: the machine's own lists stay
# as they are and no deb-src line is needed in them.
fetch_sources() {
    local need=()
    for pkg in "$@"; do
        compgen -G "$src/$pkg-[0-9]*/" >/dev/null || need+=("$pkg")
    done
    [ ${#need[@]} -eq 0 ] && return 0
    local apt="$root/apt"
    mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial"
    local mirror
    mirror=$(grep -hoE '^(URIs:|deb) +https?://[^ ]+' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
        /etc/apt/sources.list.d/*.list 2>/dev/null | grep -v security | head -1 | awk '{print $2}' || true)
    mirror=${mirror:-http://deb.debian.org/debian}
    echo "deb-src $mirror bookworm main" >"$apt/sources/debian-src.list"
    local opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources"
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root)
    [ "$(id -u)" -eq 0 ] || opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources"
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
    log "fetching sources: ${need[*]}"
    apt-get "${opts[@]}" -qq update
    (cd "$src" && apt-get "${opts[@]}" -qq source "${need[@]}")
}

dir_of() { compgen -G "$src/$1-[0-9]*/" | head -1; }

fetch_sources libsdl2 bullet freetype imgui sqlite3 libstb

# Compiles the C or C++ sources given after "--" with the flags before it into objects in the
# folder $1, "$jobs" at a time, and archives them as the library $2.
compile_archive() {
    local out="$1" archive="$2"
    shift 2
    local flags=()
    while [ "$1" != "--" ]; do flags+=("$1"); shift; done
    shift
    mkdir -p "$out"
    local objs=() f o compiler
    for f in "$@"; do
        o="$out/$(echo "${f#"$d"/}" | tr '/' '_').o"
        case "$f" in *.c) compiler=emcc ;; *) compiler=em++ ;; esac
        "$compiler" "${flags[@]}" -c "$f" -o "$o" &
        objs+=("$o")
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    done
    # Every compilation must have gone through, not only the last one.
    while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n; done
    for o in "${objs[@]}"; do [ -f "$o" ] || { echo "web-deps: $o was not built" >&2; exit 1; }; done
    rm -f "$archive"
    emar rcs "$archive" "${objs[@]}"
}

if [ ! -f "$prefix/lib/libSDL2.a" ]; then
    log "SDL2"
    d=$(dir_of libsdl2)
    b="$root/sdl2-build"
    # SDL carries its own configuration for emscripten (include/SDL_config_emscripten.h,
    # which SDL_config.h picks there): compiling its sources against it skips SDL's CMake
    # configure, several hundred test compilations that take minutes. Sources of other
    # platforms' drivers compile to nothing under that configuration, so whole folders are
    # taken as they are.
    shopt -s nullglob
    srcs=("$d"/src/*.c)
    for sub in atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file filesystem/emscripten \
        haptic haptic/dummy joystick joystick/emscripten joystick/virtual libm loadso/dlopen locale \
        locale/emscripten main/dummy misc misc/emscripten power power/emscripten render render/opengles2 \
        render/software sensor sensor/dummy stdlib thread thread/generic timer timer/unix video \
        video/emscripten video/yuv2rgb; do
        srcs+=("$d/src/$sub"/*.c)
    done
    srcs+=("$d/src/hidapi/SDL_hidapi.c")
    shopt -u nullglob
    compile_archive "$b" "$prefix/lib/libSDL2.a" -O3 -DNDEBUG -fno-strict-aliasing -I"$d/include" \
        -idirafter "$d/src/video/khronos" -- "${srcs[@]}"
    mkdir -p "$prefix/include/SDL2"
    cp "$d"/include/*.h "$prefix/include/SDL2/"
fi

if [ ! -f "$prefix/lib/libBulletDynamics.a" ]; then
    log "Bullet"
    d=$(dir_of bullet)
    # Only the three libraries the game links (the others, soft bodies, inverse dynamics,
    # the OpenCL and Bullet 3 ones, would double the work); Bullet's CMake adds nothing the
    # sources need but their folder.
    inc=(-I"$d/src")
    for lib in LinearMath BulletCollision BulletDynamics; do
        mapfile -t srcs < <(find "$d/src/$lib" -name '*.cpp' | sort)
        compile_archive "$root/bullet-build/$lib" "$prefix/lib/lib$lib.a" -O3 -DNDEBUG "${inc[@]}" -- "${srcs[@]}"
    done
    (cd "$d/src" && find . -name '*.h' -exec install -D -m 644 {} "$prefix/include/bullet/{}" \;)
fi

if [ ! -f "$prefix/lib/libfreetype.a" ]; then
    log "FreeType"
    d=$(dir_of freetype)
    # The fonts are plain TrueType outlines: none of the optional libraries (compressed,
    # bitmap-colour or shaped fonts) is needed, and none is searched for.
    emcmake cmake -S "$d" -B "$root/freetype-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >"$root/freetype.log" 2>&1 \
        || { tail -30 "$root/freetype.log"; exit 1; }
    cmake --build "$root/freetype-build" -j "$jobs" >>"$root/freetype.log" 2>&1 \
        || { tail -30 "$root/freetype.log"; exit 1; }
    cmake --install "$root/freetype-build" >>"$root/freetype.log" 2>&1
fi

if [ ! -f "$prefix/lib/libimgui.a" ]; then
    log "Dear ImGui"
    d=$(dir_of imgui)
    b="$root/imgui-build"
    mkdir -p "$b" "$prefix/include/imgui"
    objs=()
    for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo misc/cpp/imgui_stdlib; do
        em++ -O2 -c "$d/$f.cpp" -I"$d" -o "$b/$(basename "$f").o" &
        objs+=("$b/$(basename "$f").o")
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    done
    wait
    emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
    cp "$d"/imgui.h "$d"/imconfig.h "$d"/imgui_internal.h "$d"/imstb_*.h "$d"/misc/cpp/imgui_stdlib.h \
        "$prefix/include/imgui/"
fi

if [ ! -f "$prefix/lib/libsqlite3.a" ]; then
    log "SQLite"
    d=$(dir_of sqlite3)
    b="$root/sqlite-build"
    mkdir -p "$b"
    # Debian's source has no amalgamation: its own build makes one (with tclsh).
    if [ ! -f "$b/sqlite3.c" ]; then
        (cd "$b" && "$d/configure" --disable-tcl >"$root/sqlite.log" 2>&1 && make -j "$jobs" sqlite3.c \
            >>"$root/sqlite.log" 2>&1) || { tail -30 "$root/sqlite.log"; exit 1; }
    fi
    emcc -O2 -c "$b/sqlite3.c" -o "$b/sqlite3.o" -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 \
        -DSQLITE_DEFAULT_FOREIGN_KEYS=0
    emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
    cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$b/sqlite3.h" "$prefix/include/"
fi

if [ ! -f "$prefix/lib/libstb.a" ]; then
    log "stb"
    d=$(dir_of libstb)
    b="$root/stb-build"
    mkdir -p "$prefix/include/stb" "$b"
    cp "$d"/*.h "$prefix/include/stb/"
    # stb_vorbis is a .c file upstream; the sources include it as a header.
    [ -f "$prefix/include/stb/stb_vorbis.h" ] || cp "$d/stb_vorbis.c" "$prefix/include/stb/stb_vorbis.h"
    # The implementations, one object (Debian's libstb holds them natively).
    cat >"$b/stb.c" <<'STB'
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#define STB_RECT_PACK_IMPLEMENTATION
#include "stb_rect_pack.h"
#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"
#include "stb_vorbis.h"
STB
    emcc -O2 -c "$b/stb.c" -I"$prefix/include/stb" -o "$b/stb.o"
    emar rcs "$prefix/lib/libstb.a" "$b/stb.o"
fi

# Header-only libraries: the same headers as the native build.
for h in nlohmann fmt; do
    [ -d "$prefix/include/$h" ] || cp -r "/usr/include/$h" "$prefix/include/$h"
done
log "ready in $prefix"
