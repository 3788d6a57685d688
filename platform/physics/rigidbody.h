#pragma once
// Rigidbody: makes its object (with the shapes on it and on its descendants) a simulated
// body.
//
// Dynamic bodies are moved by the world; after every step their pose is written to the
// transform. A script that sets the transform's pose teleports the body before the next
// step. Kinematic bodies follow their transform (or MovePosition / MoveRotation) every
// step and push dynamic bodies; they collide with nothing themselves but raise trigger
// callbacks on the triggers they pass through.
//
// The body's centre of mass is its object's origin; its inertia comes from its shapes.

#include <memory>
#include <vector>

#include "platform/data/math_fields.h"
#include "platform/math/math.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"

class btRigidBody;
class btCompoundShape;
class btTransform;

namespace platform {

class Collider;
class PhysicsWorld;

// Axes a body may not move along or turn about (flags, combine with |).
enum RigidbodyConstraints : int {
    kConstraintsNone = 0,
    kFreezePositionX = 1 << 1,
    kFreezePositionY = 1 << 2,
    kFreezePositionZ = 1 << 3,
    kFreezeRotationX = 1 << 4,
    kFreezeRotationY = 1 << 5,
    kFreezeRotationZ = 1 << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    bool isKinematic() const { return _isKinematic; }
    void isKinematic(bool value);
    bool useGravity() const { return _useGravity; }
    void useGravity(bool value);
    float mass() const { return _mass; }
    // At least 1e-7.
    void mass(float value);
    // Linear and angular drag: each step velocity is scaled by max(0, 1 - step * drag).
    float drag() const { return _drag; }
    void drag(float value);
    float angularDrag() const { return _angularDrag; }
    void angularDrag(float value);
    int constraints() const { return _constraints; }
    void constraints(int flags);
    // Whether the body's shapes collide (true by default). A body that does not keeps moving
    // under gravity with its velocities, touching nothing and costing the step almost nothing
    // (debris that has flown clear of everything it could land on); ray casts miss it.
    bool detectCollisions() const { return _detectCollisions; }
    void detectCollisions(bool value);

    // World-space velocities (kinematic bodies report the motion of their last step).
    Vector3 velocity() const;
    void velocity(const Vector3& value);
    float speed() const { return velocity().magnitude(); }
    // Radians per second about each world axis.
    Vector3 angularVelocity() const;
    void angularVelocity(const Vector3& value);

    // Ignored by kinematic bodies. Instant modes change the velocity at once.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    // The body's pose in the world.
    Vector3 position() const;
    Quaternion rotation() const;
    // Teleports the body (and its transform) now.
    void position(const Vector3& value);
    void rotation(const Quaternion& value);

    // Moves a kinematic body to this pose during the next step (triggers on the way are
    // noticed); the transform follows after the step. A dynamic body is teleported.
    void MovePosition(const Vector3& value);
    void MoveRotation(const Quaternion& value);

    bool IsSleeping() const;
    void WakeUp();
    // Stops a dynamic body now and lets it sleep: it stays still, costing the step nothing,
    // until something wakes it (a moving body that touches it, a velocity or force set on
    // it, WakeUp). Touching bodies that are still moving keep it awake until they rest too.
    void Sleep();

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Rigidbody>& t);

private:
    // Puts the built body at `pose` at once (the transform was set to it already).
    void Teleport(btRigidBody& body, const btTransform& pose);
    friend class PhysicsWorld;
    void MarkDirty();
    btRigidBody* Built() const;

    float _mass = 1.0f;
    float _drag = 0.0f;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _isKinematic = false;
    bool _detectCollisions = true;
    int _constraints = 0;

    // Velocities while the body is not in the world (kept across rebuilds).
    Vector3 _velocity;
    Vector3 _angularVelocity;

    bool _registered = false;
    bool _dirty = true;
    bool _inWorld = false;
    // Built but kept out of Bullet's world: the world moves it (no collisions, see above).
    bool _coasting = false;
    // `_body` was built for the current registration (it holds the body's velocities).
    // A disabled body keeps its Bullet objects, so that enabling it again (a pooled
    // fragment, say) builds it in the same memory.
    bool _built = false;
    std::unique_ptr<btRigidBody> _body;
    std::unique_ptr<btCompoundShape> _compound;
    std::vector<Collider*> _solids;    // compound children, by child index
    std::vector<Collider*> _triggers;  // trigger shapes, each its own object moving with the body

    bool _hasMovePosition = false;
    bool _hasMoveRotation = false;
    Vector3 _movePosition;
    Quaternion _moveRotation;

    bool _written = false;  // the pose below was written to the transform
    Vector3 _writtenPosition;
    Quaternion _writtenRotation;
    Vector3 _preStepVelocity;
};

}  // namespace platform
