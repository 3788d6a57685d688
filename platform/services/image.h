#pragma once
// Decoded images: 8-bit RGBA pixels, rows top to bottom.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, R G B A

    bool Empty() const { return width == 0 || height == 0; }
};

// Decodes PNG or JPEG bytes (also BMP, GIF's first frame, TGA). Empty, with an error
// logged and, when given, `error` set, when the bytes are not an image we can read.
std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace platform
