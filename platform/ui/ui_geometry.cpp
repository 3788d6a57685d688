/*
 * Turns a screen pixel into a ray and finds where it meets a rectangle's plane, then maps that
 * world point into the rectangle's local units to test it against the edges. The public queries
 * all go through detail::ScreenToPlane, so a miss there makes them return false and leaves any
 * output argument unwritten.
 */
#include "platform/ui/ui_geometry.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace platform {

namespace detail {
bool ScreenToPlane(const Transform& plane, Vector2 screenPoint, Camera* camera, Vector3& world) {
    const Vector3 normal = plane.rotation() * Vector3::forward();
    const Vector3 origin = plane.position();
    Ray ray;
    if (camera) {
        ray = camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0));
    } else {
        // Overlay: the screen is the world's x-y plane, seen along +z.
        ray = Ray(Vector3(screenPoint.x, screenPoint.y, origin.z - 1000.0f), Vector3::forward());
    }
    const float denom = Vector3::Dot(ray.direction, normal);
    // A ray almost parallel to the plane would divide by nearly zero below. Only the size of denom
    // counts, so a plane seen from its back is still hit.
    if (std::fabs(denom) < 1e-6f) return false;
    // Distance along the ray at which it meets the plane. An unrotated overlay rectangle gives t =
    // 1000, since the ray starts that far in front of it.
    const float t = Vector3::Dot(origin - ray.origin, normal) / denom;
    if (t < 0) return false;
    world = ray.GetPoint(t);
    return true;
}
}  // namespace detail

bool UiGeometry::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, Camera* camera,
                                                    Vector3& world) {
    return detail::ScreenToPlane(rect, screenPoint, camera, world);
}

bool UiGeometry::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, Camera* camera,
                                                    Vector2& local) {
    Vector3 world;
    if (!detail::ScreenToPlane(rect, screenPoint, camera, world)) return false;
    const Vector3 l = rect.InverseTransformPoint(world);
    local = Vector2(l.x, l.y);
    return true;
}

bool UiGeometry::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    const Rect r = rect.rect();
    // Points on any of the four edges count as inside.
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace platform
