#pragma once
// What a virtual camera hands to the brain each frame: a pose and a lens, and how two of
// them are mixed while the brain blends from one camera to the next.

#include "platform/data/fields.h"
#include "platform/math/math.h"

namespace platform {

// The optics a virtual camera asks of the real camera.
struct LensSettings {
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;

    static void Describe(TypeBuilder<LensSettings>& t) {
        t.Field("fieldOfView", &LensSettings::fieldOfView)
            .Field("nearClipPlane", &LensSettings::nearClipPlane)
            .Field("farClipPlane", &LensSettings::farClipPlane);
    }
};

struct CameraState {
    Vector3 position;
    Quaternion rotation;
    LensSettings lens;
    // The point a camera with a look-at target aims at (`hasAim`).
    bool hasAim = false;
    Vector3 aim;

    // Lens mixed linearly; t clamped to 0..1 and the ends returned exactly, so a finished
    // blend sits exactly on its target. When both ends aim at a point, the camera swings
    // round the moving mix of their aim points (about the vertical, its height mixed
    // linearly) and keeps looking at it: a straight line between a camera in front of a
    // vehicle and one behind it would pass the vehicle and turn the view away from it
    // half-way. Otherwise the position is mixed linearly and the rotation along the
    // shorter arc.
    static CameraState Lerp(const CameraState& a, const CameraState& b, float t);
};

#define EVOLVE_BLEND_STYLE_MEMBERS(X) X(Cut) X(EaseInOut) X(Linear)
EVOLVE_ENUM(BlendStyle, int, EVOLVE_BLEND_STYLE_MEMBERS)

// How the brain moves from one live camera to the next.
struct BlendDefinition {
    BlendStyle style = BlendStyle::EaseInOut;
    float time = 2.0f;  // seconds; 0 (or Cut) switches at once

    bool isCut() const { return style == BlendStyle::Cut || time <= 0.0f; }
    // The weight of the incoming camera at `progress` (0..1 of the blend time).
    float Weight(float progress) const;

    static void Describe(TypeBuilder<BlendDefinition>& t) {
        t.Field("style", &BlendDefinition::style).Field("time", &BlendDefinition::time);
    }
};

}  // namespace platform
