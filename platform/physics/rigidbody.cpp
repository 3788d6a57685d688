#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/bullet_convert.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_object.h"

namespace platform {

using bullet::FromBt;
using bullet::ToBt;

namespace {
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

// Room for one shape from the start: a body first built in a game frame (a pooled fragment's
// first break) must not allocate there.
Rigidbody::Rigidbody() { _solids.reserve(1); }

Rigidbody::~Rigidbody() {
    if (_registered) PhysicsWorld::Get().Unregister(this);
}

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.Field("_mass", &Rigidbody::_mass)
        .Field("_drag", &Rigidbody::_drag)
        .Field("_angularDrag", &Rigidbody::_angularDrag)
        .Field("_useGravity", &Rigidbody::_useGravity)
        .Field("_isKinematic", &Rigidbody::_isKinematic)
        .Field("_constraints", &Rigidbody::_constraints);
}

void Rigidbody::OnEnable() {
    _mass = std::max(_mass, 1e-7f);
    PhysicsWorld::Get().Register(this);
}

void Rigidbody::OnDisable() {
    if (_registered) PhysicsWorld::Get().Unregister(this);
}

void Rigidbody::MarkDirty() {
    _dirty = true;
    if (_registered) PhysicsWorld::Get().MarkStructureDirty();
}

btRigidBody* Rigidbody::Built() const {
    if (!_registered) return nullptr;
    PhysicsWorld::Get().SyncStructure();
    return _inWorld ? _body.get() : nullptr;
}

void Rigidbody::isKinematic(bool value) {
    if (_isKinematic == value) return;
    if (btRigidBody* b = Built()) {
        _velocity = FromBt(b->getLinearVelocity());
        _angularVelocity = FromBt(b->getAngularVelocity());
    }
    _isKinematic = value;
    if (_registered) {
        PhysicsWorld::Get().RebuildNow(this);
    }
}

void Rigidbody::useGravity(bool value) {
    _useGravity = value;
    if (btRigidBody* b = Built(); b && !_isKinematic) {
        b->setGravity(value ? ToBt(Physics::gravity()) : btVector3(0, 0, 0));
        b->activate();
    }
}

void Rigidbody::mass(float value) {
    if (!std::isfinite(value)) return;
    _mass = std::max(value, 1e-7f);
    MarkDirty();
}

void Rigidbody::drag(float value) { _drag = std::isfinite(value) ? std::max(value, 0.0f) : _drag; }
void Rigidbody::angularDrag(float value) { _angularDrag = std::isfinite(value) ? std::max(value, 0.0f) : _angularDrag; }

void Rigidbody::detectCollisions(bool value) {
    if (_detectCollisions == value) return;
    _detectCollisions = value;
    // Built nothing for this either: a pool turns it off from its frame update.
    if (_registered && _inWorld) PhysicsWorld::Get().SetCoasting(this, !value);
}

void Rigidbody::constraints(int flags) {
    _constraints = flags;
    MarkDirty();
}

// Reading a velocity builds nothing: a body waiting to be rebuilt still holds the velocity
// it will be rebuilt with (cameras read this every frame).
Vector3 Rigidbody::velocity() const {
    if (_registered && _built) return FromBt(_body->getLinearVelocity());
    return _velocity;
}

// Setting a velocity builds nothing either: a body not built yet starts with it, and a built
// one carries it through a rebuild (a break sets the velocities of dozens of new fragments;
// each must not cost a pass over every shape in the world).
void Rigidbody::velocity(const Vector3& value) {
    if (!Finite(value)) return;
    _velocity = value;
    if (_registered && _built && !_isKinematic) {
        _body->setLinearVelocity(ToBt(value));
        if (_inWorld) _body->activate();
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (_registered && _built) return FromBt(_body->getAngularVelocity());
    return _angularVelocity;
}

void Rigidbody::angularVelocity(const Vector3& value) {
    if (!Finite(value)) return;
    _angularVelocity = value;
    if (_registered && _built && !_isKinematic) {
        _body->setAngularVelocity(ToBt(value));
        if (_inWorld) _body->activate();
    }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (!Finite(force)) return;
    btRigidBody* b = Built();
    if (!b || _isKinematic) return;
    const btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(f); break;
        case ForceMode::Acceleration: b->applyCentralForce(f * _mass); break;
        case ForceMode::Impulse: b->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor()); break;
    }
    b->activate();
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!Finite(torque)) return;
    btRigidBody* b = Built();
    if (!b || _isKinematic) return;
    const btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: b->applyTorque(t); break;
        case ForceMode::Acceleration: {
            const btMatrix3x3& inv = b->getInvInertiaTensorWorld();
            if (std::fabs(inv.determinant()) > 1e-12f) b->applyTorque(inv.inverse() * t);
            break;
        }
        case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor());
            break;
    }
    b->activate();
}

Vector3 Rigidbody::position() const {
    if (btRigidBody* b = Built()) return FromBt(b->getWorldTransform().getOrigin());
    return transform().position();
}

Quaternion Rigidbody::rotation() const {
    if (btRigidBody* b = Built()) return FromBt(b->getWorldTransform().getRotation());
    return transform().rotation();
}

void Rigidbody::position(const Vector3& value) {
    if (!Finite(value)) return;
    transform().position(value);
    if (btRigidBody* b = Built()) {
        btTransform pose = b->getWorldTransform();
        pose.setOrigin(ToBt(value));
        Teleport(*b, pose);
    }
}

void Rigidbody::rotation(const Quaternion& value) {
    const Quaternion q = Quaternion::Normalize(value);
    transform().rotation(q);
    if (btRigidBody* b = Built()) {
        btTransform pose = b->getWorldTransform();
        pose.setRotation(ToBt(q));
        Teleport(*b, pose);
    }
}

void Rigidbody::Teleport(btRigidBody& body, const btTransform& pose) {
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    body.activate();
    // The transform already holds the new pose: remember it, so it is not taken for a
    // script's move at the next step.
    _written = true;
    _writtenPosition = transform().position();
    _writtenRotation = transform().rotation();
    PhysicsWorld::Get().PlaceBodyTriggers(this);
}

void Rigidbody::MovePosition(const Vector3& value) {
    if (!Finite(value)) return;
    _hasMovePosition = true;
    _movePosition = value;
}

void Rigidbody::MoveRotation(const Quaternion& value) {
    _hasMoveRotation = true;
    _moveRotation = Quaternion::Normalize(value);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* b = Built();
    return b && !_isKinematic && !b->isActive();
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = Built()) b->activate(true);
}

// Builds nothing, like the velocities: a pool puts its bodies to sleep from its frame update,
// and a structure pass run from there would reorder the world's objects.
void Rigidbody::Sleep() {
    if (!_registered || !_built || !_inWorld || _isKinematic) return;
    btRigidBody* b = _body.get();
    if (!b->isActive()) return;
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

}  // namespace platform
