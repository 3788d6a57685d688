#pragma once
// Camera helpers for picking points in the world from the screen.

#include "platform/math/math.h"

namespace platform {
class Camera;
}

namespace QuarroEngine {

class CameraUtils {
public:
    // The point of `worldPlane` seen at the viewport point `viewPos` (0..1 in x and y) of
    // `camera`. False, with `worldPos` zero, without a camera or when the ray through the
    // point misses the plane (parallel, or the plane lies behind the camera).
    static bool ViewToWorldPositionOnPlane(const platform::Camera* camera, const platform::Vector2& viewPos,
                                           const platform::Plane& worldPlane, platform::Vector3& worldPos);
};

}  // namespace QuarroEngine
