#include "platform/physics/collider.h"

#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_object.h"

namespace platform {

Collider::Collider() = default;

Collider::~Collider() { Detach(); }

void Collider::Detach() {
    if (_registered) PhysicsWorld::Get().Unregister(this);
    // The shape may read the derived class's members, which go first.
    _shape.reset();
    _paramsDirty = true;
}

void Collider::OnEnable() { PhysicsWorld::Get().Register(this); }

void Collider::OnDisable() {
    if (_registered) PhysicsWorld::Get().Unregister(this);
}

void Collider::isTrigger(bool value) {
    if (_isTrigger == value) return;
    _isTrigger = value;
    MarkShapeDirty();
}

void Collider::MarkShapeDirty() {
    _shapeDirty = true;
    _paramsDirty = true;
    if (_registered) PhysicsWorld::Get().MarkStructureDirty();
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!_registered) return nullptr;
    PhysicsWorld::Get().SyncStructure();
    return _body;
}

Bounds Collider::bounds() const {
    if (_registered) PhysicsWorld::Get().SyncStructure();
    if (!_registered || !_shape) return Bounds{transform().position(), Vector3()};
    btTransform pose;
    if (_object) {
        pose = _object->getWorldTransform();
    } else if (_body && _childIndex >= 0) {
        // The body's own pose may trail the transform until the next step; use the
        // transform, which is where the shape is headed.
        const Transform& t = _body->transform();
        pose = bullet::Pose(t.position(), t.rotation()) * bullet::Pose(_relPosition, _relRotation);
    } else {
        return Bounds{transform().position(), Vector3()};
    }
    btVector3 lo, hi;
    _shape->getAabb(pose, lo, hi);
    return Bounds::FromMinMax(bullet::FromBt(lo), bullet::FromBt(hi));
}

}  // namespace platform
