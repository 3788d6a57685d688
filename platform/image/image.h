#pragma once
// Decoded images: 8-bit RGBA pixels, rows top to bottom, and the one decoder every part
// of the engine reads image files with.

#include <cstddef>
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

// What an image may be. Sizes are read from the header and refused before any pixel is
// decoded, so that a hostile header cannot make us allocate gigabytes.
struct ImageLimits {
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 30;
    static constexpr int kMaxSide = 16384;  // also the largest texture the renderer makes
    static constexpr long long kMaxPixels = 64LL * 1024 * 1024;
};

// Why bytes gave no image.
enum class ImageFailure {
    None,
    NoBytes,       // nothing to decode
    TooManyBytes,  // more than ImageLimits::kMaxBytes
    Unreadable,    // the header is not one of an image format we read
    TooLarge,      // the header's size is empty or past the limits
    Corrupt,       // the header is fine, the pixels are not
};

struct ImageDecodeResult {
    std::optional<Image> image;
    ImageFailure failure = ImageFailure::None;
    std::string reason;  // the decoder's own words, for Unreadable and Corrupt
    int width = 0;       // the header's size, for TooLarge
    int height = 0;
};

// Decodes PNG or JPEG bytes (also BMP, GIF's first frame, TGA) within ImageLimits. Logs
// nothing: each caller words its own message from the failure.
ImageDecodeResult DecodeImageBytes(std::span<const std::uint8_t> bytes);

}  // namespace platform
