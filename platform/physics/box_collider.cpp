#include "platform/physics/box_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/bullet_convert.h"
#include "platform/scene/scene_object.h"

namespace platform {

namespace {
Vector3 Abs(const Vector3& v) { return Vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
// Bullet needs some thickness; a flat box (a floor plate) still collides.
constexpr float kMinHalfExtent = 1e-4f;
}  // namespace

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.Field("_center", &BoxCollider::_center)
        .Field("_size", &BoxCollider::_size)
        .Field("_isTrigger", &BoxCollider::_isTrigger);
}

// Setting the value a box already has rebuilds nothing (pools set every fragment's size
// at every break).
void BoxCollider::center(const Vector3& value) {
    if (value == _center) return;
    _center = value;
    MarkShapeDirty();
}

void BoxCollider::size(const Vector3& value) {
    const Vector3 size = Abs(value);
    if (size == _size) return;
    _size = size;
    MarkShapeDirty();
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const Vector3& scale, Vector3& offset) {
    Vector3 half = Vector3::Scale(Abs(_size), Abs(scale)) * 0.5f;
    half.x = std::max(half.x, kMinHalfExtent);
    half.y = std::max(half.y, kMinHalfExtent);
    half.z = std::max(half.z, kMinHalfExtent);
    offset = Vector3::Scale(_center, scale);
    return std::make_unique<btBoxShape>(bullet::ToBt(half));
}

}  // namespace platform
