/*
 * Turns the bytes of an image file into RGBA pixels with stb_image. The header is read and checked
 * against the limits before the pixels are decoded, and each way to fail has its own failure
 * value.
 */
#include "platform/image/image.h"

#include <stb_image.h>

namespace platform {

namespace {

ImageDecodeResult Failed(ImageFailure failure) {
    ImageDecodeResult result;
    result.failure = failure;
    return result;
}

// Call it right after the stb_image call that failed, as the next failure replaces the reason.
ImageDecodeResult FailedInDecoder(ImageFailure failure) {
    ImageDecodeResult result = Failed(failure);
    const char* reason = stbi_failure_reason();
    result.reason = reason ? reason : "unknown format";
    return result;
}

}  // namespace

ImageDecodeResult DecodeImageBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return Failed(ImageFailure::NoBytes);
    if (bytes.size() > ImageLimits::kMaxBytes) return Failed(ImageFailure::TooManyBytes);
    // Fits in an int, because the limit checked above is 2^30 bytes.
    const int size = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), size, &width, &height, &channels) == 0) {
        return FailedInDecoder(ImageFailure::Unreadable);
    }
    // 16384 x 4096 is exactly the pixel limit and passes; 16384 x 4097 does not.
    if (width <= 0 || height <= 0 || width > ImageLimits::kMaxSide || height > ImageLimits::kMaxSide ||
        static_cast<long long>(width) * height > ImageLimits::kMaxPixels) {
        ImageDecodeResult result = Failed(ImageFailure::TooLarge);
        result.width = width;
        result.height = height;
        return result;
    }
    // The 4 asks for RGBA whatever the file holds; channels receives the file's own count and must
    // not be used to size the copy.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4);
    if (pixels == nullptr) return FailedInDecoder(ImageFailure::Corrupt);
    ImageDecodeResult result;
    result.image.emplace();
    result.image->width = width;
    result.image->height = height;
    result.image->pixels.assign(pixels,
                                pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return result;
}

}  // namespace platform
