#pragma once
// A breakable wall: the first vehicle through it breaks it into flying fragments, with a
// wall-break sound and a vibration (at most one of each per quarter second, however many
// walls break together) and a camera shake per wall.

#include "platform/core/event.h"
#include "platform/scene/component.h"

namespace platform {
class Collider;
class SceneObject;
struct Collision;
}  // namespace platform

class Destructable : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[Destructable] ";
    // Walls breaking closer together than this share one sound and one vibration.
    static constexpr double WALL_BREAK_SFX_INTERVAL = 0.25;

    // Raised for every wall that breaks.
    static inline platform::Event<> _OnDestruction;

    void OnCreate() override;
    void OnStart() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnCollisionEnter(const platform::Collision& collision) override;

    // Breaks the wall when `collisionObj` is a vehicle and the wall still stands.
    void Destroy(platform::SceneObject* collisionObj);

    bool _pIsDestroyed() const { return _isDestroyed; }
    static double _pLastWallBreakSfxTime() { return _lastWallBreakSfxTime; }
    // Forgets the last sound's time (tests restart the clock).
    static void ResetForTests() { _lastWallBreakSfxTime = 0; }

    static void Describe(platform::TypeBuilder<Destructable>& t);

    float _cameraShakeIntensity = 10;
    float _cameraShakeDuration = 0.2f;

private:
    bool _isDestroyed = false;
    static inline double _lastWallBreakSfxTime = 0;
};
