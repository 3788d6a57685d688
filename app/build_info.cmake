# The build's facts, written into the runner as its built-in "BuildInfo" text: one
# KEY=value a line, read at run time by BrennicBuildInfo (and Application::version()).
# They are taken when CMake configures; a packaging pipeline passes its own with -D.
set(EVOLVE_BUILD_NUMBER "0" CACHE STRING "The CI build number written into the build info")
set(EVOLVE_EXPORT_FORMAT "" CACHE STRING "The package format written into the build info (aab, apk, ...)")
set(EVOLVE_BUILD_DEFINES "" CACHE STRING "Blank-separated switches written into the build info's DEFINES")

string(TIMESTAMP evolve_build_date "%Y-%m-%d %H:%M:%S" UTC)
set(evolve_build_id "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE evolve_build_id OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(evolve_defines ${EVOLVE_BUILD_DEFINES})
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  string(PREPEND evolve_defines "NDEBUG ")
endif()
string(STRIP "${evolve_defines}" evolve_defines)
string(TOUPPER "${PROJECT_NAME}" evolve_project_code)

set(EVOLVE_BUILD_INFO_TEXT "BUILD_DATE=${evolve_build_date}
VERSION=${PROJECT_VERSION}
BUNDLE_VERSION=${PROJECT_VERSION}
BAMBOO_VERSION=${EVOLVE_BUILD_NUMBER}
PROJECT=${PROJECT_NAME}
PROJECT_CODE=${evolve_project_code}
BUILD_ID=${evolve_build_id}
TITLE=Evolve
APP_NAME=Evolve
PLATFORM=${CMAKE_SYSTEM_NAME}
OS_VERSION=${CMAKE_SYSTEM_VERSION}
EXPORT_FORMAT=${EVOLVE_EXPORT_FORMAT}
SPLIT_APK=false
DEFINES=${evolve_defines}
")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_info.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/build_info.cpp @ONLY)
