/*
 * Copies pose, clip planes and field of view between cameras and snapshots, and mixes two
 * snapshots into a third. The constructors go through CopyFrom and the returning Lerp through the
 * one with an output argument, so each rule stands in one place.
 */
#include "framework/camera/camera_state.h"

#include <string>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/scene/transform.h"

namespace QuarroEngine {

using platform::Mathf;
using platform::Quaternion;
using platform::Vector3;

CameraState::CameraState(const platform::Camera* camera) { CopyFrom(camera); }

CameraState::CameraState(const platform::Camera& camera) { CopyFrom(&camera); }

void CameraState::CopyFrom(const platform::Camera* camera) {
    // The snapshot keeps the values it had, which for a new one are the member defaults.
    if (!camera) {
        platform::Log::Error(std::string(LOG_TAG) + "CopyFrom: no camera to capture.");
        return;
    }
    const platform::Transform& node = camera->transform();
    _position = node.position();
    _rotation = node.rotation();
    _nearClip = camera->nearClipPlane;
    _farClip = camera->farClipPlane;
    _fieldOfView = camera->fieldOfView;
}

void CameraState::CopyTo(platform::Camera* camera) const {
    if (!camera) {
        platform::Log::Error(std::string(LOG_TAG) + "CopyTo: no camera to write to.");
        return;
    }
    camera->transform().SetPositionAndRotation(_position, _rotation);
    camera->nearClipPlane = _nearClip;
    camera->farClipPlane = _farClip;
    camera->fieldOfView = _fieldOfView;
}

void CameraState::Lerp(const CameraState& startState, const CameraState& endState, float t, CameraState& result) {
    // A t of 1.5 acts as 1, so an easing curve that overshoots stops at the end state. Between the
    // ends, fields of view of 60 and 40 at 0.25 give 55.
    t = Mathf::Clamp01(t);
    // Read both ends before writing: `result` may be one of them.
    const Vector3 position = Vector3::Lerp(startState._position, endState._position, t);
    // Slerp turns at an even rate as t grows, which a plain mix of the components would not.
    const Quaternion rotation = Quaternion::Slerp(startState._rotation, endState._rotation, t);
    const float nearClip = Mathf::Lerp(startState._nearClip, endState._nearClip, t);
    const float farClip = Mathf::Lerp(startState._farClip, endState._farClip, t);
    const float fieldOfView = Mathf::Lerp(startState._fieldOfView, endState._fieldOfView, t);
    result._position = position;
    result._rotation = rotation;
    result._nearClip = nearClip;
    result._farClip = farClip;
    result._fieldOfView = fieldOfView;
}

CameraState CameraState::Lerp(const CameraState& startState, const CameraState& endState, float t) {
    CameraState result;
    Lerp(startState, endState, t, result);
    return result;
}

}  // namespace QuarroEngine
