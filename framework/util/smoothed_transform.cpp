/*
 * Moves the component's own transform towards a target, one position or Euler axis at a time. The
 * three update callbacks compare _updateType with their own phase, so at most one of them drives
 * DoSmoothing. That method reads both transforms, runs each axis through its own spec and writes
 * the result back. SmoothAngular wraps the angle difference and leaves the actual smoothing to
 * SmoothLinear.
 */
#include "framework/util/smoothed_transform.h"

#include <cmath>

#include "framework/util/math_helper.h"
#include "platform/time/time.h"

using platform::Vector3;

void SmoothedTransform::SmoothingSpec::Describe(platform::TypeBuilder<SmoothingSpec>& t) {
    t.Field("_type", &SmoothingSpec::_type).Field("_param", &SmoothingSpec::_param);
}

void SmoothedTransform::Describe(platform::TypeBuilder<SmoothedTransform>& t) {
    t.Field("_targetTransform", &SmoothedTransform::_targetTransform)
        .Field("_updateType", &SmoothedTransform::_updateType)
        .Field("_smoothingSpecPosX", &SmoothedTransform::_smoothingSpecPosX)
        .Field("_smoothingSpecPosY", &SmoothedTransform::_smoothingSpecPosY)
        .Field("_smoothingSpecPosZ", &SmoothedTransform::_smoothingSpecPosZ)
        .Field("_smoothingSpecRotX", &SmoothedTransform::_smoothingSpecRotX)
        .Field("_smoothingSpecRotY", &SmoothedTransform::_smoothingSpecRotY)
        .Field("_smoothingSpecRotZ", &SmoothedTransform::_smoothingSpecRotZ);
}

void SmoothedTransform::SetSpec(int axis, SmoothingSpec spec) {
    // The order of this array gives the axis number its meaning: 4 selects _smoothingSpecRotY.
    // Numbers outside 0..5 are ignored.
    SmoothingSpec* specs[] = {&_smoothingSpecPosX, &_smoothingSpecPosY, &_smoothingSpecPosZ,
                              &_smoothingSpecRotX, &_smoothingSpecRotY, &_smoothingSpecRotZ};
    if (axis >= 0 && axis < 6) *specs[axis] = spec;
}

void SmoothedTransform::SetTarget(platform::Transform* newTarget) {
    // Null is accepted and clears the target, after which DoSmoothing leaves the node where it is.
    if (_targetTransform.get() != newTarget) _targetTransform = newTarget;
}

void SmoothedTransform::OnUpdate() {
    if (_updateType == EUpdateType::UPDATE) DoSmoothing(platform::Time::deltaTime());
}

void SmoothedTransform::OnFixedUpdate() {
    // Passes the fixed step rather than the frame time, so that LAMBDA smoothing matches the rate
    // of this callback.
    if (_updateType == EUpdateType::FIXED_UPDATE) DoSmoothing(platform::Time::fixedDeltaTime());
}

void SmoothedTransform::OnLateUpdate() {
    if (_updateType == EUpdateType::LATE_UPDATE) DoSmoothing(platform::Time::deltaTime());
}

void SmoothedTransform::DoSmoothing(float dt) {
    platform::Transform* target = _targetTransform.get();
    if (!target) return;
    platform::Transform& own = transform();
    const Vector3 targetPos = target->position();
    const Vector3 targetRot = target->eulerAngles();
    // Starts from the node's own values, so an ignored position axis is written back unchanged.
    Vector3 pos = own.position();
    Vector3 rot = own.eulerAngles();
    const SmoothingSpec* posSpecs[] = {&_smoothingSpecPosX, &_smoothingSpecPosY, &_smoothingSpecPosZ};
    const SmoothingSpec* rotSpecs[] = {&_smoothingSpecRotX, &_smoothingSpecRotY, &_smoothingSpecRotZ};
    for (int i = 0; i < 3; ++i) {
        pos[i] = SmoothLinear(pos[i], targetPos[i], posSpecs[i]->_type, posSpecs[i]->_param, dt);
        rot[i] = SmoothAngular(rot[i], targetRot[i], rotSpecs[i]->_type, rotSpecs[i]->_param, dt);
    }
    own.position(pos);
    own.eulerAngles(rot);
}

float SmoothedTransform::SmoothLinear(float valueCurrent, float valueTarget, ESmoothingType smoothType,
                                      float smoothParam, float dt) {
    switch (smoothType) {
        case ESmoothingType::NO_SMOOTH: return valueTarget;
        // Doesn't use dt, so the speed depends on how often it is called. From 10 towards 20 with
        // 0.25, one call gives 12.5.
        case ESmoothingType::EXP: return valueCurrent - (valueCurrent - valueTarget) * smoothParam;
        case ESmoothingType::LAMBDA: return MathHelper::LambdaApproach(valueCurrent, valueTarget, smoothParam, dt);
        case ESmoothingType::IGNORE:
        default: return valueCurrent;
    }
}

float SmoothedTransform::SmoothAngular(float valueCurrent, float valueTarget, ESmoothingType smoothType,
                                       float smoothParam, float dt) {
    float diff = valueCurrent - valueTarget;
    // Into -180..180 as whole turns; a remainder instead of a loop, so a huge angle
    // cannot stall the frame.
    if (std::isfinite(diff) && (diff > 180.0f || diff < -180.0f)) {
        // fmod keeps the sign and leaves less than one turn, so a single correction is enough: 350
        // towards 10 differs by 340, which becomes -20. Infinite or NaN differences skip this
        // step.
        diff = std::fmod(diff, 360.0f);
        if (diff > 180.0f) diff -= 360.0f;
        else if (diff < -180.0f) diff += 360.0f;
    }
    // Smooths the difference towards 0 and adds the target back. For 350 towards 10, EXP with 0.5
    // turns -20 into -10 and returns 0. The result isn't normalised: IGNORE returns -10 here, the
    // same angle as 350.
    return SmoothLinear(diff, 0.0f, smoothType, smoothParam, dt) + valueTarget;
}
