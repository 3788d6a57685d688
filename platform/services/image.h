#pragma once
// Image decoding for the services (HTTP image requests): the engine's decoder, with its
// failures logged.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/image/image.h"

namespace platform {

// Decodes PNG or JPEG bytes (also BMP, GIF's first frame, TGA) within ImageLimits. Empty,
// with an error logged and, when given, `error` set, when the bytes are not an image we
// can read.
std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace platform
