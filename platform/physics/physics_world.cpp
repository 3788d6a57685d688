/*
 * Simulates the components' bodies and shapes with Bullet and reports their contacts and triggers.
 * Registering a collider or body marks the structure dirty; SyncStructure then assigns each
 * collider to the nearest body up its hierarchy and rebuilds the Bullet objects concerned. Step
 * has a fixed order: PreStep copies transforms into Bullet, Bullet simulates, PostStep copies
 * poses back, CollectPairs compares the touching pairs with those of the step before and queues
 * events, and Deliver runs the callbacks last, when the pair lists are no longer being walked.
 * Raycast syncs the structure itself, so it also works between steps.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

namespace platform {

using bullet::FromBt;
using bullet::Pose;
using bullet::Same;
using bullet::ToBt;

namespace {

// The order of the body-by-object table, for searching it by object.
constexpr auto kEntryBefore = [](const auto& entry, const SceneObject* object) {
    // std::less gives a total order even for pointers to unrelated objects, which a plain < does
    // not promise.
    return std::less<>()(entry.first, object);
};

// What a Bullet collision object stands for (its user index); the user pointer is the
// Collider or the Rigidbody.
enum ObjectKind : int { kUnknown = 0, kStaticShape = 1, kBodyTrigger = 2, kBody = 3 };

// A trigger counts as entered once the shapes overlap and as left once they are apart by
// more than this (a little hysteresis keeps a shape grazing the boundary from flickering).
constexpr float kTriggerEnter = 0.0f;
// A gap of 0.005 lies between the two limits: it does not start an overlap, but it keeps one that
// has already begun.
constexpr float kTriggerKeep = 0.01f;
// Solid contacts begin within this gap and last while Bullet keeps any contact point.
constexpr float kContactEnter = 0.01f;
// Given to bodies and static shapes alike. Bullet multiplies the two sides by default, so a
// contact between two of them gets 0.6 * 0.6 = 0.36.
constexpr float kFriction = 0.6f;

// What the pairing rules need to know about one side of a pair. Classify fills it from the
// component's current state each time, so nothing here can go stale.
struct Party {
    Collider* collider = nullptr;  // static shapes and body triggers
    Rigidbody* body = nullptr;
    bool trigger = false;
    bool moving = false;   // belongs to a body
    bool dynamic = false;  // belongs to a dynamic body
    // Set for a body without solid shapes and for an object of unknown kind; both pair filters
    // refuse such a party.
    bool solidless = false;
    int layer = 0;
};

}  // namespace

// The Bullet objects, and the callbacks Bullet calls back into (they read the components'
// physics state, which the components share with the world only).
struct PhysicsWorld::Impl {
    // The world is constructed with pointers to the four members before it, so they must be
    // declared first; destruction in reverse order then takes the world down before them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btEmptyShape empty;
    // Reused by NearCallback so that clearing a refused pair need not allocate each time.
    btManifoldArray scratch;

    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } filter;

    static Party Classify(const btCollisionObject* o);
    static bool Allow(const Party& a, const Party& b);
    static Collider* ShapeOf(const btCollisionObject* o, int childIndex);
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
    static bool Contains(const Collider* c, const btVector3& point);
    static btTransform ShapeWorld(const Collider* c);
    static bool Live(const Ref<Collider>& c);
    static void SendTrigger(SceneObject* object, const Ref<Collider>& other, bool enter);
    static void SendCollision(SceneObject* object, const Collision& collision);
};

Party PhysicsWorld::Impl::Classify(const btCollisionObject* o) {
    Party p;
    // The user index tells which type the user pointer has, so the two must be set together
    // wherever a Bullet object is made.
    switch (o->getUserIndex()) {
        case kStaticShape: {
            auto* c = static_cast<Collider*>(o->getUserPointer());
            p.collider = c;
            p.trigger = c->_isTrigger;
            p.layer = c->sceneObject().layer();
            break;
        }
        case kBodyTrigger: {
            auto* c = static_cast<Collider*>(o->getUserPointer());
            p.collider = c;
            p.body = c->_body;
            p.trigger = true;
            p.moving = true;
            p.dynamic = c->_body && !c->_body->_isKinematic;
            p.layer = c->sceneObject().layer();
            break;
        }
        case kBody: {
            auto* b = static_cast<Rigidbody*>(o->getUserPointer());
            p.body = b;
            p.moving = true;
            p.dynamic = !b->_isKinematic;
            p.solidless = b->_solids.empty();
            // All solid shapes of a body are one Bullet object, so the owner's layer speaks for
            // them in pairing. A ray cast looks at each shape's own layer instead.
            p.layer = b->sceneObject().layer();
            break;
        }
        default:
            p.solidless = true;  // not ours: never pairs
            break;
    }
    return p;
}

// The order of the two parties does not matter. A kinematic body against a static floor is refused
// by the fourth test, while a trigger on that kinematic body passes it and then depends on the
// layer matrix alone.
bool PhysicsWorld::Impl::Allow(const Party& a, const Party& b) {
    if (a.solidless || b.solidless) return false;
    if (a.body && a.body == b.body) return false;  // the shapes of one body never meet
    if (!a.moving && !b.moving) return false;      // static against static
    // Kinematic and static solids push nothing and raise nothing between themselves.
    if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
    return !Physics::GetIgnoreLayerCollision(a.layer, b.layer);
}

bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Only what cannot change while both objects stay in the world is decided here; layers
    // and the matrix are checked at every step by the near callback.
    const Party a = Classify(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Party b = Classify(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (a.solidless || b.solidless) return false;
    if (a.body && a.body == b.body) return false;
    // Allow also refuses solid pairs in which neither side is dynamic; such a pair passes here and
    // is stopped in the near callback.
    return a.moving || b.moving;
}

// Bullet calls this for the pairs whose bounding boxes overlap. Allowed pairs go on to Bullet's
// default handling, which computes the contact points; refused ones end here.
void PhysicsWorld::Impl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!Allow(Classify(a), Classify(b))) {
        // A pair the matrix (or a layer change) now rules out: drop what it had, so that
        // neither the solver nor the contact scan sees stale points.
        if (pair.m_algorithm) {
            // This is a plain function without a world argument, so the scratch array is reached
            // through the singleton.
            auto& scratch = PhysicsWorld::Get()._impl->scratch;
            scratch.resize(0);
            pair.m_algorithm->getAllContactManifolds(scratch);
            for (int i = 0; i < scratch.size(); ++i) scratch[i]->clearManifold();
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Maps a Bullet object and a child index to the collider behind it. For a body the index works
// because RebuildBody adds compound children and _solids entries in the same order; an index
// outside the list falls back to the first shape.
Collider* PhysicsWorld::Impl::ShapeOf(const btCollisionObject* o, int childIndex) {
    switch (o->getUserIndex()) {
        case kStaticShape:
        case kBodyTrigger: return static_cast<Collider*>(o->getUserPointer());
        case kBody: {
            auto* b = static_cast<Rigidbody*>(o->getUserPointer());
            if (b->_solids.empty()) return nullptr;
            if (childIndex >= 0 && childIndex < static_cast<int>(b->_solids.size())) return b->_solids[childIndex];
            return b->_solids.front();
        }
        default: return nullptr;
    }
}

btTransform PhysicsWorld::Impl::ShapeWorld(const Collider* c) {
    // Static shapes and body triggers have a Bullet object of their own. A solid shape on a body
    // has none, so its pose is the body's pose times the pose of its child in the compound.
    if (c->_object) return c->_object->getWorldTransform();
    if (c->_body && c->_body->_body && c->_childIndex >= 0)
        return c->_body->_body->getWorldTransform() * c->_body->_compound->getChildTransform(c->_childIndex);
    return btTransform::getIdentity();
}

bool PhysicsWorld::Impl::Contains(const Collider* c, const btVector3& point) {
    if (!c->_shape) return false;
    // Bringing the point into the shape's local space reduces the box test to a comparison per
    // axis, whatever the rotation.
    const btVector3 local = ShapeWorld(c).invXform(point);
    switch (c->_shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            // Bullet stores a box's half extents reduced by the collision margin; this call adds
            // it back and gives the full size.
            const btVector3 h = static_cast<const btBoxShape*>(c->_shape.get())->getHalfExtentsWithMargin();
            return std::fabs(local.x()) <= h.x() && std::fabs(local.y()) <= h.y() && std::fabs(local.z()) <= h.z();
        }
        case SPHERE_SHAPE_PROXYTYPE:
            return local.length() <= static_cast<const btSphereShape*>(c->_shape.get())->getRadius();
        default: return false;  // open surfaces (meshes) contain nothing
    }
}

// ---- the service ------------------------------------------------------------------

namespace {
PhysicsWorld* g_world = nullptr;

// Runs one component callback and turns what it throws into a log line, so that a failing
// component neither silences the others nor unwinds through Step with events still queued.
template <class F>
void GuardCall(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(c->ToString() + " " + what + ": " + e.what());
    } catch (...) {
        Log::Error(c->ToString() + " " + what + ": unknown exception");
    }
}

void RemoveFrom(std::vector<Collider*>& list, const Collider* c) {
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void PhysicsWorld::JoinFrameLoop() {
    // The step length is read at every call, so a changed fixed timestep applies from the next
    // step. While no world exists the slot does nothing.
    Engine::Join(FrameSlot::PhysicsWorld, [] {
        if (PhysicsWorld::exists()) PhysicsWorld::Get().Step(Time::fixedDeltaTime());
    });
}

PhysicsWorld& PhysicsWorld::Get() {
    // Never destroyed: components may outlive static destruction at exit.
    if (!g_world) g_world = new PhysicsWorld();
    return *g_world;
}

bool PhysicsWorld::exists() { return g_world != nullptr; }

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {
    // Installed before any object is added, because Bullet asks the filter when two boxes begin to
    // overlap, not again for pairs it already holds.
    _impl->world.getPairCache()->setOverlapFilterCallback(&_impl->filter);
    _impl->dispatcher.setNearCallback(&Impl::NearCallback);
    // Static shapes are placed by hand when they move; only moving objects need new boxes.
    _impl->world.setForceUpdateAllAabbs(false);
    _impl->world.setGravity(ToBt(Physics::gravity()));
    _cur.reserve(256);
    _prev.reserve(256);
    _next.reserve(256);
    _events.reserve(64);
    _bodyOn.reserve(256);
}

PhysicsWorld::~PhysicsWorld() = default;

btDiscreteDynamicsWorld* PhysicsWorld::world() const { return &_impl->world; }

// RebuildBody makes bodies ignore the world's gravity and gives each its own, so a change has to
// visit them one by one. Bodies with gravity switched off get zero, and each dynamic body is
// woken, since a sleeping one would not react.
void PhysicsWorld::SetGravity(const Vector3& gravity) {
    _impl->world.setGravity(ToBt(gravity));
    for (Rigidbody* b : _bodies) {
        if (!b->_body || b->_isKinematic) continue;
        b->_body->setGravity(b->_useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
        b->_body->activate();
    }
}

void PhysicsWorld::ReserveBodies(std::size_t more) {
    _bodies.reserve(_bodies.size() + more);
    _bodyOn.reserve(_bodyOn.size() + more);
    _colliders.reserve(_colliders.size() + more);
    // Matches the collider list's capacity, so the structure pass can list every collider without
    // allocating.
    _members.reserve(_colliders.capacity());
}

// ---- registration -----------------------------------------------------------------

void PhysicsWorld::Register(Collider* c) {
    if (c->_registered) return;
    c->_registered = true;
    c->_shapeDirty = true;
    // The owner is looked up by the next SyncStructure, so registering many objects costs one pass
    // over them.
    c->_body = nullptr;
    _colliders.push_back(c);
    // The structure pass's scratch grows here, while things load, never in a game frame.
    if (_members.capacity() < _colliders.capacity()) _members.reserve(_colliders.capacity());
    _structureDirty = true;
}

void PhysicsWorld::Unregister(Collider* c) {
    if (!c->_registered) return;
    // _prev holds raw pointers, so the collider's pairs must leave it before the collider can go
    // away. They end without an exit callback.
    PurgePairs(c);
    DetachCollider(c);
    c->_shapeDirty = true;
    c->_registered = false;
    RemoveFrom(_colliders, c);
    _structureDirty = true;
}

void PhysicsWorld::Register(Rigidbody* b) {
    if (b->_registered) return;
    b->_registered = true;
    b->_dirty = true;
    _bodies.push_back(b);
    // An object with two bodies is a set-up error; the one registered first speaks for it.
    const SceneObject* owner = &b->sceneObject();
    // The position found is where this owner belongs, so inserting there keeps _bodyOn sorted for
    // the binary searches.
    const auto at = BodyEntry(owner);
    if (at == _bodyOn.end() || at->first != owner) _bodyOn.insert(at, BodyOn(owner, b));
    _structureDirty = true;
}

void PhysicsWorld::Unregister(Rigidbody* b) {
    if (!b->_registered) return;
    TakeOut(b);
    // The velocities are saved in the component, and RebuildBody hands them to Bullet if the body
    // is registered again.
    if (b->_built) {
        b->_velocity = FromBt(b->_body->getLinearVelocity());
        b->_angularVelocity = FromBt(b->_body->getAngularVelocity());
    }
    for (Collider* c : b->_triggers) RemoveObject(c);
    // Covers solids and triggers alike. Marked dirty and without a body, they become static shapes
    // in the next structure pass, unless another body further up claims them.
    for (Collider* c : _colliders) {
        if (c->_body != b) continue;
        c->_body = nullptr;
        c->_childIndex = -1;
        c->_shapeDirty = true;
    }
    b->_solids.clear();
    b->_triggers.clear();
    // The Bullet body itself stays allocated for reuse. With this flag down, RebuildBody does not
    // overwrite the stored velocities with those of the old body.
    b->_built = false;
    b->_registered = false;
    b->_written = false;
    b->_hasMovePosition = b->_hasMoveRotation = false;
    _bodies.erase(std::remove(_bodies.begin(), _bodies.end(), b), _bodies.end());
    // If this body was the one speaking for its object, another registered body on the same object
    // takes over the entry; without one the entry goes.
    const auto it = BodyEntry(&b->sceneObject());
    if (it != _bodyOn.end() && it->first == &b->sceneObject() && it->second == b) {
        // The registered list only: the object may be half way through its destructor.
        const auto other = std::find_if(_bodies.begin(), _bodies.end(),
                                        [b](const Rigidbody* o) { return &o->sceneObject() == &b->sceneObject(); });
        if (other != _bodies.end()) it->second = *other;
        else _bodyOn.erase(it);
    }
    _structureDirty = true;
}

// Takes the body out and schedules a rebuild. RebuildBody calls Remove directly instead, because
// it rebuilds on the spot.
void PhysicsWorld::TakeOut(Rigidbody* b) {
    Remove(b);
    b->_dirty = true;
    _structureDirty = true;
}

void PhysicsWorld::Remove(Rigidbody* b) {
    if (b->_inWorld) {
        // A coasting body counts as in the world here but has already been removed from Bullet's,
        // so it must not be removed twice.
        if (!b->_coasting) _impl->world.removeRigidBody(b->_body.get());
        b->_inWorld = false;
        b->_coasting = false;
    }
    if (b->_compound) {
        // The compound holds raw shape pointers, so it is emptied before a shape can be freed.
        // Going from the back means that no other child has to change its index.
        for (int i = b->_compound->getNumChildShapes(); i-- > 0;) b->_compound->removeChildShapeByIndex(i);
    }
}

void PhysicsWorld::RemoveObject(Collider* c) {
    if (c->_object) {
        // Bullet's world keeps a raw pointer to the object, so it is removed there before it is
        // freed.
        _impl->world.removeCollisionObject(c->_object.get());
        c->_object.reset();
    }
}

void PhysicsWorld::DetachCollider(Collider* c) {
    if (Rigidbody* b = c->_body) {
        // Losing one collider takes the whole body out: erasing it from _solids shifts the later
        // entries, and their child indices are correct again only after a rebuild.
        TakeOut(b);
        RemoveFrom(b->_solids, c);
        RemoveFrom(b->_triggers, c);
    }
    RemoveObject(c);
    c->_body = nullptr;
    c->_childIndex = -1;
}

// Gives the first entry not ordered before the object, which may be the end or belong to another
// object, so callers must compare before they use it.
std::vector<PhysicsWorld::BodyOn>::iterator PhysicsWorld::BodyEntry(const SceneObject* object) {
    return std::lower_bound(_bodyOn.begin(), _bodyOn.end(), object, kEntryBefore);
}

void PhysicsWorld::PurgePairs(const Collider* c) {
    // The remaining entries keep their order, which the merge in CollectPairs relies on.
    _prev.erase(std::remove_if(_prev.begin(), _prev.end(), [c](const PairEntry& e) { return e.lo == c || e.hi == c; }),
                _prev.end());
}

Rigidbody* PhysicsWorld::FindBody(Collider* c) const {
    if (_bodyOn.empty()) return nullptr;
    // The walk starts at the collider's own object, so the nearest body wins: a wheel below a car
    // gets its own body if it has one, otherwise the car's.
    for (Transform* t = &c->transform(); t; t = t->parent()) {
        const SceneObject* o = &t->sceneObject();
        const auto it = std::lower_bound(_bodyOn.begin(), _bodyOn.end(), o, kEntryBefore);
        if (it != _bodyOn.end() && it->first == o) return it->second;
    }
    return nullptr;
}

// ---- building ---------------------------------------------------------------------

// Builds the shape again when its parameters or its object's scale changed (a shape kept
// from before its collider was disabled is used as it is). The caller has taken the old
// shape out of the world.
void PhysicsWorld::EnsureShape(Collider* c) {
    const Vector3 scale = c->transform().lossyScale();
    if (c->_paramsDirty || !c->_shape || !Same(scale, c->_builtScale)) {
        // The old shape goes before BuildShape runs, because that call may release data the old
        // shape points to, such as a mesh tree.
        c->_shape.reset();
        c->_shape = c->BuildShape(scale, c->_offset);
        c->_builtScale = scale;
    }
    c->_paramsDirty = false;
    c->_shapeDirty = false;
}

// Works in two phases: first it settles which body each collider belongs to, then it rebuilds the
// dirty bodies and the dirty static shapes. When nothing was marked it returns at once, so it can
// be called freely.
void PhysicsWorld::SyncStructure() {
    if (!_structureDirty) return;
    _structureDirty = false;
    ++_structurePasses;

    for (Collider* c : _colliders) {
        Rigidbody* body = FindBody(c);
        if (body != c->_body) {
            // Takes the old body out and marks it dirty; together with the flag set on the new
            // body below, both sides of the move are rebuilt in this pass.
            DetachCollider(c);
            c->_body = body;
            c->_shapeDirty = true;
            if (body) body->_dirty = true;
        } else if (c->_shapeDirty && body) {
            // The body has to leave the world before EnsureShape frees the shape its compound
            // refers to. A dirty shape without a body is dealt with in the last loop.
            TakeOut(body);
        }
    }
    _structureDirty = false;  // TakeOut above marks it again
    // The shapes of the bodies to rebuild, gathered in one pass and kept in the colliders'
    // order within each body: a wall breaking rebuilds dozens of bodies at once, and a scan
    // of every collider for each of them was most of that frame.
    _members.clear();
    for (std::size_t i = 0; i < _colliders.size(); ++i) {
        Rigidbody* body = _colliders[i]->_body;
        if (body && body->_dirty) _members.push_back(Member{body, i});
    }
    // Sorting by body, then by index, gives each body one unbroken run. If colliders 0, 1, 2
    // belong to Q, P, Q and P sorts first, the result is P1, Q0, Q2, and Q's run still follows the
    // collider order.
    std::sort(_members.begin(), _members.end(), [](const Member& a, const Member& b) {
        return a.body != b.body ? std::less<>()(a.body, b.body) : a.index < b.index;
    });
    for (Rigidbody* b : _bodies) {
        if (!b->_dirty) continue;
        const auto first =
            std::lower_bound(_members.begin(), _members.end(), b,
                             [](const Member& m, const Rigidbody* o) { return std::less<>()(m.body, o); });
        auto last = first;
        while (last != _members.end() && last->body == b) ++last;
        // This loop must not call the overload that takes just a body: that one clears and refills
        // _members, which is being read here.
        RebuildBody(b, _members.data() + (first - _members.begin()), static_cast<std::size_t>(last - first));
    }
    for (Collider* c : _colliders)
        if (!c->_body && c->_shapeDirty) RebuildStatic(c);
}

// Collects the members of one body by scanning the whole collider list, for rebuilds outside the
// structure pass.
void PhysicsWorld::RebuildBody(Rigidbody* b) {
    _members.clear();
    for (std::size_t i = 0; i < _colliders.size(); ++i)
        if (_colliders[i]->_body == b) _members.push_back(Member{b, i});
    RebuildBody(b, _members.data(), _members.size());
}

void PhysicsWorld::RebuildBody(Rigidbody* b, const Member* members, std::size_t count) {
    // Rebuilt here and now: nothing is left for the next structure pass.
    Remove(b);
    // Read before the old Bullet body is destroyed further down, so that a rebuild does not stop a
    // moving body.
    if (b->_built) {
        b->_velocity = FromBt(b->_body->getLinearVelocity());
        b->_angularVelocity = FromBt(b->_body->getAngularVelocity());
    }
    // These objects use the shapes that EnsureShape may replace below, so they leave the world
    // first.
    for (Collider* c : b->_triggers) RemoveObject(c);
    b->_solids.clear();
    b->_triggers.clear();
    // Remove() emptied the compound: it is filled again below.
    if (!b->_compound) b->_compound = std::make_unique<btCompoundShape>(true, 4);

    Transform& bt = b->transform();
    const Vector3 bodyPosition = bt.position();
    const Quaternion bodyRotation = bt.rotation();
    const Quaternion inverse = Quaternion::Inverse(bodyRotation);
    const btTransform bodyPose = Pose(bodyPosition, bodyRotation);

    for (std::size_t m = 0; m < count; ++m) {
        Collider* c = _colliders[members[m].index];
        EnsureShape(c);
        // A collider with no shape, for example a mesh without triangles, adds nothing to the
        // body.
        if (!c->_shape) continue;
        Transform& ct = c->transform();
        const Quaternion cr = ct.rotation();
        // The offset is rotated but not scaled here, so BuildShape has to return it with the scale
        // already applied.
        const Vector3 shapePosition = ct.position() + cr * c->_offset;
        // The pose is expressed in the body's space. With an unrotated body at (10, 0, 0), a shape
        // at (12, 1, 0) gets (2, 1, 0).
        c->_relPosition = inverse * (shapePosition - bodyPosition);
        c->_relRotation = Quaternion::Normalize(inverse * cr);
        const btTransform rel = Pose(c->_relPosition, c->_relRotation);
        // A trigger gets a Bullet object of its own instead of a place in the compound, since
        // whatever is in the compound acts as solid.
        if (c->_isTrigger) {
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(c->_shape.get());
            object->setWorldTransform(bodyPose * rel);
            object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
            object->setUserIndex(kBodyTrigger);
            object->setUserPointer(c);
            // Bullet refreshes the boxes of active objects only, as the constructor turned the
            // update of all of them off. Staying active keeps this trigger's box in step with
            // PlaceBodyTriggers.
            object->forceActivationState(DISABLE_DEACTIVATION);
            _impl->world.addCollisionObject(object.get(), btBroadphaseProxy::DefaultFilter,
                                            btBroadphaseProxy::AllFilter);
            c->_object = std::move(object);
            c->_childIndex = -1;
            b->_triggers.push_back(c);
        } else {
            // The index is taken before the push, so _solids and the compound's children number
            // the same shapes alike.
            c->_childIndex = static_cast<int>(b->_solids.size());
            b->_compound->addChildShape(rel, c->_shape.get());
            b->_solids.push_back(c);
        }
    }

    // Removing children leaves a compound's box as it was: a reused compound measures its
    // children again (its inertia comes from that box).
    b->_compound->recalculateLocalAabb();
    // A compound without children has no usable bounding box, so a body without solids gets the
    // shared empty shape.
    btCollisionShape* shape = b->_solids.empty() ? static_cast<btCollisionShape*>(&_impl->empty)
                                                 : static_cast<btCollisionShape*>(b->_compound.get());
    // Bullet treats zero mass as immovable by forces, which is what a kinematic body needs.
    const float mass = b->_isKinematic ? 0.0f : b->_mass;
    btVector3 inertia(0, 0, 0);
    if (!b->_isKinematic) {
        if (!b->_solids.empty()) b->_compound->calculateLocalInertia(mass, inertia);
        // Written as a negated test so that NaN also takes the fallback. A solid ball has an
        // inertia of 0.4 * m * r * r, which for r = 0.5 is 0.1 * m, so a mass of 10 gives 1 on
        // each axis.
        if (!(inertia.x() > 0 && inertia.y() > 0 && inertia.z() > 0) || !std::isfinite(inertia.length2()))
            inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;  // a half-unit ball, for bodies with no volume
    }
    // No motion state is passed, so poses go in and out through the world transform in PreStep and
    // PostStep.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = bodyPose;
    info.m_friction = kFriction;
    info.m_restitution = 0;
    if (b->_body) {
        // The same body again, made anew in its own memory.
        btRigidBody* old = b->_body.get();
        // Remove() has already taken the body out of the world, so Bullet holds no pointer to it
        // now. Building in place keeps its address the same.
        old->~btRigidBody();
        new (old) btRigidBody(info);
    } else {
        b->_body = std::make_unique<btRigidBody>(info);
    }
    b->_built = true;
    btRigidBody* body = b->_body.get();
    body->setUserIndex(kBody);
    body->setUserPointer(b);
    // Keeps Bullet from putting the world's gravity over the body's own when the body is added.
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (b->_isKinematic) {
        // A kinematic body is kept from sleeping as well, so that its box and its contacts follow
        // each move.
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->forceActivationState(DISABLE_DEACTIVATION);
        body->setGravity(btVector3(0, 0, 0));
    } else {
        body->setGravity(b->_useGravity ? ToBt(Physics::gravity()) : btVector3(0, 0, 0));
        const int f = b->_constraints;
        // A factor of 0 blocks an axis: with just the Y position frozen the linear factor is (1,
        // 0, 1), so neither gravity nor impulses change the Y velocity.
        body->setLinearFactor(
            btVector3((f & kFreezePositionX) ? 0 : 1, (f & kFreezePositionY) ? 0 : 1, (f & kFreezePositionZ) ? 0 : 1));
        body->setAngularFactor(
            btVector3((f & kFreezeRotationX) ? 0 : 1, (f & kFreezeRotationY) ? 0 : 1, (f & kFreezeRotationZ) ? 0 : 1));
        body->setLinearVelocity(ToBt(b->_velocity));
        body->setAngularVelocity(ToBt(b->_angularVelocity));
    }
    if (b->_detectCollisions)
        _impl->world.addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    // With collision detection off the body stays out of Bullet's world, and PreStep moves it by
    // hand.
    b->_coasting = !b->_detectCollisions;
    b->_inWorld = true;
    b->_dirty = false;
    // Records the pose the body was built at, so that the next PreStep does not take it for a
    // transform moved from outside.
    b->_written = true;
    b->_writtenPosition = bodyPosition;
    b->_writtenRotation = bodyRotation;
}

void PhysicsWorld::RebuildStatic(Collider* c) {
    // The Bullet object refers to the shape that EnsureShape may free, so it goes first.
    RemoveObject(c);
    EnsureShape(c);
    if (!c->_shape) return;
    Transform& t = c->transform();
    const Quaternion r = t.rotation();
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(c->_shape.get());
    object->setWorldTransform(Pose(t.position() + r * c->_offset, r));
    object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              (c->_isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    object->setUserIndex(kStaticShape);
    object->setUserPointer(c);
    object->setFriction(kFriction);
    // Static shapes never wake: pairs with them are processed for the moving party.
    object->forceActivationState(ISLAND_SLEEPING);
    // Bullet skips these groups and masks once an overlap filter callback is installed, so the
    // pairing is decided by Filter.
    _impl->world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
    c->_object = std::move(object);
    // PreStep compares against this matrix to notice that the shape was moved.
    c->_seenMatrix = t.localToWorldMatrix();
}

// Moves a body between Bullet's world and plain motion without contacts. Its trigger objects stay
// in the world and keep following it.
void PhysicsWorld::SetCoasting(Rigidbody* b, bool coasting) {
    if (!b->_inWorld || b->_coasting == coasting) return;
    btRigidBody* body = b->_body.get();
    if (coasting) {
        _impl->world.removeRigidBody(body);
        // The contacts end without an event, and a touch after coasting counts as a new one.
        for (Collider* c : b->_solids) PurgePairs(c);
    } else {
        _impl->world.addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        // Wakes the body so that it takes part in the simulation at once, even if it had come to
        // rest.
        body->activate(true);
    }
    b->_coasting = coasting;
}

void PhysicsWorld::RebuildNow(Rigidbody* b) {
    if (b->_registered) RebuildBody(b);
}

void PhysicsWorld::PlaceBodyTriggers(Rigidbody* b) {
    if (!b->_body) return;
    const btTransform& pose = b->_body->getWorldTransform();
    for (Collider* c : b->_triggers) {
        // Composes the pose as RebuildBody does. PreStep calls this before the simulation, so
        // triggers are tested at the pose the body has going into the step.
        if (c->_object) c->_object->setWorldTransform(pose * Pose(c->_relPosition, c->_relRotation));
    }
}

// ---- stepping ---------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
    // With nothing registered there is nothing to compare in the next step, so the remembered
    // pairs are dropped too.
    if (_colliders.empty() && _bodies.empty()) {
        _prev.clear();
        return;
    }
    // The negated form refuses NaN as well as zero and negative steps; dividing by such a step
    // would spoil the kinematic velocities.
    if (!(dt > 0)) return;
    PreStep(dt);
    // Zero sub-steps tells Bullet to advance by exactly dt in one go, without saving up time of
    // its own.
    _impl->world.stepSimulation(dt, 0, dt);
    PostStep();
    CollectPairs();
    Deliver();
}

void PhysicsWorld::PreStep(float dt) {
    // Comes first so that the loops below find each collider with its current body and shape.
    SyncStructure();

    // Static shapes whose transform moved since they were placed.
    for (Collider* c : _colliders) {
        if (c->_body || !c->_object) continue;
        Transform& t = c->transform();
        const Matrix4x4& m = t.localToWorldMatrix();
        // An exact comparison of the matrix bytes is enough: a difference without a real move
        // costs no more than placing the shape again.
        if (std::memcmp(m.m, c->_seenMatrix.m, sizeof(m.m)) == 0) continue;
        c->_seenMatrix = m;
        if (FindBody(c)) {  // moved under a body: it joins that body below
            _structureDirty = true;
            continue;
        }
        if (!Same(t.lossyScale(), c->_builtScale)) {
            c->_shapeDirty = true;
            RebuildStatic(c);
            continue;
        }
        const Quaternion r = t.rotation();
        c->_object->setWorldTransform(Pose(t.position() + r * c->_offset, r));
        // Static shapes are marked as sleeping, so Bullet would not refresh this box on its own
        // and the shape would still be found at its old place.
        _impl->world.updateSingleAabb(c->_object.get());
    }

    // Lets shapes that were just found under a body join it before the bodies are read. Without
    // such a shape it returns at once.
    SyncStructure();

    for (Rigidbody* b : _bodies) {
        if (!b->_body) continue;
        // A rescaled object reshapes its body.
        bool rescaled = false;
        for (const auto* list : {&b->_solids, &b->_triggers}) {
            for (Collider* c : *list) rescaled = rescaled || !Same(c->transform().lossyScale(), c->_builtScale);
        }
        // Called after both lists have been walked, because the rebuild clears and refills them.
        if (rescaled) RebuildBody(b);

        btRigidBody* body = b->_body.get();
        Transform& t = b->transform();
        if (b->_isKinematic) {
            const Vector3 p = b->_hasMovePosition ? b->_movePosition : t.position();
            const Quaternion q = b->_hasMoveRotation ? b->_moveRotation : t.rotation();
            const btTransform target = Pose(p, Quaternion::Normalize(q));
            btVector3 linear, angular;
            // The velocity that would carry the body to its target in one step: a target 0.1 ahead
            // with dt = 0.02 gives 5 units per second. Bodies it touches are pushed accordingly.
            btTransformUtil::calculateVelocity(body->getWorldTransform(), target, dt, linear, angular);
            // Bullet derives a kinematic body's velocity from the interpolation pose and the world
            // pose, so the old pose must be stored before the new one is set.
            body->setInterpolationWorldTransform(body->getWorldTransform());
            body->setWorldTransform(target);
            body->setLinearVelocity(linear);
            body->setAngularVelocity(angular);
            b->_preStepVelocity = FromBt(linear);
        } else {
            Vector3 p;
            Quaternion q;
            bool teleport = false;
            if (b->_hasMovePosition || b->_hasMoveRotation) {
                p = b->_hasMovePosition ? b->_movePosition : t.position();
                q = b->_hasMoveRotation ? b->_moveRotation : t.rotation();
                teleport = true;
            } else {
                p = t.position();
                q = t.rotation();
                // A transform that no longer matches what was last written was moved from outside,
                // so the body jumps to it. When it matches, Bullet's own pose is left alone and a
                // sleeping body stays asleep.
                teleport = !b->_written || !Same(p, b->_writtenPosition) || !Same(q, b->_writtenRotation);
            }
            if (teleport) {
                const btTransform pose = Pose(p, Quaternion::Normalize(q));
                body->setWorldTransform(pose);
                body->setInterpolationWorldTransform(pose);
                body->activate(true);
                if (!b->_coasting) _impl->world.updateSingleAabb(body);
                if (b->_hasMovePosition || b->_hasMoveRotation) {
                    // A requested move has not reached the transform yet, whereas in the other
                    // case the transform is where the pose came from.
                    t.SetPositionAndRotation(p, q);
                }
                b->_written = true;
                // The values are read back rather than taken from p and q, because the next step
                // compares against what the transform reports.
                b->_writtenPosition = t.position();
                b->_writtenRotation = t.rotation();
            }
            b->_hasMovePosition = b->_hasMoveRotation = false;
            if (body->isActive()) {
                // With a drag of 2 and dt = 0.02 the velocity is multiplied by 0.96 each step. The
                // lower bound of 0 keeps a large drag from reversing the motion.
                if (b->_drag > 0)
                    body->setLinearVelocity(body->getLinearVelocity() * std::max(0.0f, 1 - dt * b->_drag));
                if (b->_angularDrag > 0)
                    body->setAngularVelocity(body->getAngularVelocity() * std::max(0.0f, 1 - dt * b->_angularDrag));
            }
            // Taken before the solver changes it; CollectPairs reports it as the velocity just
            // before a contact.
            b->_preStepVelocity = FromBt(body->getLinearVelocity());
            if (b->_coasting && body->isActive()) {
                // Out of Bullet's world: moved here as the world would move a body that touches
                // nothing (velocity first, then the pose with it).
                const btVector3 v = body->getLinearVelocity() + body->getGravity() * body->getLinearFactor() * dt;
                // From rest, with gravity -9.81 and dt = 0.02, the velocity becomes -0.1962 and
                // the body moves by about -0.0039 in this step. The linear factor takes gravity
                // off frozen axes.
                body->setLinearVelocity(v);
                btTransform next;
                btTransformUtil::integrateTransform(body->getWorldTransform(), v, body->getAngularVelocity(), dt, next);
                body->setWorldTransform(next);
                body->setInterpolationWorldTransform(next);
            }
        }
        // Shapes on descendants that moved relative to their body.
        const Quaternion inverse = Quaternion::Inverse(t.rotation());
        // Both sides of the relative pose come from transforms, not from Bullet. A kinematic body
        // with a requested move is already at its target in Bullet, while its transform and those
        // of its descendants are still at the old place together.
        const Vector3 origin = t.position();
        for (Collider* c : b->_solids) {
            // A shape on the body's own object shares its transform, so it cannot move relative to
            // the body.
            if (&c->transform() == &t) continue;
            Transform& ct = c->transform();
            const Quaternion cr = ct.rotation();
            const Vector3 rp = inverse * (ct.position() + cr * c->_offset - origin);
            const Quaternion rr = Quaternion::Normalize(inverse * cr);
            if (Same(rp, c->_relPosition) && Same(rr, c->_relRotation)) continue;
            if (FindBody(c) != b) {  // moved out from under this body: settled before the next step
                _structureDirty = true;
                continue;
            }
            c->_relPosition = rp;
            c->_relRotation = rr;
            // The last argument makes the compound measure its box again, so the moved child stays
            // inside it.
            b->_compound->updateChildTransform(c->_childIndex, Pose(rp, rr), true);
        }
        for (Collider* c : b->_triggers) {
            if (&c->transform() == &t) continue;
            Transform& ct = c->transform();
            const Quaternion cr = ct.rotation();
            c->_relPosition = inverse * (ct.position() + cr * c->_offset - origin);
            c->_relRotation = Quaternion::Normalize(inverse * cr);
        }
        // Comes last, as it needs both the body pose set above and the relative poses just
        // refreshed.
        PlaceBodyTriggers(b);
    }
}

// Writes the simulated poses back to the transforms. For kinematic bodies the transform is
// normally the source, so it is written only when a move was requested.
void PhysicsWorld::PostStep() {
    for (Rigidbody* b : _bodies) {
        btRigidBody* body = b->_body.get();
        if (!body) continue;
        if (b->_isKinematic) {
            if (b->_hasMovePosition || b->_hasMoveRotation) {
                const btTransform& pose = body->getWorldTransform();
                b->transform().SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
            }
            // Cleared here and not in PreStep, because the test above still needs to know that a
            // move was requested.
            b->_hasMovePosition = b->_hasMoveRotation = false;
            continue;
        }
        // A sleeping body has not moved since its pose was last written, so its transform is left
        // untouched.
        if (!body->isActive() && b->_written) continue;
        const btTransform& pose = body->getWorldTransform();
        Transform& t = b->transform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        b->_written = true;
        // PreStep compares with these values in the next step; without them Bullet's own motion
        // would look like a move from outside.
        b->_writtenPosition = t.position();
        b->_writtenRotation = t.rotation();
    }
}

// Flattens Bullet's contact points into one sorted entry per pair of shapes, then merges that list
// with the previous step's to find which pairs began, lasted or ended. Events are only queued
// here.
void PhysicsWorld::CollectPairs() {
    _cur.clear();
    btCollisionDispatcher& dispatcher = _impl->dispatcher;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Bullet can hold a manifold for objects whose boxes overlap without any contact point
        // between them.
        if (points == 0) continue;
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        const Party pa = Impl::Classify(a);
        const Party pb = Impl::Classify(b);
        if (!Impl::Allow(pa, pb)) continue;
        const bool trigger = pa.trigger || pb.trigger;
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // The two indices name the compound children that touched, which lets one contact
            // between bodies be split into pairs of shapes.
            Collider* ca = Impl::ShapeOf(a, pt.m_index0);
            Collider* cb = Impl::ShapeOf(b, pt.m_index1);
            if (!ca || !cb || ca == cb) continue;
            // The normal points from b towards a.
            const Vector3 normal = FromBt(pt.m_normalWorldOnB);
            const Vector3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // Bullet may report the two objects in either order. Putting the lower id first gives
            // a pair the same key in each step, and flipping the normal along with it makes it
            // point from hi towards lo.
            const bool aLow = ca->GetInstanceID() < cb->GetInstanceID();
            _cur.push_back(
                PairEntry{aLow ? ca : cb, aLow ? cb : ca, trigger, pt.getDistance(), point, aLow ? normal : -normal});
        }
    }
    auto key = [](const PairEntry& e) { return std::make_pair(e.lo->GetInstanceID(), e.hi->GetInstanceID()); };
    // Within a pair the smallest distance sorts first, and unique keeps the first entry. Of points
    // at -0.02 and 0.005 the one at -0.02 survives, as negative means overlapping.
    std::sort(_cur.begin(), _cur.end(), [&](const PairEntry& x, const PairEntry& y) {
        const auto kx = key(x), ky = key(y);
        if (kx != ky) return kx < ky;
        return x.distance < y.distance;
    });
    // One entry per pair of shapes: its deepest point.
    _cur.erase(
        std::unique(_cur.begin(), _cur.end(), [&](const PairEntry& x, const PairEntry& y) { return key(x) == key(y); }),
        _cur.end());

    // A shape without a body counts as standing still.
    auto velocityOf = [](const Collider* c) { return c->_body ? c->_body->_preStepVelocity : Vector3(); };
    auto emit = [&](PendingEvent::Kind kind, const PairEntry& e) {
        // Trigger callbacks go to the trigger's side first; contacts to the lower id first.
        const bool swap = kind != PendingEvent::CollisionEnter && !e.lo->_isTrigger && e.hi->_isTrigger;
        Collider* a = swap ? e.hi : e.lo;
        Collider* b = swap ? e.lo : e.hi;
        // The event holds references instead of raw pointers, because an earlier callback may
        // remove a collider before its turn comes. The normal points from b towards a, also after
        // a swap.
        _events.push_back(PendingEvent{kind, Ref<Collider>(a), Ref<Collider>(b), e.point, swap ? -e.normal : e.normal,
                                       velocityOf(a), velocityOf(b)});
    };

    _next.clear();
    std::size_t i = 0, j = 0;
    // Both lists are sorted by the same key, so a single walk is enough. With current pairs (1,2),
    // (3,4) and previous pairs (1,2), (2,5), the first stays, (2,5) is gone and (3,4) is new.
    while (i < _cur.size() || j < _prev.size()) {
        int order;
        if (i == _cur.size()) order = 1;
        else if (j == _prev.size()) order = -1;
        else {
            const auto kc = key(_cur[i]), kp = key(_prev[j]);
            order = kc < kp ? -1 : (kp < kc ? 1 : 0);
        }
        if (order < 0) {  // new pair
            const PairEntry& e = _cur[i++];
            // A new pair that is still too far apart is not remembered, so it is tested as new
            // again in the next step.
            if (e.distance <= (e.trigger ? kTriggerEnter : kContactEnter)) {
                _next.push_back(e);
                emit(e.trigger ? PendingEvent::TriggerEnter : PendingEvent::CollisionEnter, e);
            }
        } else if (order > 0) {  // gone
            const PairEntry& e = _prev[j++];
            // Solid contacts end without an event; there is no exit callback for them.
            if (e.trigger) emit(PendingEvent::TriggerExit, e);
        } else {  // still there unless it drifted apart
            const PairEntry& e = _cur[i++];
            const PairEntry& before = _prev[j++];
            if (e.trigger != before.trigger) {
                // A shape turned into a trigger or back: the old relation ends, the new begins.
                if (before.trigger) emit(PendingEvent::TriggerExit, before);
                if (e.distance <= (e.trigger ? kTriggerEnter : kContactEnter)) {
                    _next.push_back(e);
                    emit(e.trigger ? PendingEvent::TriggerEnter : PendingEvent::CollisionEnter, e);
                }
            } else if (!e.trigger || e.distance <= kTriggerKeep) {
                _next.push_back(e);
            } else {
                // The pair is left out of _next, so it has to overlap fully to kTriggerEnter
                // before it can enter again.
                emit(PendingEvent::TriggerExit, before);
            }
        }
    }
    // Entries were added in key order, so the list is already sorted for the next merge. Swapping
    // lets both vectors keep their memory.
    _prev.swap(_next);
}

// A collider that still exists but was unregistered, by being disabled for example, gets and
// causes no further callbacks.
bool PhysicsWorld::Impl::Live(const Ref<Collider>& c) { return c && c->_registered; }

void PhysicsWorld::Impl::SendTrigger(SceneObject* object, const Ref<Collider>& other, bool enter) {
    // A callback may destroy the object or change its component list, so the guard and the size
    // are tested again on each turn instead of holding iterators.
    Ref<SceneObject> guard(object);
    for (std::size_t i = 0; guard && i < object->components().size(); ++i) {
        Component* comp = object->components()[i];
        if (!comp->isActiveAndEnabled()) continue;
        // Tested for each component, since the one before may have removed the other collider.
        if (!Live(other)) return;
        Collider& o = *other;
        if (enter) GuardCall(comp, "OnTriggerEnter", [&] { comp->OnTriggerEnter(o); });
        else GuardCall(comp, "OnTriggerExit", [&] { comp->OnTriggerExit(o); });
    }
}

void PhysicsWorld::Impl::SendCollision(SceneObject* object, const Collision& collision) {
    Ref<SceneObject> guard(object);
    for (std::size_t i = 0; guard && i < object->components().size(); ++i) {
        Component* comp = object->components()[i];
        if (!comp->isActiveAndEnabled()) continue;
        // Same rule as in SendTrigger: once the other shape is gone, the remaining components are
        // not told.
        if (!Live(collision.collider)) return;
        GuardCall(comp, "OnCollisionEnter", [&] { comp->OnCollisionEnter(collision); });
    }
}

void PhysicsWorld::Deliver() {
    auto live = &Impl::Live;
    for (std::size_t i = 0; i < _events.size(); ++i) {
        const PendingEvent& e = _events[i];
        if (e.kind == PendingEvent::CollisionEnter) {
            for (int side = 0; side < 2; ++side) {
                const Ref<Collider>& self = side == 0 ? e.a : e.b;
                const Ref<Collider>& other = side == 0 ? e.b : e.a;
                // If the first side's callbacks remove either shape, the second side hears
                // nothing.
                if (!live(self) || !live(other)) break;
                Rigidbody* selfBody = self->_body;
                Rigidbody* otherBody = other->_body;
                Collision c;
                c.gameObject = otherBody ? &otherBody->sceneObject() : &other->sceneObject();
                c.collider = other;
                c.rigidbody = otherBody;
                c.point = e.point;
                // The stored normal points from b towards a, so it suits a as the receiver and is
                // flipped for b.
                c.normal = side == 0 ? e.normal : -e.normal;
                // If a moves at 5 along x into a resting b, a is told +5 and b is told -5.
                c.relativeVelocity = side == 0 ? e.velocityA - e.velocityB : e.velocityB - e.velocityA;
                // A contact goes to one object, the body's owner or, without a body, the shape's
                // own. Triggers below may go to both.
                Impl::SendCollision(selfBody ? &selfBody->sceneObject() : &self->sceneObject(), c);
            }
            continue;
        }
        const bool enter = e.kind == PendingEvent::TriggerEnter;
        for (int side = 0; side < 2; ++side) {
            const Ref<Collider>& self = side == 0 ? e.a : e.b;
            const Ref<Collider>& other = side == 0 ? e.b : e.a;
            if (!live(self) || !live(other)) break;
            // Taken before the callbacks run, because they may detach the shape or destroy the
            // body.
            Ref<Rigidbody> body(self->_body);
            SceneObject* own = &self->sceneObject();
            Impl::SendTrigger(own, other, enter);
            // A shape on a descendant also speaks for its body's owner.
            if (body && live(other) && &body->sceneObject() != own)
                Impl::SendTrigger(&body->sceneObject(), other, enter);
        }
    }
    _events.clear();
}

// ---- queries ----------------------------------------------------------------------

namespace {
// Collects the nearest accepted hit of one ray. Bullet reports candidates in no particular order
// and uses the returned fraction to cut off what lies farther away.
struct RayCallback : btCollisionWorld::RayResultCallback {
    btVector3 from;
    int layerMask = ~0;
    Collider* best = nullptr;
    btVector3 normal;
    bool (*contains)(const Collider*, const btVector3&) = nullptr;
    Collider* (*shapeOf)(const btCollisionObject*, int) = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        switch (o->getUserIndex()) {
            case kStaticShape: return !static_cast<const Collider*>(o->getUserPointer())->isTrigger();
            case kBody: return true;  // its shapes are filtered one by one
            default: return false;    // triggers moving with bodies, foreign objects
        }
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound Bullet puts the child's index into m_triangleIndex. For a static mesh it
        // is a real triangle number, which ShapeOf does not use for static shapes.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
        Collider* c = shapeOf(r.m_collisionObject, child);
        // Returning the unchanged fraction rejects a shape without shortening the ray, so shapes
        // behind it can still be hit.
        if (!c || c->isTrigger()) return m_closestHitFraction;
        // A mask of 1 << 8 accepts layer 8 alone. The & 31 keeps the shift within the mask's bits.
        if (!(layerMask & (1u << (c->sceneObject().layer() & 31)))) return m_closestHitFraction;
        if (contains(c, from)) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = c;
        // Bullet says whether the normal is already in world space; if not, the object's rotation
        // is applied.
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
};
}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit* hit,
                           int layerMask) {
    // Infinity is a valid distance and is cut down below; NaN and negative values are not.
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance < 0) return false;
    const float length = direction.magnitude();
    // Too short a direction cannot be normalized without blowing up rounding errors, so it counts
    // as zero.
    if (!(length > 1e-12f)) return false;
    if (_colliders.empty()) return false;
    // Lets the ray see shapes that were registered or changed since the last step.
    SyncStructure();
    const Vector3 dir = direction / length;

    // An endless ray ends just past the far side of everything in the world, which keeps
    // the hit fraction precise.
    btVector3 lo, hi;
    _impl->broadphase.getBroadphaseAabb(lo, hi);
    float reach = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 p((corner & 1) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(), (corner & 4) ? hi.z() : lo.z());
        reach = std::max(reach, Vector3::Distance(p, origin));
    }
    if (!std::isfinite(reach)) reach = 1e6f;
    // Seen from the origin, a world box reaching from -50 to 100 on each axis has its farthest
    // corner at about 173.2, so an endless ray ends at 174.2. A limit of 20 stays 20.
    const float distance = std::min(maxDistance, reach + 1.0f);

    RayCallback cb;
    cb.from = ToBt(origin);
    cb.layerMask = layerMask;
    cb.contains = &Impl::Contains;
    cb.shapeOf = &Impl::ShapeOf;
    const btVector3 to = ToBt(origin + dir * distance);
    _impl->world.rayTest(cb.from, to, cb);
    if (!cb.best) return false;
    // The yes-or-no overload of Physics::Raycast passes null here.
    if (hit) {
        // The direction has length one, so the fraction times the ray's length is a world
        // distance: 0.25 of 20 is 5.
        hit->distance = cb.m_closestHitFraction * distance;
        hit->point = origin + dir * hit->distance;
        hit->normal = FromBt(cb.normal.normalized());
        hit->collider = cb.best;
        hit->object = &cb.best->sceneObject();
        hit->rigidbody = cb.best->_body;
    }
    return true;
}

}  // namespace platform
