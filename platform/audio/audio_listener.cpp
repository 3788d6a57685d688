#include "platform/audio/audio_listener.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/core/log.h"

namespace platform::audio {

namespace {

// Enabled listeners in the order they were enabled; the last one is live.
std::vector<AudioListener*>& Enabled() {
    static std::vector<AudioListener*> list;
    return list;
}

float g_volume = 1.0f;

}  // namespace

AudioListener::AudioListener() { SetEnabled(true); }

AudioListener::~AudioListener() { SetEnabled(false); }

void AudioListener::SetEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    auto& list = Enabled();
    if (enabled) {
        if (!list.empty())
            Log::Warning("AudioListener: " + std::to_string(list.size() + 1) +
                         " listeners are enabled; only the one enabled last is heard");
        list.push_back(this);
    } else {
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void AudioListener::SetRotation(Quaternion rotation) {
    // A zero quaternion (an unset transform) would wipe out every direction; keep the last good one.
    const float norm = std::sqrt(Quaternion::Dot(rotation, rotation));
    if (!(norm > 1e-6f)) return;
    _rotation = Quaternion(rotation.x / norm, rotation.y / norm, rotation.z / norm, rotation.w / norm);
}

AudioListener* AudioListener::Active() {
    const auto& list = Enabled();
    return list.empty() ? nullptr : list.back();
}

float AudioListener::volume() { return g_volume; }

void AudioListener::SetVolume(float volume) {
    if (std::isnan(volume)) return;
    g_volume = std::clamp(volume, 0.0f, 1.0f);
    AudioDevice::Instance().ApplyListenerVolume();
}

}  // namespace platform::audio
