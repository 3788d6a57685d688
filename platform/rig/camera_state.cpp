#include "platform/rig/camera_state.h"

namespace platform {

namespace {

// Mixes the poses of two aiming cameras round their aim points: the offset from the aim
// turns and stretches from one end's to the other's, the camera looks at the mixed aim,
// and what each end adds to that look (noise, an aim that lags behind a damped turn) is
// mixed along the shorter arc. False when a camera sits on its own aim point.
bool OrbitAim(const CameraState& a, const CameraState& b, float t, CameraState& out) {
    const Vector3 offsetA = a.position - a.aim, offsetB = b.position - b.aim;
    constexpr float kMinDistance = 1e-3f;
    if (offsetA.sqrMagnitude() < kMinDistance * kMinDistance || offsetB.sqrMagnitude() < kMinDistance * kMinDistance)
        return false;
    const Quaternion lookA = Quaternion::LookRotation(-offsetA), lookB = Quaternion::LookRotation(-offsetB);
    const Quaternion rest = Quaternion::Slerp(Quaternion::Inverse(lookA) * a.rotation,
                                              Quaternion::Inverse(lookB) * b.rotation, t);
    const Vector3 offset = Vector3::SlerpUnclamped(offsetA, offsetB, t);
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
