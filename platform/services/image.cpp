#include "platform/services/image.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

#include <fmt/core.h>

#include "platform/core/log.h"

namespace platform {

namespace {

// Larger images than this are refused before decoding, so that a hostile header cannot
// make us allocate gigabytes.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

std::optional<Image> Fail(std::string message, std::string* error) {
    Log::Error("DecodeImage: " + message);
    if (error != nullptr) *error = std::move(message);
    return std::nullopt;
}

}  // namespace

std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.empty()) return Fail("no bytes to decode", error);
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return Fail("the data is too large", error);
    const int size = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), size, &width, &height, &channels) == 0) {
        return Fail(fmt::format("not a readable image ({})", stbi_failure_reason()), error);
    }
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) {
        return Fail(fmt::format("refusing an image of {}x{} pixels", width, height), error);
    }
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4);
    if (pixels == nullptr) return Fail(fmt::format("cannot decode the image ({})", stbi_failure_reason()), error);
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(pixels);
    return image;
}

}  // namespace platform
