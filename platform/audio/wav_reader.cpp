/*
 * Decodes an uncompressed PCM WAV held in memory into signed 16-bit samples, keeping the file's
 * channel order. ReadWav() walks the chunks, checks and remembers the format chunk, skips unknown
 * ones and returns at the first data chunk, which must follow the format. The output is written
 * only once every check has passed, so a failed read leaves it untouched and explains itself in
 * the error text.
 */
#include "platform/audio/wav_reader.h"

#include <cstring>

namespace platform::audio {

namespace {

// Assembles little-endian bytes one at a time, so neither alignment nor the host's byte order
// matters: 44 AC 00 00 gives 0xAC44 = 44100. The casts come before the shifts because a high byte
// shifted by 24 could overflow an int.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxFrequency = 384'000;

}  // namespace

bool ReadWav(std::span<const std::uint8_t> bytes, WavData& out, std::string& error) {
    const std::size_t size = bytes.size();
    const std::uint8_t* data = bytes.data();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    // Some writers leave the RIFF size at zero or 0xFFFFFFFF when they stream; the chunks themselves
    // are checked against the real end of the file instead.
    bool haveFormat = false;
    int channels = 0, frequency = 0, bits = 0;
    std::size_t pos = 12;
    // A chunk header takes 8 bytes; a shorter tail is ignored.
    while (pos + 8 <= size) {
        const std::uint8_t* header = data + pos;
        const std::uint64_t chunkSize = U32(header + 4);
        const std::size_t body = pos + 8;
        // The loop condition guarantees body <= size, so the subtraction can't wrap. Past this
        // test the whole chunk body may be read.
        if (chunkSize > size - body) {
            error = std::string("the \"") + std::string(reinterpret_cast<const char*>(header), 4) +
                    "\" chunk runs past the end of the file (truncated or damaged)";
            return false;
        }
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (chunkSize < 16) {
                error = "the format chunk is too short";
                return false;
            }
            const std::uint8_t* f = data + body;
            std::uint16_t tag = U16(f);
            channels = U16(f + 2);
            // A rate above the limit becomes 0 and is refused below, which also keeps the cast to
            // int in range.
            frequency = static_cast<int>(U32(f + 4) > static_cast<std::uint32_t>(kMaxFrequency) ? 0 : U32(f + 4));
            const int blockAlign = U16(f + 12);
            bits = U16(f + 14);
            if (tag == kFormatExtensible) {
                // The sub-format GUID starts with the real format tag.
                if (chunkSize < 40) {
                    error = "the extensible format chunk is too short";
                    return false;
                }
                tag = U16(f + 24);
            }
            if (tag != kFormatPcm) {
                error = "the encoding is not uncompressed PCM (format tag " + std::to_string(tag) + ")";
                return false;
            }
            if (channels != 1 && channels != 2) {
                error = "only mono and stereo are supported (" + std::to_string(channels) + " channels)";
                return false;
            }
            if (bits != 8 && bits != 16) {
                error = "only 8- and 16-bit samples are supported (" + std::to_string(bits) + " bits)";
                return false;
            }
            if (frequency <= 0) {
                error = "the sample rate is out of range";
                return false;
            }
            // Must equal the size of one frame: 2 channels of 16 bits make 4 bytes.
            if (blockAlign != channels * bits / 8) {
                error = "the block alignment does not match the channels and bits";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) {
                error = "the data chunk comes before the format chunk";
                return false;
            }
            // Between 1 and 4 after the format checks, so the division below never meets zero.
            // With 4-byte frames, a 7-byte chunk holds one frame.
            const std::size_t frameBytes = static_cast<std::size_t>(channels * bits / 8);
            const std::size_t frames =
                static_cast<std::size_t>(chunkSize) / frameBytes;  // a partial last frame is dropped
            if (frames == 0) {
                error = "there are no samples";
                return false;
            }
            const std::uint8_t* s = data + body;
            const std::size_t count = frames * static_cast<std::size_t>(channels);
            out.samples.resize(count);
            if (bits == 16) {
                // The cast restores the sign: 0xFFFF becomes -1.
                for (std::size_t i = 0; i < count; ++i) out.samples[i] = static_cast<std::int16_t>(U16(s + 2 * i));
            } else {
                // 8-bit WAV samples are unsigned with silence at 128, so 0 maps to -32768, 128 to
                // 0 and 255 to 32512.
                for (std::size_t i = 0; i < count; ++i) out.samples[i] = static_cast<std::int16_t>((s[i] - 128) * 256);
            }
            out.channels = channels;
            out.frequency = frequency;
            return true;
        }
        // A 5-byte chunk whose body starts at 20 is followed by the next header at 26. The pad may
        // carry pos one past the end, which simply ends the loop.
        pos = body + static_cast<std::size_t>(chunkSize) + (chunkSize & 1u);  // chunks are padded to even sizes
    }
    error = haveFormat ? "there is no data chunk" : "there is no format chunk";
    return false;
}

}  // namespace platform::audio
