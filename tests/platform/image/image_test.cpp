// The engine's image decoder: pixels in file order, and the limits it refuses by.

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/image/image.h"
#include "platform/services/image.h"

using platform::DecodeImageBytes;
using platform::ImageFailure;

namespace {

// Encodes tightly packed RGBA rows, first row on top, into a PNG in memory, so the tests need no
// files on disk. rgba must hold at least w * h * 4 bytes, since stb reads rows w * 4 bytes apart.
std::vector<std::uint8_t> Png(int w, int h, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // The context is the address of out, passed below. Appending gives the right bytes
            // however many pieces the encoder writes.
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
            const auto* first = static_cast<const std::uint8_t*>(data);
            bytes->insert(bytes->end(), first, first + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

// Overwrites four bytes in place, highest byte first, so 16385 (0x4001) becomes 00 00 40 01. at +
// 3 must lie inside bytes.
void PutBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A real 1x1 PNG whose header claims w x h (the pixel data no longer matches it).
std::vector<std::uint8_t> PngClaiming(std::uint32_t w, std::uint32_t h) {
    // Only the size fields change. The chunk's checksum stays that of the 1x1 header, so the cases
    // below need a decoder that judges the size without checking it.
    std::vector<std::uint8_t> bytes = Png(1, 1, {1, 2, 3, 4});
    PutBigEndian(bytes, 16, w);  // IHDR: signature (8), length and type (8), width, height
    PutBigEndian(bytes, 20, h);
    return bytes;
}

}  // namespace

TEST(ImageDecoder, DecodesRgbaWithTheTopRowFirst) {
    // Four different pixels: red and green on top, blue and a half-transparent grey below. Flipped
    // rows or swapped channels would change the byte list.
    const auto result = DecodeImageBytes(Png(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 128}));
    ASSERT_TRUE(result.image);
    EXPECT_EQ(result.failure, ImageFailure::None);
    EXPECT_EQ(result.image->width, 2);
    EXPECT_EQ(result.image->height, 2);
    EXPECT_EQ(result.image->pixels,
              (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 128}));
}

struct RefusedCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ImageFailure failure;
};

TEST(ImageDecoder, RefusesByTheOneSetOfLimits) {
    const std::vector<std::uint8_t> png = Png(1, 1, {1, 2, 3, 4});
    // 16385 is one past the longest side allowed. 8193 x 8193 has sides within that limit but
    // 67,125,249 pixels, more than the 67,108,864 of 16384 x 4096, so only the pixel count can
    // refuse it. The last case keeps 33 bytes: the 8-byte signature and the whole 25-byte header
    // chunk.
    const RefusedCase cases[] = {
        {"empty", {}, ImageFailure::NoBytes},
        {"not an image", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, ImageFailure::Unreadable},
        {"wider than a texture", PngClaiming(16385, 1), ImageFailure::TooLarge},
        {"taller than a texture", PngClaiming(1, 16385), ImageFailure::TooLarge},
        {"too many pixels", PngClaiming(8193, 8193), ImageFailure::TooLarge},
        {"no width", PngClaiming(0, 1), ImageFailure::Unreadable},
        // At the limits the header passes and the missing pixels are what fails.
        {"at the limits", PngClaiming(16384, 4096), ImageFailure::Corrupt},
        {"cut after its header", std::vector<std::uint8_t>(png.begin(), png.begin() + 33), ImageFailure::Corrupt},
    };
    for (const RefusedCase& c : cases) {
        const auto result = DecodeImageBytes(c.bytes);
        EXPECT_FALSE(result.image) << c.name;
        EXPECT_EQ(result.failure, c.failure) << c.name;
        if (c.failure == ImageFailure::Unreadable) {
            EXPECT_FALSE(result.reason.empty()) << c.name;
        }
    }
    // The claimed size is reported even when no image is returned, which lets a caller name it in
    // a message.
    const auto wide = DecodeImageBytes(PngClaiming(16385, 1));
    EXPECT_EQ(wide.width, 16385);
    EXPECT_EQ(wide.height, 1);
}

TEST(ImageDecoder, TheServicesLayerLogsWhatItRefuses) {
    platform::LogCapture log;
    std::string error;
    EXPECT_FALSE(platform::DecodeImage(PngClaiming(16385, 1), &error));
    EXPECT_EQ(error, "refusing an image of 16385x1 pixels");
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "DecodeImage: refusing an image of 16385x1 pixels"));
    // The same string is passed again: the new message replaces the earlier one instead of being
    // added to it.
    EXPECT_FALSE(platform::DecodeImage({}, &error));
    EXPECT_EQ(error, "no bytes to decode");
}
