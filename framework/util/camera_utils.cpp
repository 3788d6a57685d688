/*
 * Finds the world point under a viewport point by cutting the camera's ray through it with a
 * plane.
 */
#include "framework/util/camera_utils.h"

#include "platform/render/camera.h"

namespace QuarroEngine {

bool CameraUtils::ViewToWorldPositionOnPlane(const platform::Camera* camera, const platform::Vector2& viewPos,
                                             const platform::Plane& worldPlane, platform::Vector3& worldPos) {
    worldPos = platform::Vector3::zero();
    if (!camera) return false;
    const platform::Ray ray = camera->ViewportPointToRay(platform::Vector3(viewPos.x, viewPos.y, 0));
    float enter = 0;
    if (!worldPlane.Raycast(ray, enter)) return false;
    // A ray from (0, 10, 0) along (0, -1, 0) with enter 10 gives (0, 0, 0).
    worldPos = ray.origin + ray.direction * enter;
    return true;
}

}  // namespace QuarroEngine
