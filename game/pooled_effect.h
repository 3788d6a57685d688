#pragma once
// A particle effect that lives in a prefab pool: each hand-out plays it afresh where the
// pool put it, and once every one of its particle systems has finished it goes back to
// its pool by itself. Sits on the pooled template's root object.

#include <vector>

#include "framework/pools/prefab_pool.h"
#include "platform/scene/component.h"

namespace platform {
class ParticleSystem;
}

class PooledEffect : public platform::Component, public IPoolCallbacks {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[PooledEffect] ";

    void OnInstantiated(PrefabPool& pool) override;
    void OnAllocatedFromPool() override;
    void OnReturnToPool() override {}

    void OnUpdate() override;

    PrefabPool* _pPool() const { return _pool.get(); }
    // Whether any of its particle systems is still playing.
    bool _pIsPlaying() const;

    static void Describe(platform::TypeBuilder<PooledEffect>& t);

private:
    platform::Ref<PrefabPool> _pool;
    std::vector<platform::Ref<platform::ParticleSystem>> _systems;
};
