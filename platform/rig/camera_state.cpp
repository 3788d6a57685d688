#include "platform/rig/camera_state.h"

namespace platform {

CameraState CameraState::Lerp(const CameraState& a, const CameraState& b, float t) {
    if (!(t > 0.0f)) return a;  // NaN reads as the start
    if (t >= 1.0f) return b;
    CameraState out;
    out.position = Vector3::LerpUnclamped(a.position, b.position, t);
    out.rotation = Quaternion::Slerp(a.rotation, b.rotation, t);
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
