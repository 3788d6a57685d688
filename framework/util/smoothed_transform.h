#pragma once
// Makes its scene node follow a target node, smoothing each position and rotation axis
// on its own (or ignoring it, or snapping to it).

#include <cstdint>

#include "framework/startup/initialisation_state.h"
#include "platform/scene/scene_object.h"

class SmoothedTransform : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[SmoothedTransform] ";

#define EVOLVE_SMOOTHED_TRANSFORM_SMOOTHING_TYPE_MEMBERS(X) X(IGNORE, 0) X(NO_SMOOTH, 1) X(EXP, 2) X(LAMBDA, 3)
    EVOLVE_MEMBER_ENUM(ESmoothingType, int32_t, EVOLVE_SMOOTHED_TRANSFORM_SMOOTHING_TYPE_MEMBERS)

    struct SmoothingSpec {
        ESmoothingType _type = ESmoothingType::IGNORE;
        float _param = 0;
        static void Describe(platform::TypeBuilder<SmoothingSpec>& t);
    };

    void SetTarget(platform::Transform* newTarget);
    platform::Transform* _pTarget() const { return _targetTransform.get(); }
    void DoSmoothing(float dt);

    // NO_SMOOTH snaps to the target; EXP takes a fixed fraction `smoothParam` of the way
    // per call; LAMBDA approaches with half-life `smoothParam`; IGNORE keeps the value.
    static float SmoothLinear(float valueCurrent, float valueTarget, ESmoothingType smoothType, float smoothParam,
                              float dt);
    // The same on angles in degrees, the short way round.
    static float SmoothAngular(float valueCurrent, float valueTarget, ESmoothingType smoothType, float smoothParam,
                               float dt);

    void OnUpdate() override;
    void OnFixedUpdate() override;
    void OnLateUpdate() override;

    static void Describe(platform::TypeBuilder<SmoothedTransform>& t);

    // Code set-up (the scene data sets these otherwise).
    void SetUpdateType(EUpdateType type) { _updateType = type; }
    void SetSpec(int axis, SmoothingSpec spec);  // 0..2 position x, y, z; 3..5 rotation x, y, z

private:
    platform::Ref<platform::Transform> _targetTransform;
    EUpdateType _updateType = EUpdateType::UPDATE;
    SmoothingSpec _smoothingSpecPosX;
    SmoothingSpec _smoothingSpecPosY;
    SmoothingSpec _smoothingSpecPosZ;
    SmoothingSpec _smoothingSpecRotX;
    SmoothingSpec _smoothingSpecRotY;
    SmoothingSpec _smoothingSpecRotZ;
};
