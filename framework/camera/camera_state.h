#pragma once
// A snapshot of a camera: where its node stands and how it looks (clip planes and vertical
// field of view). Snapshots are plain values, so blends can keep their own copies and mix
// them without touching the cameras they came from.

#include "platform/math/math.h"

namespace platform {
class Camera;
}

namespace QuarroEngine {

class CameraState {
public:
    static constexpr const char* LOG_TAG = "[CameraState] ";

    CameraState() = default;
    CameraState(const CameraState& other) = default;
    CameraState& operator=(const CameraState& other) = default;
    // Captures the camera (a null camera logs an error and leaves the defaults).
    CameraState(const platform::Camera* camera);  // NOLINT: converts implicitly on purpose
    CameraState(const platform::Camera& camera);  // NOLINT

    void CopyFrom(const CameraState& other) { *this = other; }
    void CopyFrom(const platform::Camera* camera);
    void CopyFrom(const platform::Camera& camera) { CopyFrom(&camera); }
    // Writes the node's world pose, clip planes and field of view to the camera.
    void CopyTo(platform::Camera* camera) const;
    void CopyTo(platform::Camera& camera) const { CopyTo(&camera); }

    // Position and clip planes and field of view linearly, rotation spherically; t is
    // clamped to 0..1. `result` may be one of the inputs.
    static void Lerp(const CameraState& startState, const CameraState& endState, float t, CameraState& result);
    static CameraState Lerp(const CameraState& startState, const CameraState& endState, float t);

    const platform::Vector3& _pPosition() const { return _position; }
    void _pPosition(const platform::Vector3& value) { _position = value; }
    const platform::Quaternion& _pRotation() const { return _rotation; }
    void _pRotation(const platform::Quaternion& value) { _rotation = value; }
    float _pNearClip() const { return _nearClip; }
    void _pNearClip(float value) { _nearClip = value; }
    float _pFarClip() const { return _farClip; }
    void _pFarClip(float value) { _farClip = value; }
    float _pFieldOfView() const { return _fieldOfView; }
    void _pFieldOfView(float value) { _fieldOfView = value; }

private:
    platform::Vector3 _position;
    platform::Quaternion _rotation = platform::Quaternion::identity();
    float _nearClip = 0.3f;
    float _farClip = 1000.0f;
    float _fieldOfView = 60.0f;
};

}  // namespace QuarroEngine
