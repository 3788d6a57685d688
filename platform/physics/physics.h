#pragma once
// The physics queries and project-wide settings: gravity, the layer collision matrix,
// ray casts, and the values a collision callback receives.
//
// Bodies and shapes are components (Rigidbody, BoxCollider, SphereCollider,
// MeshCollider); the world that simulates them is stepped by the frame loop once per
// fixed step, after the components' fixed-step callbacks, and delivers trigger and
// collision callbacks right after each step.

#include <limits>

#include "platform/core/object.h"
#include "platform/data/type_info.h"
#include "platform/math/math.h"

namespace platform {

class Collider;
class Rigidbody;
class SceneObject;

enum class ForceMode {
    Force,           // continuous, scaled by mass and the step (newtons)
    Acceleration,    // continuous, ignores mass
    Impulse,         // instant, scaled by mass (velocity changes by impulse / mass)
    VelocityChange,  // instant, ignores mass
};

// What OnCollisionEnter receives: the OTHER party of the contact.
struct Collision {
    Ref<SceneObject> gameObject;  // the other party's object: its body's owner for shapes on descendants
    Ref<Collider> collider;       // the other party's shape that touched
    Ref<Rigidbody> rigidbody;     // the other party's body (null for static shapes)
    Vector3 point;                // a contact point in world space
    Vector3 normal;               // contact normal, pointing from the other party towards the receiver
    Vector3 relativeVelocity;     // receiver's velocity minus the other's, just before the contact
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Ref<Collider> collider;    // the shape hit
    Ref<SceneObject> object;   // the shape's own object
    Ref<Rigidbody> rigidbody;  // the body the shape belongs to (null for static shapes)
};

class Physics {
public:
    static constexpr int kLayerCount = 32;

    static Vector3 gravity();
    static void gravity(const Vector3& value);

    // The layer collision matrix (symmetric). Layers outside 0..31 are refused with an
    // error. Pairs of ignored layers neither collide nor raise trigger callbacks.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    // Reads the project's physics settings:
    //   {"gravity": [x, y, z], "fixedTimestep": 0.02, "ignoreCollisions": [[11, 11], [11, 12]]}
    // Every key is optional. "ignoreCollisions" replaces the whole matrix. A malformed key is
    // reported (logged with its name) and left as it was; the others still apply. Returns
    // whether everything was valid.
    static bool LoadSettings(const Json& settings);
    // Default gravity and a matrix where every layer collides with every layer.
    static void ResetSettings();

    // The nearest non-trigger shape along the ray within maxDistance whose object's layer is
    // in layerMask. Shapes that contain the origin are skipped (a ray cast from inside a
    // vehicle's own box sees what is around it). A zero direction or a negative distance
    // hits nothing. Shapes created this frame are included; shapes moved by scripts are
    // seen at their new place from the next physics step.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                        int layerMask = ~0);
    static bool Raycast(const Vector3& origin, const Vector3& direction,
                        float maxDistance = std::numeric_limits<float>::infinity(), int layerMask = ~0);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit) {
        return Raycast(origin, direction, std::numeric_limits<float>::infinity(), hit);
    }
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = ~0);
};

}  // namespace platform
