#pragma once
// Writes 16-bit PCM WAV files as the audio is produced, so that a long recording needs no
// memory beyond the file's own buffer. The file appears under its name only when it is
// finished (it is written beside it and renamed), so a recording cut short never leaves a
// WAV that claims to be whole.

#include <cstdint>
#include <fstream>
#include <string>

namespace platform::audio {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();  // abandons an unfinished recording
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False with `error` set when the file cannot be created.
    bool Open(const std::string& path, int channels, int frequency, std::string& error);
    bool isOpen() const { return _out.is_open(); }
    // Interleaved samples in -1..1 (clipped beyond), `frames` frames of `channels` each.
    void Append(const float* interleaved, int frames);
    // Completes the header and moves the file into place. False with `error` set on failure.
    bool Finish(std::string& error);

    std::int64_t framesWritten() const { return _frames; }

private:
    std::ofstream _out;
    std::string _path;
    std::string _partPath;
    int _channels = 0;
    int _frequency = 0;
    std::int64_t _frames = 0;
};

}  // namespace platform::audio
