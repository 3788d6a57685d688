#pragma once
// A careful reader of RIFF/WAVE files holding uncompressed PCM: 8-bit (unsigned) or 16-bit (signed,
// little-endian) samples, one or two channels (WAVE_FORMAT_PCM or WAVE_FORMAT_EXTENSIBLE with the PCM
// sub-format). Chunks other than "fmt " and "data" are skipped. Anything it cannot vouch for — a
// missing or short chunk, a chunk running past the end of the file, an unsupported encoding, no
// samples — is refused with a reason; it never reads outside the given bytes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::audio {

struct WavData {
    int channels = 0;
    int frequency = 0;
    std::vector<std::int16_t> samples;  // interleaved, 8-bit input widened to 16 bits
};

// False with `error` set (a short sentence, without the file name) when the bytes are not a WAV file
// this reader accepts.
bool ReadWav(std::span<const std::uint8_t> bytes, WavData& out, std::string& error);

}  // namespace platform::audio
