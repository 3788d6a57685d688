/*
 * Holds a shared list of the live priority components, which enter it in OnCreate and leave it in
 * OnDestroy, and elects the one whose listener may be on each time one is enabled or disabled.
 */
#include "framework/audio/audio_listener_priority.h"

#include <algorithm>

#include "framework/audio/sound_facade.h"

// A function-local static is built on first use, so it does not depend on the order of static
// initialisation.
std::vector<AudioListenerPriority*>& AudioListenerPriority::_instances() {
    static std::vector<AudioListenerPriority*> instances;
    return instances;
}

void AudioListenerPriority::OnCreate() {
    _listener = GetComponent<platform::AudioListener>();
    _instances().push_back(this);
}

void AudioListenerPriority::OnDestroy() {
    auto& all = _instances();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void AudioListenerPriority::OnEnable() { Refresh(); }
void AudioListenerPriority::OnDisable() { Refresh(); }

void AudioListenerPriority::Refresh() {
    // Switching listeners may enable or disable components that refresh in turn.
    if (_noRefreshCounter > 0) return;
    ++_noRefreshCounter;
    AudioListenerPriority* winner = nullptr;
    for (AudioListenerPriority* candidate : _instances()) {
        if (!candidate->isActiveAndEnabled()) continue;
        if (!winner || candidate->_priority > winner->_priority) winner = candidate;
    }
    // With no enabled candidate the winner is null, which switches all the listeners off.
    for (AudioListenerPriority* instance : _instances()) {
        if (platform::AudioListener* listener = instance->_listener.get()) listener->enabled(instance == winner);
    }
    --_noRefreshCounter;
}

void MakeAudioListenerFollowThisOnAwake::OnCreate() { SoundFacade::_pAudioListenerFollowTransform(&transform()); }
