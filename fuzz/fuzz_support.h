#pragma once
// Shared set-up of the fuzz targets: the framework registered, quiet logs, and a scratch
// folder of their own that serves as the assets folder and the persistent-data folder.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/registration.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/services/files.h"

namespace fuzzing {

// Made once per process; each worker of a parallel run has its own.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "evolve-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ::abort();
        QuarroEngine::RegisterFramework();
        // Bad input is logged as errors by design; printing every one would slow the run.
        platform::Log::SetEcho(false, false);
        platform::Assets::SetRoot(pattern);
        platform::Files::SetPersistentDataPath(pattern + "/data");
        return pattern;
    }();
    return folder;
}

inline std::string WriteScratch(const std::string& relative, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = std::filesystem::path(ScratchFolder()) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path.string();
}

}  // namespace fuzzing
