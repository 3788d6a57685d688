#pragma once
// The audio output on OpenAL Soft, and the pool of sources that voices play through.
//
// Modes:
//   Default  - the system's default output device; OpenAL mixes on its own thread.
//   Loopback - nothing reaches a speaker: the caller pulls mixed audio with Render(). Headless runs
//              and tests use it; time in the mix advances only as far as has been rendered.
//   None     - no output. Every voice call is a harmless no-op and voices never report playing.
// When the requested device cannot be opened, one warning is logged and the device falls back to
// None; the game goes on without sound.
//
// The device owns a fixed pool of OpenAL sources made when it opens. A voice borrows one while it
// plays or is paused and gives it back when it stops or finishes. When every source is busy, a new
// Play() is dropped with a warning. Update() once per frame applies the mixer groups' volumes and
// the listener's pose to the playing voices and frees the sources of finished ones; it allocates
// nothing.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::audio {

class AudioClip;
class AudioVoice;

enum class DeviceMode { None, Default, Loopback };

const char* DeviceModeName(DeviceMode mode);

struct DeviceSettings {
    int frequency = 44'100;  // output rate of the loopback device; the default device takes it as a hint
    int voices = 64;         // sources in the pool
    std::string deviceName;  // Default mode: a specific output by its OpenAL name; empty for the system's default
};

class AudioDevice {
public:
    static AudioDevice& Instance();
    // Once per frame, after the late-frame steps (which place listeners and sources),
    // group volumes and poses reach the playing voices: takes that slot (engine/engine.h);
    // the layer's registration calls it.
    static void JoinFrameLoop();

    // Closes whatever is open and opens `mode`. False (with one warning) when that device cannot be
    // opened; the device is then in None mode. Opening None is always true.
    bool Open(DeviceMode mode, const DeviceSettings& settings = {});
    // Stops every voice and releases the device; voices keep their settings for a later Open().
    void Close();

    DeviceMode mode() const { return _mode; }
    bool isOpen() const { return _mode != DeviceMode::None; }
    int frequency() const { return _frequency; }  // 0 when closed
    static constexpr int kChannels = 2;           // output is always stereo
    int voiceCapacity() const { return static_cast<int>(_slots.size()); }
    int activeVoiceCount() const { return voiceCapacity() - static_cast<int>(_free.size()); }

    // Loopback only: mixes the next `frames` stereo frames as interleaved floats (left, right) into
    // `interleaved`, which must hold 2 * frames values. In any other mode it writes silence and
    // returns false.
    bool Render(int frames, float* interleaved);

    // Once per frame.
    void Update();

    // Suspends or resumes output (the application going to the background). Playing voices keep their
    // places. A loopback device is paused simply by not rendering.
    void SetPaused(bool paused);
    bool paused() const { return _paused; }

private:
    friend class AudioClip;
    friend class AudioVoice;
    friend class AudioListener;

    struct Slot {
        unsigned int source = 0;
        AudioVoice* owner = nullptr;
    };

    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool OpenDevice(DeviceMode mode, const DeviceSettings& settings);
    void FailOpen(DeviceMode mode, const char* why);

    // -1 when every source is busy (after reclaiming those whose sound has ended).
    int AcquireSlot(AudioVoice* owner);
    void ReleaseSlot(int slot);
    unsigned int SourceOf(int slot) const { return _slots[static_cast<std::size_t>(slot)].source; }
    // The device's copy of the clip, uploaded on first use; 0 when it cannot be made.
    unsigned int BufferFor(AudioClip& clip);
    static void ReleaseClipBuffer(AudioClip& clip);
    void ApplyListenerVolume();

    DeviceMode _mode = DeviceMode::None;
    void* _device = nullptr;   // ALCdevice*
    void* _context = nullptr;  // ALCcontext*
    void* _render = nullptr;   // alcRenderSamplesSOFT
    int _frequency = 0;
    bool _paused = false;
    std::uint32_t _generation = 0;  // changes at every Open, invalidating clips' uploaded buffers
    std::vector<Slot> _slots;
    std::vector<int> _free;
    std::vector<AudioClip*> _uploaded;
    bool _exhaustedWarned = false;
};

}  // namespace platform::audio
