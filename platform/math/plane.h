#pragma once
// An infinite plane: the points p with Dot(normal, p) + distance = 0. The normal is unit length and
// points to the plane's positive side.

#include <string>

#include "platform/math/mathf.h"
#include "platform/math/ray.h"
#include "platform/math/vector3.h"

namespace platform {

struct Plane {
    Vector3 normal;
    float distance = 0.0f;

    constexpr Plane() = default;
    // Through inPoint, facing inNormal (normalised here).
    Plane(Vector3 inNormal, Vector3 inPoint)
            : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
    Plane(Vector3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}
    // Through three points; the normal is Cross(b - a, c - a), so a, b, c run clockwise when seen
    // from the side the normal points to.
    Plane(Vector3 a, Vector3 b, Vector3 c)
            : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a)) {}

    void SetNormalAndPosition(Vector3 inNormal, Vector3 inPoint) { *this = Plane(inNormal, inPoint); }
    void Set3Points(Vector3 a, Vector3 b, Vector3 c) { *this = Plane(a, b, c); }

    // Signed: positive on the side the normal points to.
    constexpr float GetDistanceToPoint(Vector3 point) const { return Vector3::Dot(normal, point) + distance; }
    constexpr bool GetSide(Vector3 point) const { return GetDistanceToPoint(point) > 0.0f; }
    constexpr bool SameSide(Vector3 a, Vector3 b) const { return GetSide(a) == GetSide(b); }
    constexpr Vector3 ClosestPointOnPlane(Vector3 point) const { return point - normal * GetDistanceToPoint(point); }

    // Where the ray meets the plane. `enter` is the signed distance along the ray; the result is true
    // only for a hit in front of the origin. A ray parallel to the plane gives false with enter = 0.
    bool Raycast(const Ray& ray, float& enter) const {
        const float along = Vector3::Dot(ray.direction, normal);
        if (Mathf::Approximately(along, 0.0f)) {
            enter = 0.0f;
            return false;
        }
        enter = -GetDistanceToPoint(ray.origin) / along;
        return enter > 0.0f;
    }

    constexpr void Flip() {
        normal = -normal;
        distance = -distance;
    }
    constexpr Plane flipped() const {
        Plane p = *this;
        p.Flip();
        return p;
    }
    // Moves the plane by `translation` in space.
    constexpr void Translate(Vector3 translation) { distance -= Vector3::Dot(normal, translation); }
    static constexpr Plane Translate(Plane plane, Vector3 translation) {
        plane.Translate(translation);
        return plane;
    }
    std::string ToString() const {
        return "(normal:" + normal.ToString() + ", distance:" + std::to_string(distance) + ")";
    }
};

}  // namespace platform
