/*
 * Turns WAV or Ogg Vorbis bytes into clips of 16-bit samples. LoadClip reads a file whole and
 * hands it to LoadClipFromMemory, which picks the decoder by the first bytes and not by the file
 * extension. Both formats end in AudioClip::Create, which checks channels, sample rate and sample
 * count before a clip is made. A failure is logged through Fail and gives a null pointer, so
 * callers have to test the result.
 */
#include "platform/audio/audio_clip.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audio/audio_device.h"
#include "platform/audio/wav_reader.h"
#include "platform/core/log.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace platform::audio {

std::string ClipNameFromPath(const std::string& path) {
    std::size_t start = path.find_last_of("/\\");
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t end = path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "v1.2/jump" gives "jump". Only the last
    // extension goes, so "sfx/a.b.ogg" gives "a.b", and ".wav" gives an empty name.
    if (end == std::string::npos || end < start) end = path.size();
    return path.substr(start, end - start);
}

namespace {

void Fail(std::string_view what, std::string_view reason) {
    Log::Error("AudioClip: cannot load '" + std::string(what) + "': " + std::string(reason));
}

// Decoding a whole stream for one clip: anything longer is surely a mistake or a hostile file.
constexpr long long kMaxSamples = 48'000LL * 60 * 20 * 2;

std::shared_ptr<AudioClip> DecodeVorbis(const std::string& name, std::string stem,
                                        std::span<const std::uint8_t> bytes) {
    // The decoder takes its length as an int, so the size is checked before the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        Fail(name, "the file is too large");
        return nullptr;
    }
    int channels = 0, rate = 0;
    short* output = nullptr;
    // The result counts frames, one sample for each channel, and is negative on failure. The
    // decoder allocates `output` with malloc, so each way out from here has to free it.
    const int frames =
        stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &output);
    if (frames <= 0 || output == nullptr) {
        std::free(output);
        Fail(name, "the Ogg Vorbis stream is damaged or empty");
        return nullptr;
    }
    if (channels != 1 && channels != 2) {
        std::free(output);
        Fail(name, "only mono and stereo are supported (" + std::to_string(channels) + " channels)");
        return nullptr;
    }
    // The limit counts the samples of both channels: twenty minutes of 48 kHz stereo are
    // 115,200,000. Widening first keeps the product from overflowing an int.
    if (static_cast<long long>(frames) * channels > kMaxSamples) {
        std::free(output);
        Fail(name, "the stream is longer than twenty minutes");
        return nullptr;
    }
    // 48,000 stereo frames are 96,000 values. They are copied so that the decoder's block can be
    // freed and the clip owns a vector.
    std::vector<std::int16_t> pcm(output,
                                  output + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    std::free(output);
    return AudioClip::Create(std::move(stem), channels, rate, std::move(pcm));
}

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> samples)
        : _name(std::move(name)), _channels(channels), _frequency(frequency), _pcm(std::move(samples)) {}

// Runs before the members are destroyed, so the device is handed a clip that is still whole.
AudioClip::~AudioClip() { AudioDevice::ReleaseClipBuffer(*this); }

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<std::int16_t> samples) {
    if (channels != 1 && channels != 2) {
        Fail(name, "a clip has 1 or 2 channels, not " + std::to_string(channels));
        return nullptr;
    }
    if (frequency <= 0 || frequency > 384'000) {
        Fail(name, "the sample rate " + std::to_string(frequency) + " is out of range");
        return nullptr;
    }
    // Channels alternate in the list, so five samples for two channels would end in half a frame.
    if (samples.empty() || samples.size() % static_cast<std::size_t>(channels) != 0) {
        Fail(name, "the samples do not make whole frames");
        return nullptr;
    }
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), channels, frequency, std::move(samples)));
}

std::shared_ptr<AudioClip> LoadClipFromMemory(std::string name, std::span<const std::uint8_t> bytes) {
    // Twelve bytes are the RIFF tag, the size and the form type. Shorter data starting with "RIFF"
    // is reported below as an unknown format.
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        WavData wav;
        std::string error;
        if (!ReadWav(bytes, wav, error)) {
            Fail(name, error);
            return nullptr;
        }
        // From here on errors carry the stem, while those above carry the full name that was
        // passed in.
        return AudioClip::Create(ClipNameFromPath(name), wav.channels, wav.frequency, std::move(wav.samples));
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
        return DecodeVorbis(name, ClipNameFromPath(name), bytes);
    Fail(name, bytes.empty() ? "the file is empty" : "not a WAV or Ogg Vorbis file");
    return nullptr;
}

std::shared_ptr<AudioClip> LoadClip(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(path, "the file cannot be opened");
        return nullptr;
    }
    // Stream buffer iterators take the raw bytes without skipping white space. The extra
    // parentheses keep the line from being read as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Fail(path, "the file cannot be read");
        return nullptr;
    }
    // Errors name the path; the clip itself is named after the stem.
    return LoadClipFromMemory(path, bytes);
}

}  // namespace platform::audio
