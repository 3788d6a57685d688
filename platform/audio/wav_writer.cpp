/*
 * Streams float audio to disk as 16-bit PCM. Open writes a header with a data size of zero to the
 * .part file, Append converts samples and counts frames in _frames, and Finish seeks back to write
 * the real sizes before closing and renaming. An open _out marks a recording in progress: without
 * it Append does nothing and Finish reports an error, and the destructor deletes the partial file
 * if it is still open.
 */
#include "platform/audio/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace platform::audio {

namespace {
constexpr std::int64_t kHeaderBytes = 44;

void Put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void Put32(std::ofstream& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    out.write(b, 4);
}

void WriteHeader(std::ofstream& out, int channels, int frequency, std::uint32_t dataBytes) {
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte preamble: 44 - 8 = 36, plus the samples.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, static_cast<std::uint16_t>(channels));
    Put32(out, static_cast<std::uint32_t>(frequency));
    Put32(out, static_cast<std::uint32_t>(frequency * channels * 2));
    Put16(out, static_cast<std::uint16_t>(channels * 2));
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
}
}  // namespace

WavWriter::~WavWriter() {
    if (!_out.is_open()) return;
    _out.close();
    std::error_code ec;
    std::filesystem::remove(_partPath, ec);
}

bool WavWriter::Open(const std::string& path, int channels, int frequency, std::string& error) {
    if (channels < 1 || channels > 2 || frequency <= 0) {
        error = "cannot record " + std::to_string(channels) + " channels at " + std::to_string(frequency) + " Hz";
        return false;
    }
    _path = path;
    _partPath = path + ".part";
    _out.open(_partPath, std::ios::binary | std::ios::trunc);
    if (!_out) {
        error = "cannot write " + _partPath;
        return false;
    }
    _channels = channels;
    _frequency = frequency;
    _frames = 0;
    WriteHeader(_out, channels, frequency, 0);
    return true;
}

void WavWriter::Append(const float* interleaved, int frames) {
    if (!_out.is_open() || frames <= 0) return;
    // RIFF sizes are 32-bit: a recording stops growing at the format's limit.
    const std::int64_t maxFrames = (0xFFFFFFFFLL - kHeaderBytes) / (2 * _channels);
    // For stereo the limit is (4294967295 - 44) / 4 = 1073741812 frames; frames past it are
    // dropped silently.
    const std::int64_t n = std::min<std::int64_t>(frames, maxFrames - _frames);
    for (std::int64_t i = 0; i < n * _channels; ++i) {
        const float v = std::clamp(interleaved[i], -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends in range: 1.0 gives 32767, -1.0 gives -32767, and 0.5
        // gives 16384, stored as bytes 00 40.
        Put16(_out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0f))));
    }
    _frames += std::max<std::int64_t>(n, 0);
}

bool WavWriter::Finish(std::string& error) {
    if (!_out.is_open()) {
        error = "no recording is open";
        return false;
    }
    _out.seekp(0);
    WriteHeader(_out, _channels, _frequency, static_cast<std::uint32_t>(_frames * _channels * 2));
    _out.close();
    // Stream failure is sticky, so this also catches a write that failed earlier in Append.
    if (_out.fail()) {
        error = "cannot write " + _partPath;
        std::error_code ec;
        std::filesystem::remove(_partPath, ec);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(_partPath, _path, ec);
    if (ec) {
        error = "cannot move the recording to " + _path + ": " + ec.message();
        // The message is built first because this call overwrites ec.
        std::filesystem::remove(_partPath, ec);
        return false;
    }
    return true;
}

}  // namespace platform::audio
