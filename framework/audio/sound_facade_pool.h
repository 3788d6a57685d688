#pragma once
// The sound facade's pooled sound elements: a fixed set of child objects of the facade,
// each with its own audio source, made once when the facade starts and lent out per sound.
//
// The pool keeps a stack of free slots and the slots in use in the order they were first
// taken. When none is free, a request takes the element of the least important sound that
// is less important than itself (the earliest among equals); that sound's caller is not
// told it ended.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/audio/sound_facade_info.h"
#include "framework/audio/sound_spawn_behaviour.h"
#include "platform/audio/audio_components.h"
#include "platform/scene/scene_object.h"

class SoundFacadePooledElement : public platform::Component {
public:
    using OnCompleted = std::function<void(SoundFacadePooledElement&)>;
    using OnCompletedBespoke = std::function<void(SoundFacadeSoundEffectInfo&)>;

    platform::AudioSource* _pAudioSource() const { return _audioSource.get(); }
    void _pAudioSource(platform::AudioSource* source) { _audioSource = source; }
    const std::string& _pTag() const { return _tag; }
    void _pTag(std::string_view tag) { _tag.assign(tag.data(), tag.size()); }
    // The current group's pool priority (0 without one).
    int _pPriority() const { return _soundEffectInfo ? _soundEffectInfo->poolPriority : 0; }
    SoundFacadeSoundEffectInfo* _pSoundEffectInfo() const { return _soundEffectInfo; }
    platform::Transform* _pTrackableTransform() const { return _trackableTransform.get(); }
    bool _pStartedPlaying() const { return _startedPlaying; }

    // Loads a sound of `src` (a random clip) and starts it now, or after `delay` seconds of
    // unscaled time in a later update. `isModified` says the element was already playing
    // this group; the behaviour then decides whether it restarts. Returns the source.
    platform::AudioSource* LoadAudio(SoundFacadeSoundEffectInfo& src, float delay, OnCompleted onCompleted,
                                     OnCompletedBespoke onCompletedBespoke, std::string_view tagName,
                                     std::shared_ptr<SoundSpawnBehaviourBase> soundSpawnBehaviour,
                                     const platform::Vector3& position, platform::Transform* tf, bool isModified,
                                     bool isLoop);
    // Starts a delayed sound when its time comes; reports completion once the sound has
    // ended or was stopped.
    void UpdateElement();
    // Keeps the source on its tracked transform.
    void LateUpdateElement();
    // Stops the sound; one that has not started yet never will. Completion follows in the
    // next update.
    void Stop();
    // The element is taken for a more important sound: stop without telling the caller.
    void OnHijack();

private:
    void ApplyGroupSettings();
    void StartPlaying();

    platform::Ref<platform::AudioSource> _audioSource;
    SoundFacadeSoundEffectInfo* _soundEffectInfo = nullptr;
    OnCompleted _onCompleted;
    OnCompletedBespoke _onCompletedBespoke;
    std::string _tag;
    float _startTime = -1;
    bool _startedPlaying = false;
    platform::Ref<platform::Transform> _trackableTransform;
    std::shared_ptr<SoundSpawnBehaviourBase> _spawnBehaviour;
};

class SoundFacadePool {
public:
    // Makes `size` elements named nameIdentifier + "SFXPool" + slot under `parent`.
    SoundFacadePool(int size, std::string_view nameIdentifier, platform::Transform* parent);

    // A free element, else one taken from a sound of lower priority, else null.
    SoundFacadePooledElement* GetFreeElement(int priority);
    // The first element in use (in order of use) playing the group named `soundGroupName`.
    SoundFacadePooledElement* GetExistingElementByGroupName(std::string_view soundGroupName) const;
    void ReturnToPool(SoundFacadePooledElement& element);

    void UpdateUsedElements();
    void LateUpdateUsedElements();

    void StopAll();
    void StopAllByGroupName(std::string_view name);
    void StopAllByClipName(std::string_view name);
    void StopAllByTag(std::string_view tag);
    void StopAllByTransform(const platform::Transform* transform);

    platform::AudioSource* FindActiveAudioSourceByTag(std::string_view tag) const;
    platform::AudioSource* FindActiveAudioSource(std::string_view clipName) const;
    // Append the sources of the matching elements in use to `list`.
    void FindActiveAudioSourcesByTag(std::string_view tag, std::vector<platform::AudioSource*>& list) const;
    void FindActiveAudioSources(std::string_view clipName, std::vector<platform::AudioSource*>& list) const;
    SoundFacadePooledElement* FindActiveAudioElementByTransform(const platform::Transform* transform) const;

    // The names of the free elements, then of those in use.
    std::string ReportPools();

    int _pPoolSize() const { return _poolSize; }
    int _pUsedCount() const { return _usedElementHead + 1; }
    // The element in use at `index` of the use order.
    SoundFacadePooledElement* UsedElementAt(int index) const;

private:
    template <class Match>
    void StopWhere(Match match);
    template <class Match>
    SoundFacadePooledElement* FirstWhere(Match match) const;

    std::vector<platform::Ref<SoundFacadePooledElement>> _poolElements;
    std::vector<int> _unusedElements;
    int _unusedElementHead = -1;
    std::vector<int> _usedElements;
    int _usedElementHead = -1;
    int _poolSize = 0;
    std::string _dummySB;
};
