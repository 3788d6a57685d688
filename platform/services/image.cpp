/*
 * Passes bytes to the engine's decoder and turns a failed result into one readable message, which
 * is logged and also handed to a caller that asked for it.
 */
#include "platform/services/image.h"

#include <fmt/core.h>

#include "platform/core/log.h"

namespace platform {

namespace {

std::string FailureMessage(const ImageDecodeResult& result) {
    switch (result.failure) {
        case ImageFailure::NoBytes: return "no bytes to decode";
        case ImageFailure::TooManyBytes: return "the data is too large";
        case ImageFailure::Unreadable: return fmt::format("not a readable image ({})", result.reason);
        case ImageFailure::TooLarge:
            return fmt::format("refusing an image of {}x{} pixels", result.width, result.height);
        case ImageFailure::Corrupt: return fmt::format("cannot decode the image ({})", result.reason);
        // Leaves the switch for the general text below, which covers a result that has neither an
        // image nor a stated failure.
        case ImageFailure::None: break;
    }
    return "cannot decode the image";
}

}  // namespace

std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error) {
    ImageDecodeResult result = DecodeImageBytes(bytes);
    if (result.image) return std::move(result.image);
    std::string message = FailureMessage(result);
    Log::Error("DecodeImage: " + message);
    // Moved only after logging, since the log line still needs the text.
    if (error != nullptr) *error = std::move(message);
    return std::nullopt;
}

}  // namespace platform
