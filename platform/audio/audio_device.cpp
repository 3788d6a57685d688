#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__linux__) && !defined(__ANDROID__) && __has_include(<dlfcn.h>)
#include <dlfcn.h>
#define EVOLVE_QUIET_ALSA 1
#endif

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_voice.h"
#include "platform/audio/openal.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace platform::audio {

namespace {

// Clips may be destroyed by other static objects after the device has gone at exit.
bool g_deviceAlive = false;

constexpr int kMaxVoices = 256;

// OpenAL Soft writes its own errors to stderr ("AL lib: (EE) ..."), and so does ALSA, nine
// lines of them on a machine without a sound card. The device reports a failure to open
// in one warning of its own, so both are kept out of the terminal: OpenAL Soft through its
// log level (read once, at its first call; a level the user set is kept), ALSA through
// its error handler while the device opens, which passes ALSA's lines to the log as
// information instead.
void QuietOpenAlLog() { setenv("ALSOFT_LOGLEVEL", "0", 0); }

#ifdef EVOLVE_QUIET_ALSA
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

extern "C" void AlsaToLog(const char* /*file*/, int /*line*/, const char* function, int /*err*/, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    Log::Info(std::string("AudioDevice: ALSA: ") + (function ? function : "") + ": " + text);
}

// OpenAL Soft loads ALSA itself; loading it here first hands both the same library, whose
// handler is then ours while the device opens.
class QuietAlsa {
public:
    QuietAlsa() {
        _library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (_library) _set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(_library, "snd_lib_error_set_handler"));
        if (_set) _set(&AlsaToLog);
    }
    ~QuietAlsa() {
        if (_set) _set(nullptr);  // ALSA's own handler again
        if (_library) dlclose(_library);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    void* _library = nullptr;
    SetAlsaErrorHandler _set = nullptr;
};
#else
// Nothing to quieten here; the constructor keeps the guard variables from reading as unused.
struct QuietAlsa {
    QuietAlsa() {}
};
#endif

ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }

}  // namespace

const char* DeviceModeName(DeviceMode mode) {
    switch (mode) {
        case DeviceMode::None: return "None";
        case DeviceMode::Default: return "Default";
        case DeviceMode::Loopback: return "Loopback";
    }
    return "None";
}

void AudioDevice::JoinFrameLoop() {
    Engine::Join(FrameSlot::Audio, [] { AudioDevice::Instance().Update(); });
}

AudioDevice& AudioDevice::Instance() {
    static AudioDevice device;
    return device;
}

AudioDevice::AudioDevice() { g_deviceAlive = true; }

AudioDevice::~AudioDevice() {
    Close();
    g_deviceAlive = false;
}

bool AudioDevice::Open(DeviceMode mode, const DeviceSettings& settings) {
    Close();
    if (mode == DeviceMode::None) return true;
    QuietOpenAlLog();
    if (OpenDevice(mode, settings)) return true;
    Close();
    return false;
}

void AudioDevice::FailOpen(DeviceMode mode, const char* why) {
    Log::Warning(std::string("AudioDevice: cannot open the ") +
                 (mode == DeviceMode::Loopback ? "loopback" : "default") + " output (" + why +
                 "); playing without sound");
}

bool AudioDevice::OpenDevice(DeviceMode mode, const DeviceSettings& settings) {
    const int voices = std::clamp(settings.voices, 1, kMaxVoices);
    const int frequency = std::clamp(settings.frequency, 8'000, 192'000);
    // Sources are shared between mono and stereo sounds; give stereo (music) a quarter.
    const int stereo = std::max(1, voices / 4);
    ALCdevice* device = nullptr;
    if (mode == DeviceMode::Loopback) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            FailOpen(mode, "ALC_SOFT_loopback is missing");
            return false;
        }
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        _render = reinterpret_cast<void*>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !supported || !_render) {
            FailOpen(mode, "the loopback functions are missing");
            return false;
        }
        device = openLoopback(nullptr);
        if (!device) {
            FailOpen(mode, "the loopback device refused to open");
            return false;
        }
        _device = device;
        if (!supported(device, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            FailOpen(mode, "stereo float output is not supported");
            return false;
        }
    } else {
        {
            QuietAlsa quiet;
            device = alcOpenDevice(settings.deviceName.empty() ? nullptr : settings.deviceName.c_str());
        }
        if (!device) {
            FailOpen(mode, "no output device");
            return false;
        }
        _device = device;
    }
    std::vector<ALCint> attributes = {ALC_MONO_SOURCES, voices - stereo, ALC_STEREO_SOURCES,
                                      stereo,           ALC_FREQUENCY,   frequency};
    if (mode == DeviceMode::Loopback) {
        attributes.insert(attributes.end(),
                          {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
    }
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) {
        // Panning must be plain left/right: headphone virtualisation would smear the stereo image.
        attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    }
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        FailOpen(mode, "no audio context");
        return false;
    }
    _context = context;
    ALCint actualFrequency = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &actualFrequency);
    _frequency = actualFrequency > 0 ? actualFrequency : frequency;

    _slots.reserve(static_cast<std::size_t>(voices));
    _free.reserve(static_cast<std::size_t>(voices));
    for (int i = 0; i < voices; ++i) {
        // Only the generation's own error counts: a setting refused on the source before
        // (see AL_MAX_GAIN) must not read as the end of the sources.
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) break;          // fewer sources than asked: use what there is
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);  // positions are given relative to the listener
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);      // distance roll-off is computed by the voice
        // Groups may boost up to +20 dB. Web Audio's OpenAL refuses a maximum above 1 but
        // never clamps the gain, so there the refusal costs nothing.
        alSourcef(source, AL_MAX_GAIN, 16.0f);
        _slots.push_back(Slot{source, nullptr});
    }
    if (_slots.empty()) {
        FailOpen(mode, "no sources");
        return false;
    }
    for (int i = static_cast<int>(_slots.size()) - 1; i >= 0; --i) _free.push_back(i);
    _uploaded.reserve(64);
    _mode = mode;
    ++_generation;
    _paused = false;
    _exhaustedWarned = false;
    ApplyListenerVolume();
    Log::Info("AudioDevice: " + std::string(mode == DeviceMode::Loopback ? "loopback" : "default") + " output at " +
              std::to_string(_frequency) + " Hz with " + std::to_string(_slots.size()) + " voices");
    return true;
}

void AudioDevice::Close() {
    for (Slot& slot : _slots) {
        if (slot.owner) slot.owner->LoseSlot();
    }
    if (_context) {
        for (Slot& slot : _slots) {
            alSourceStop(slot.source);
            alSourcei(slot.source, AL_BUFFER, 0);
            alDeleteSources(1, &slot.source);
        }
        for (AudioClip* clip : _uploaded) {
            if (clip->_buffer != 0 && clip->_bufferGeneration == _generation) alDeleteBuffers(1, &clip->_buffer);
            clip->_buffer = 0;
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(Ctx(_context));
    }
    if (_device) alcCloseDevice(Dev(_device));
    _slots.clear();
    _free.clear();
    _uploaded.clear();
    _context = nullptr;
    _device = nullptr;
    _render = nullptr;
    _frequency = 0;
    _paused = false;
    _mode = DeviceMode::None;
}

bool AudioDevice::Render(int frames, float* interleaved) {
    if (frames <= 0 || interleaved == nullptr) return false;
    if (_mode != DeviceMode::Loopback) {
        std::memset(interleaved, 0, sizeof(float) * static_cast<std::size_t>(frames) * kChannels);
        return false;
    }
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(_render)(Dev(_device), interleaved, frames);
    return true;
}

void AudioDevice::Update() {
    if (!isOpen()) return;
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        AudioVoice* owner = _slots[i].owner;
        if (!owner) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(_slots[i].source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED || state == AL_INITIAL) {
            owner->LoseSlot();
            ReleaseSlot(static_cast<int>(i));
        } else {
            owner->ApplyDynamic();
        }
    }
}

void AudioDevice::SetPaused(bool paused) {
    if (!isOpen() || paused == _paused) return;
    _paused = paused;
    if (_mode != DeviceMode::Default) return;  // a loopback device only moves when rendered
    if (!alcIsExtensionPresent(Dev(_device), "ALC_SOFT_pause_device")) return;
    auto fn = reinterpret_cast<void(ALC_APIENTRY*)(ALCdevice*)>(
        alcGetProcAddress(Dev(_device), paused ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT"));
    if (fn) fn(Dev(_device));
}

int AudioDevice::AcquireSlot(AudioVoice* owner) {
    if (_free.empty()) {
        // Sounds that ended since the last Update() still hold their sources; take those back first.
        for (std::size_t i = 0; i < _slots.size(); ++i) {
            if (!_slots[i].owner) continue;
            ALint state = AL_PLAYING;
            alGetSourcei(_slots[i].source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) {
                _slots[i].owner->LoseSlot();
                ReleaseSlot(static_cast<int>(i));
            }
        }
    }
    if (_free.empty()) {
        if (!_exhaustedWarned) {
            Log::Warning("AudioDevice: all " + std::to_string(_slots.size()) + " voices are busy; a sound is dropped");
            _exhaustedWarned = true;
        }
        return -1;
    }
    const int slot = _free.back();
    _free.pop_back();
    _slots[static_cast<std::size_t>(slot)].owner = owner;
    return slot;
}

void AudioDevice::ReleaseSlot(int slot) {
    if (slot < 0 || slot >= static_cast<int>(_slots.size())) return;
    Slot& s = _slots[static_cast<std::size_t>(slot)];
    if (!s.owner) return;
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    s.owner = nullptr;
    _free.push_back(slot);
    _exhaustedWarned = false;
}

unsigned int AudioDevice::BufferFor(AudioClip& clip) {
    if (!isOpen()) return 0;
    if (clip._buffer != 0 && clip._bufferGeneration == _generation) return clip._buffer;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("AudioDevice: no buffer for clip '" + clip.name() + "'");
        return 0;
    }
    const ALenum format = clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, clip._pcm.data(), static_cast<ALsizei>(clip._pcm.size() * sizeof(std::int16_t)),
                 clip.frequency());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        Log::Error("AudioDevice: clip '" + clip.name() + "' cannot be uploaded");
        return 0;
    }
    clip._buffer = buffer;
    clip._bufferGeneration = _generation;
    if (std::find(_uploaded.begin(), _uploaded.end(), &clip) == _uploaded.end()) _uploaded.push_back(&clip);
    return buffer;
}

void AudioDevice::ReleaseClipBuffer(AudioClip& clip) {
    if (!g_deviceAlive) return;
    AudioDevice& device = Instance();
    auto it = std::find(device._uploaded.begin(), device._uploaded.end(), &clip);
    if (it == device._uploaded.end()) return;
    device._uploaded.erase(it);
    if (device._context && clip._buffer != 0 && clip._bufferGeneration == device._generation)
        alDeleteBuffers(1, &clip._buffer);
    clip._buffer = 0;
}

void AudioDevice::ApplyListenerVolume() {
    if (_context) alListenerf(AL_GAIN, AudioListener::volume());
}

}  // namespace platform::audio
