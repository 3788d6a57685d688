// Image data (PNG, JPEG and the other formats the decoder takes), as textures read it.
#include <span>

#include "fuzz_support.h"
#include "platform/services/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ScratchFolder();
    std::string error;
    platform::DecodeImage(std::span<const std::uint8_t>(data, size), &error);
    return 0;
}
