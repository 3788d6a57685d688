/*
 * Keeps the spawn behaviours in one shared map and holds the steps that change a sound left
 * playing. Until Register has run, Find returns null for the built-in names, which a pooled
 * element treats as a restart.
 */
#include "framework/audio/sound_spawn_behaviour.h"

#include "platform/audio/audio_components.h"

SoundSpawnBehaviourBase::Registry& SoundSpawnBehaviourBase::_allBehaviours() {
    static Registry behaviours;
    return behaviours;
}

std::shared_ptr<SoundSpawnBehaviourBase> SoundSpawnBehaviourBase::Find(std::string_view name) {
    Registry& all = _allBehaviours();
    auto it = all.find(name);
    return it == all.end() ? nullptr : it->second;
}

void SoundSpawnBehaviourBase::Add(std::shared_ptr<SoundSpawnBehaviourBase> behaviour) {
    if (!behaviour) return;
    std::string name(behaviour->_pBehaviourName());
    _allBehaviours()[std::move(name)] = std::move(behaviour);
}

void SoundSpawnBehaviourIncreaseExistingVolume::OnSoundContinue(platform::AudioSource& source) {
    // Steps add up over continued requests: 0.5 becomes 0.6, then 0.7, until the next start
    // applies the group's volume again.
    source.volume(source.volume() + 0.1f);
}

void SoundSpawnBehaviourIncreasePitch::OnSoundContinue(platform::AudioSource& source) {
    source.pitch(source.pitch() + 0.1f);
}

void SoundSpawnBehaviourRegistrar::Register() {
    SoundSpawnBehaviourBase::Register();
    SoundSpawnBehaviourRetrigger::Register();
    SoundSpawnBehaviourIncreaseExistingVolume::Register();
    SoundSpawnBehaviourIncreasePitch::Register();
}
