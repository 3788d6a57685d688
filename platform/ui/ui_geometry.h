#pragma once
// Screen points and UI rectangles. Screen points are pixels from the bottom left; a null
// camera means an overlay canvas (world x, y are pixels).

#include "platform/math/math.h"

namespace platform {

class Camera;
class RectTransform;
class Transform;

class UiGeometry {
public:
    // The world point on the rectangle's plane under the screen point, seen through
    // `camera`. False when the ray misses the plane (parallel, or the plane is behind).
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, Camera* camera,
                                                   Vector3& world);
    // The same point in the rectangle's local units (relative to its pivot).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, Camera* camera,
                                                   Vector2& local);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, Camera* camera);
};

}  // namespace platform
