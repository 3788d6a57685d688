/*
 * Holds a local centre and radius and builds a Bullet sphere from them under the object's scale;
 * changing either marks the shape dirty.
 */
#include "platform/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/bullet_convert.h"
#include "platform/scene/scene_object.h"

namespace platform {

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    t.Field("_center", &SphereCollider::_center)
        .Field("_radius", &SphereCollider::_radius)
        .Field("_isTrigger", &SphereCollider::_isTrigger);
}

void SphereCollider::center(const Vector3& value) {
    _center = value;
    MarkShapeDirty();
}

void SphereCollider::radius(float value) {
    _radius = std::fabs(value);
    MarkShapeDirty();
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const Vector3& scale, Vector3& offset) {
    // Scale (1, -3, 2) gives s = 3, so radius 0.5 becomes 1.5, while the offset keeps each axis's
    // sign.
    const float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    offset = Vector3::Scale(_center, scale);
    // Described data bypasses the setter's fabs.
    return std::make_unique<btSphereShape>(std::max(std::fabs(_radius) * s, 1e-4f));
}

}  // namespace platform
