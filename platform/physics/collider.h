#pragma once
// Collider: the base of every physics shape component.
//
// A shape belongs to the nearest enabled Rigidbody on its object or an ancestor (several
// shapes of one body form a compound); a shape with no body above it is static. A
// trigger shape raises OnTriggerEnter / OnTriggerExit instead of colliding: both the
// trigger's object and the other shape's object (and each shape's body owner, when the
// shape sits on a descendant of its body) receive the callback with the other shape.
//
// Shapes take the lossy scale of their transform when they are built. Moving a static
// shape's transform moves it at the next physics step; changing a shape's parameters
// rebuilds it before the next step or query.

#include <memory>

#include "platform/math/math.h"
#include "platform/scene/component.h"

class btCollisionShape;
class btCollisionObject;

namespace platform {

class Rigidbody;
class PhysicsWorld;

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return _isTrigger; }
    void isTrigger(bool value);

    // The body this shape belongs to, or null for a static shape.
    Rigidbody* attachedRigidbody() const;

    // The shape's world-space bounding box (empty at the object's position while the
    // shape is disabled or has nothing to collide with).
    Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider();

    // The shape's parameters changed: rebuild it before the next step or query.
    void MarkShapeDirty();

    // Builds the Bullet shape for the transform's world scale, or null when there is nothing
    // to collide with. `offset` receives the shape's origin in the collider's (unscaled,
    // rotated) local frame, already scaled.
    virtual std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale, Vector3& offset) = 0;

    // Detaches the shape from the world now (a derived class whose members the shape
    // references calls this from its destructor).
    void Detach();

    bool _isTrigger = false;

private:
    friend class PhysicsWorld;

    bool _registered = false;
    bool _shapeDirty = true;     // to be placed in the world again
    bool _paramsDirty = true;    // the shape itself must be built again
    Rigidbody* _body = nullptr;  // attached body while registered
    int _childIndex = -1;        // place in the body's compound
    // Kept while the shape is disabled, so that enabling it again builds nothing.
    std::unique_ptr<btCollisionShape> _shape;
    std::unique_ptr<btCollisionObject> _object;  // static shapes and the triggers of bodies
    Vector3 _offset;                             // shape origin in the collider frame
    Vector3 _builtScale{1, 1, 1};
    Vector3 _relPosition;  // pose relative to the body
    Quaternion _relRotation;
    Matrix4x4 _seenMatrix;  // transform of a static shape when last placed
};

}  // namespace platform
