#pragma once
// The build-info text that CMake writes into the runner (app/build_info.cmake).

namespace app {

const char* BuildInfoText();

}  // namespace app
