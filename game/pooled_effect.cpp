#include "game/pooled_effect.h"

#include "platform/render/particle_system.h"
#include "platform/scene/scene_object.h"

void PooledEffect::OnInstantiated(PrefabPool& pool) {
    _pool = &pool;
    std::vector<platform::ParticleSystem*> found;
    sceneObject().GetComponentsInChildren<platform::ParticleSystem>(found, true);
    _systems.assign(found.begin(), found.end());
}

void PooledEffect::OnAllocatedFromPool() {
    // The pool activates a clone before it moves it: systems that played on activation
    // sent their first burst out at the container. Start them again where they are now.
    for (auto& system : _systems) {
        if (!system) continue;
        system->Stop(true);
        system->Play();
    }
}

bool PooledEffect::_pIsPlaying() const {
    for (const auto& system : _systems)
        if (system && system->isPlaying()) return true;
    return false;
}

void PooledEffect::OnUpdate() {
    if (_pool && !_pIsPlaying()) _pool->ReturnToPool(&sceneObject());
}

void PooledEffect::Describe(platform::TypeBuilder<PooledEffect>&) {}
