# The WebAssembly build (emscripten): the third-party libraries come from the prefix that
# tools/web-deps.sh fills, under the same target names as the native packages, so that the
# layers link the same way. Sound is emscripten's OpenAL on Web Audio, HTTP its fetch API,
# and there is no OpenSSL, curl or thread library.
set(EVOLVE_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Prefix of the libraries built for wasm")
if(NOT EXISTS "${EVOLVE_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "The wasm libraries are missing from ${EVOLVE_WEB_DEPS}: run tools/web-deps.sh")
endif()

# Exceptions are part of the code's error handling; the old libc++ only has the
# experimental coroutine header.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

function(evolve_web_library name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;OPTIONS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_INCLUDES)
    target_include_directories(${name} SYSTEM INTERFACE ${ARG_INCLUDES})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
  if(ARG_OPTIONS)
    target_link_options(${name} INTERFACE ${ARG_OPTIONS})
  endif()
  if(ARG_DEFINES)
    target_compile_definitions(${name} INTERFACE ${ARG_DEFINES})
  endif()
endfunction()

set(inc "${EVOLVE_WEB_DEPS}/include")
set(lib "${EVOLVE_WEB_DEPS}/lib")
evolve_web_library(PkgConfig::SDL2 INCLUDES "${inc}/SDL2" LIBS "${lib}/libSDL2.a")
evolve_web_library(PkgConfig::GLES OPTIONS "SHELL:-s MIN_WEBGL_VERSION=2" "SHELL:-s MAX_WEBGL_VERSION=2")
evolve_web_library(PkgConfig::BULLET INCLUDES "${inc}/bullet"
  LIBS "${lib}/libBulletDynamics.a" "${lib}/libBulletCollision.a" "${lib}/libLinearMath.a")
evolve_web_library(PkgConfig::OPENAL LIBS openal)
evolve_web_library(PkgConfig::SQLITE INCLUDES "${inc}" LIBS "${lib}/libsqlite3.a")
evolve_web_library(PkgConfig::CURL OPTIONS "SHELL:-s FETCH=1")
evolve_web_library(PkgConfig::FREETYPE INCLUDES "${inc}/freetype2" LIBS "${lib}/libfreetype.a")
evolve_web_library(PkgConfig::IMGUI INCLUDES "${inc}/imgui" LIBS "${lib}/libimgui.a")
evolve_web_library(PkgConfig::STB INCLUDES "${inc}/stb" LIBS "${lib}/libstb.a")
evolve_web_library(nlohmann_json::nlohmann_json INCLUDES "${inc}")
evolve_web_library(OpenSSL::Crypto)
evolve_web_library(fmt::fmt INCLUDES "${inc}" DEFINES FMT_HEADER_ONLY)
evolve_web_library(Threads::Threads)

# The page: build/web/ holds index.html, evolve.js, evolve.wasm and evolve.data (the
# assets, preloaded into the in-memory file system at /assets).
set(EVOLVE_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page is written")
function(evolve_web_page target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${EVOLVE_WEB_OUT}")
  target_link_options(${target} PRIVATE
    "SHELL:-s ALLOW_MEMORY_GROWTH=1" "SHELL:-s INITIAL_MEMORY=64MB" "SHELL:-s TOTAL_STACK=1MB"
    "SHELL:-s EXIT_RUNTIME=0" "SHELL:-s INVOKE_RUN=0" "SHELL:-s MODULARIZE=0"
    "SHELL:-s EXPORTED_RUNTIME_METHODS=[callMain,FS,IDBFS]" "SHELL:-s FORCE_FILESYSTEM=1"
    -lidbfs.js "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/evolve_library.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/evolve_library.js")
  add_custom_target(${target}_page ALL
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/web/index.html" "${EVOLVE_WEB_OUT}/index.html"
    DEPENDS "${CMAKE_SOURCE_DIR}/web/index.html")
endfunction()
