/*
 * Finds where a ray first meets the box by narrowing one interval of ray parameters, axis by axis,
 * until it is empty, behind the origin or a hit.
 */
#include "platform/math/bounds.h"

#include <cmath>

namespace platform {

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    // Slab test: intersect the ray's parameter range with each pair of parallel faces.
    const Vector3 lo = min();
    const Vector3 hi = max();
    float tNear = -Mathf::Infinity;
    float tFar = Mathf::Infinity;
    for (int axis = 0; axis < 3; ++axis) {
        const float origin = ray.origin[axis];
        const float direction = ray.direction[axis];
        // A ray parallel to these faces never crosses them, so only its origin matters, and
        // dividing is avoided.
        if (std::fabs(direction) < 1e-12f) {
            if (origin < lo[axis] || origin > hi[axis]) {
                distance = 0.0f;
                return false;
            }
            continue;
        }
        // For faces at -1 and 1, origin -3 and direction 0.5, this gives 4 and 8.
        float t1 = (lo[axis] - origin) / direction;
        float t2 = (hi[axis] - origin) / direction;
        if (t1 > t2) {
            const float swap = t1;
            t1 = t2;
            t2 = swap;
        }
        tNear = Mathf::Max(tNear, t1);
        tFar = Mathf::Min(tFar, t2);
    }
    if (tNear > tFar || tFar < 0.0f) {
        distance = 0.0f;
        return false;
    }
    // A negative tNear means the origin is inside.
    distance = Mathf::Max(tNear, 0.0f);
    return true;
}

}  // namespace platform
