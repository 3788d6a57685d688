#pragma once
// The component on every vehicle template: tags the vehicle for the track objects, gives it
// a trigger box and a slightly smaller solid box, turns its wheels, bends its body with the
// steering and lights its ramp effects tier by tier as the power gauge fills.

#include <vector>

#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace platform {
class BendDeformer;
class BoxCollider;
class Transform;
}  // namespace platform

class Vehicle : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[Vehicle] ";
    static constexpr float WHEEL_SPEED = 400;
    static constexpr float MAX_BEND_ANGLE = 50;
    static constexpr float BEND_FACTOR = 10;
    static constexpr float BEND_REBOUND = 5;
    static constexpr float INPUT_THRESHOLD = 0.5f;

    // Linear from _scale.x to _scale.y by `step` clamped to 0..1.
    float GetScale(float step) const;
    // Switches every ramp effect off.
    void RemoveAllPfxs();
    // The solid box made at creation from the template's box; null without one.
    platform::BoxCollider* _pSolidBox() const { return _solidBox.get(); }

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<Vehicle>& t);

    platform::Vector2 _scale{1, 1.5f};
    std::vector<platform::Ref<platform::Transform>> _wheels = std::vector<platform::Ref<platform::Transform>>(4);
    std::vector<platform::Ref<platform::SceneObject>> _rampPfxs;
    // Below this body speed the ramp flames go out: they belong to a vehicle that is being
    // thrown up the ramp or through the air, not to one that has come to rest. The speed a
    // ramp gives depends on the world's scale and the ramp's tuning, so the content sets it.
    float _minSpeedForRampPfxs = 100;
    std::vector<platform::Ref<platform::BendDeformer>> _bends;

private:
    void OnPowerTap();

    platform::Ref<platform::BoxCollider> _solidBox;
};
