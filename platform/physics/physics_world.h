#pragma once
// The simulation behind the physics components: one Bullet dynamics world for the
// process, created on first use and stepped by the frame loop once per fixed step.
//
// Components register while enabled and leave in OnDisable (and in their destructors),
// so emptying the scenes (or Engine::Reset) leaves an empty world; no callback is ever
// delivered to a shape that left. Trigger and contact pairs are tracked per pair of
// shapes in reused buffers, so a steady step allocates nothing.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/physics/physics.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace platform {

class Collider;
class Rigidbody;
class SceneObject;

class PhysicsWorld {
public:
    // The world steps once per fixed step, after the components' fixed-step callbacks:
    // takes that slot (engine/engine.h); the layer's registration calls it.
    static void JoinFrameLoop();
    static PhysicsWorld& Get();
    // Whether the world has been created (nothing registered yet otherwise).
    static bool exists();

    ~PhysicsWorld();

    // One fixed step: placement of moved bodies and shapes, the world step, then the
    // trigger and collision callbacks of the pairs that started (or stopped) touching.
    void Step(float dt);

    // Builds shapes and bodies whose set-up changed (before a step and before queries).
    void SyncStructure();

    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit* hit, int layerMask);

    void SetGravity(const Vector3& gravity);

    // Makes room for this many more bodies (each with one shape) than are registered now, so
    // that bodies joining later (a pool's, all in one frame) grow no list.
    void ReserveBodies(std::size_t more);

    std::size_t colliderCount() const { return _colliders.size(); }
    std::size_t bodyCount() const { return _bodies.size(); }
    // Pairs of shapes touching or overlapping after the last step.
    std::size_t contactPairCount() const { return _prev.size(); }
    // Passes over every shape to settle which body each belongs to (one per change of set-up).
    std::size_t structurePasses() const { return _structurePasses; }

    // ---- components only
    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(Rigidbody* b);
    void Unregister(Rigidbody* b);
    void MarkStructureDirty() { _structureDirty = true; }
    void RebuildNow(Rigidbody* b);
    void PlaceBodyTriggers(Rigidbody* b);
    // Removes the body from the world now; it is rebuilt before the next step.
    void TakeOut(Rigidbody* b);
    // Takes a built body out of Bullet's world (it moves on by itself, colliding with nothing)
    // or puts it back.
    void SetCoasting(Rigidbody* b, bool coasting);

    btDiscreteDynamicsWorld* world() const;

    struct Impl;

private:
    PhysicsWorld();

    struct PairEntry {
        Collider* lo;  // ordered by address
        Collider* hi;
        bool trigger;
        float distance;  // deepest point
        Vector3 point;
        Vector3 normal;  // towards lo
    };
    struct PendingEvent {
        enum Kind : std::uint8_t { TriggerEnter, TriggerExit, CollisionEnter } kind;
        Ref<Collider> a;
        Ref<Collider> b;
        Vector3 point;
        Vector3 normal;  // towards a
        Vector3 velocityA;
        Vector3 velocityB;
    };

    Rigidbody* FindBody(Collider* c) const;
    void DetachCollider(Collider* c);
    void Remove(Rigidbody* b);
    // A body's shapes: the index of each in _colliders.
    struct Member {
        Rigidbody* body;
        std::size_t index;
    };
    void RebuildBody(Rigidbody* b);
    void RebuildBody(Rigidbody* b, const Member* members, std::size_t count);
    void RebuildStatic(Collider* c);
    static void EnsureShape(Collider* c);
    void RemoveObject(Collider* c);
    void PreStep(float dt);
    void PostStep();
    void CollectPairs();
    void Deliver();
    void PurgePairs(const Collider* c);

    std::unique_ptr<Impl> _impl;
    std::vector<Collider*> _colliders;
    std::vector<Rigidbody*> _bodies;
    std::vector<Member> _members;  // scratch of the structure pass, kept for its capacity
    // The registered body on each object that has one, sorted by object: finding a shape's
    // body is a walk up its ancestors with one look-up each, not a type test of every
    // component on the way; and registering a body allocates nothing once warm.
    using BodyOn = std::pair<const SceneObject*, Rigidbody*>;
    std::vector<BodyOn> _bodyOn;
    std::vector<BodyOn>::iterator BodyEntry(const SceneObject* object);
    bool _structureDirty = false;
    std::size_t _structurePasses = 0;

    std::vector<PairEntry> _cur;
    std::vector<PairEntry> _prev;
    std::vector<PairEntry> _next;
    std::vector<PendingEvent> _events;
};

}  // namespace platform
