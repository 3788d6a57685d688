#pragma once
// Only one audio listener may be heard from. Each AudioListenerPriority speaks for the
// listener on its object; whenever one is enabled or disabled, the enabled one of highest
// priority (the first on a tie) gets its listener switched on and every other off.
//
// MakeAudioListenerFollowThisOnAwake: the sound facade's listener follows this object.

#include <vector>

#include "platform/audio/audio_components.h"
#include "platform/scene/scene_object.h"

class AudioListenerPriority : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[AudioListenerPriority] ";

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    int _pPriority() const { return _priority; }

    static void Describe(platform::TypeBuilder<AudioListenerPriority>& t) {
        t.Field("_priority", &AudioListenerPriority::_priority);
    }

private:
    static void Refresh();
    static std::vector<AudioListenerPriority*>& _instances();

    inline static int _noRefreshCounter = 0;
    int _priority = 0;
    platform::Ref<platform::AudioListener> _listener;
};

class MakeAudioListenerFollowThisOnAwake : public platform::Component {
public:
    void OnCreate() override;
};
