#pragma once
// A sound held in memory as 16-bit PCM, mono or stereo, decoded once when it is loaded.
//
// Clips are shared: voices keep a shared_ptr, so a clip lives while anything can still play it. The
// device uploads a clip to the sound card lazily, the first time a voice plays it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::audio {

class AudioClip {
public:
    // Interleaved samples; channels 1 or 2, frequency > 0, at least one frame. Anything else logs an
    // error and gives null.
    static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency,
                                             std::vector<std::int16_t> samples);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return _name; }
    int channels() const { return _channels; }
    int frequency() const { return _frequency; }
    // Frames (samples per channel).
    int samples() const { return static_cast<int>(_pcm.size() / static_cast<std::size_t>(_channels)); }
    float length() const { return static_cast<float>(samples()) / static_cast<float>(_frequency); }
    const std::vector<std::int16_t>& pcm() const { return _pcm; }

private:
    friend class AudioDevice;
    AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> samples);

    std::string _name;
    int _channels;
    int _frequency;
    std::vector<std::int16_t> _pcm;
    // The device's copy, valid while _bufferGeneration matches the device's current one.
    unsigned int _buffer = 0;
    std::uint32_t _bufferGeneration = 0;
};

// Loads a WAV (PCM 8/16-bit) or Ogg Vorbis file, told apart by content. The clip is named after the
// file stem ("sounds/LAUNCH.wav" -> "LAUNCH"). On failure logs an error naming the file and returns null.
std::shared_ptr<AudioClip> LoadClip(const std::string& path);
// The same from bytes already in memory; `name` names the clip and appears in errors.
std::shared_ptr<AudioClip> LoadClipFromMemory(std::string name, std::span<const std::uint8_t> bytes);
// The name a clip loaded from `path` gets: the file stem.
std::string ClipNameFromPath(const std::string& path);

}  // namespace platform::audio
