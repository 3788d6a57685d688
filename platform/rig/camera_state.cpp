#include "platform/rig/camera_state.h"

#include <cmath>

namespace platform {

namespace {

// Mixes the poses of two aiming cameras round their aim points: the offset from the aim
// turns about the vertical by the shorter way while its height and its horizontal reach
// are mixed linearly (a swing round the side, never a swoop over the top), the camera
// looks at the mixed aim, and what each end adds to that look (noise, an aim that lags
// behind a damped turn) is mixed along the shorter arc. False when a camera sits on its
// own aim point.
bool OrbitAim(const CameraState& a, const CameraState& b, float t, CameraState& out) {
    const Vector3 offsetA = a.position - a.aim, offsetB = b.position - b.aim;
    constexpr float kMinDistance = 1e-3f;
    if (offsetA.sqrMagnitude() < kMinDistance * kMinDistance || offsetB.sqrMagnitude() < kMinDistance * kMinDistance)
        return false;
    const float yawA = std::atan2(offsetA.x, offsetA.z), yawB = std::atan2(offsetB.x, offsetB.z);
    float turn = yawB - yawA;
    if (turn > Mathf::PI) turn -= 2 * Mathf::PI;
    if (turn < -Mathf::PI) turn += 2 * Mathf::PI;
    const float yaw = yawA + turn * t;
    const float reach = Mathf::LerpUnclamped(std::hypot(offsetA.x, offsetA.z), std::hypot(offsetB.x, offsetB.z), t);
    const Vector3 offset(std::sin(yaw) * reach, Mathf::LerpUnclamped(offsetA.y, offsetB.y, t), std::cos(yaw) * reach);
    if (offset.sqrMagnitude() < kMinDistance * kMinDistance) return false;

    const Quaternion lookA = Quaternion::LookRotation(-offsetA), lookB = Quaternion::LookRotation(-offsetB);
    const Quaternion rest =
        Quaternion::Slerp(Quaternion::Inverse(lookA) * a.rotation, Quaternion::Inverse(lookB) * b.rotation, t);
    out.aim = Vector3::LerpUnclamped(a.aim, b.aim, t);
    out.hasAim = true;
    out.position = out.aim + offset;
    out.rotation = Quaternion::LookRotation(-offset) * rest;
    return true;
}

}  // namespace

CameraState CameraState::Lerp(const CameraState& a, const CameraState& b, float t) {
    if (!(t > 0.0f)) return a;  // NaN reads as the start
    if (t >= 1.0f) return b;
    CameraState out;
    if (!(a.hasAim && b.hasAim && OrbitAim(a, b, t, out))) {
        out.position = Vector3::LerpUnclamped(a.position, b.position, t);
        out.rotation = Quaternion::Slerp(a.rotation, b.rotation, t);
    }
    out.lens.fieldOfView = Mathf::LerpUnclamped(a.lens.fieldOfView, b.lens.fieldOfView, t);
    out.lens.nearClipPlane = Mathf::LerpUnclamped(a.lens.nearClipPlane, b.lens.nearClipPlane, t);
    out.lens.farClipPlane = Mathf::LerpUnclamped(a.lens.farClipPlane, b.lens.farClipPlane, t);
    return out;
}

float BlendDefinition::Weight(float progress) const {
    if (isCut()) return 1.0f;
    progress = Mathf::Clamp01(progress);
    switch (style) {
        case BlendStyle::Linear: return progress;
        case BlendStyle::EaseInOut: return Mathf::SmoothStep(0.0f, 1.0f, progress);
        case BlendStyle::Cut: break;
    }
    return 1.0f;
}

}  // namespace platform
