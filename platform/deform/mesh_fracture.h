#pragma once
// Breaking scene objects into flying fragments.
//
// One fracture service serves a scene: place a MeshFracture component in it, or let
// Instance() create one on first use. Break(object) hides the object and puts fragments
// where it was: its renderers' bounds (in the object's own axes) are cut into a grid of
// boxes in the object's material colour, each a small rigid body with a box shape that
// flies outward from the centre, falls, shrinks away at the end of its lifetime and is
// then taken back into a pool for the next break. Fragment objects, bodies and renderers
// are made once and reused; a break that needs more than the pool's limit takes back
// the oldest fragments early.
//
// Fragments live on `BreakSettings::layer` (the broken object's own layer by default), so
// the layer collision matrix can keep them off the vehicle. On a layer that meets nothing
// but itself, `BreakSettings::groundSize` gives them a floor of their own: a box under the
// broken object, far cheaper to land on than the triangles of the road beneath it.
//
// The fragments' holder survives scene loads: when the service's scene goes, its pool (the
// fragments, their floors and materials) waits for the next service, so a reloaded scene
// breaks its walls with what the last one made.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace platform {

class BoxCollider;
class Material;
class MeshRenderer;
class Rigidbody;
class SceneObject;
class Transform;

// How the broken object is hidden.
#define EVOLVE_BREAK_HIDE_MEMBERS(X)                                               \
    X(Object)    /* deactivate the object (its shapes and scripts stop too) */     \
    X(Renderers) /* disable its renderers only (it keeps colliding and running) */ \
    X(None)
EVOLVE_ENUM(BreakHide, int, EVOLVE_BREAK_HIDE_MEMBERS)

struct BreakSettings {
    // Grid cells along the object's local x, y and z (each 1..16).
    int piecesX = 3;
    int piecesY = 3;
    int piecesZ = 3;
    float fragmentMass = 0.25f;  // kg
    float impulse = 1.0f;        // outward impulse per fragment, N s (speed = impulse / mass)
    float upwardBias = 0.5f;     // added to the outward direction's y before normalising
    float randomness = 0.3f;     // 0..1 jitter of the outward direction
    float spin = 6.0f;           // largest random spin, radians per second about each axis
    bool useOrigin = false;      // fly away from `origin` (world) instead of the bounds' centre
    Vector3 origin;
    Vector3 inheritedVelocity;  // added to every fragment (a moving object's own velocity)
    float lifetime = 3.0f;      // seconds from the break until a fragment is taken away
    float fadeTime = 0.6f;      // the last part of the lifetime spent shrinking to nothing
    int layer = -1;             // fragments' layer; -1: the broken object's layer
    // A floor for the fragments on their layer, for the break's lifetime: a static box this
    // wide (x), thick (y) and long (z) in world units, turned with the object, its top at the
    // bottom of the object's bounds. Zero: none.
    Vector3 groundSize;
    BreakHide hide = BreakHide::Object;
    Ref<Material> material;  // null: a plain lit material in the object's colour

    static void Describe(TypeBuilder<BreakSettings>& t);
};

class MeshFracture : public Component {
public:
    MeshFracture();
    ~MeshFracture() override;

    // The scene's service, created (on a new object "MeshFracture") when there is none.
    static MeshFracture* Instance();
    // Whether a service is there (placed in the scene or created before); creates nothing.
    static bool Exists();

    // Hides `target` and replaces it with fragments. Returns the number of fragments put
    // out (0, with the reason logged, when there is nothing to break).
    int Break(SceneObject* target, const BreakSettings& settings);
    int Break(SceneObject* target) { return Break(target, _defaultSettings); }
    // Makes ahead what breaking `target` would make on first use (its meshes, the fragments'
    // material in its colour), so that its break allocates nothing.
    void Prepare(SceneObject* target, const BreakSettings& settings);
    void Prepare(SceneObject* target) { Prepare(target, _defaultSettings); }

    BreakSettings& defaultSettings() { return _defaultSettings; }
    // Most fragments in existence at once (flying and pooled), 1..4096; default 256.
    int poolLimit() const { return _poolLimit; }
    void poolLimit(int value);
    // Makes pooled fragments ahead of the first break.
    void Prewarm(int count);
    // Fragments the service makes ready when it is created (its `_prewarm`), 0..poolLimit.
    int prewarm() const { return _prewarm; }
    // Floors put under breaks (in use or waiting), and the ones in use.
    int groundCount() const { return static_cast<int>(_grounds.size()); }
    int activeGroundCount() const;
    // Takes every flying fragment away now.
    void ReclaimAll();

    int activeFragmentCount() const;
    int pooledFragmentCount() const;
    // Fragment objects made over the service's life (a break served from the pool adds none).
    int createdFragmentCount() const { return _created; }
    // The flying fragments' objects (tests and tools).
    void GetActiveFragments(std::vector<SceneObject*>& out) const;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<MeshFracture>& t);

private:
    struct Fragment {
        Ref<SceneObject> object;
        Ref<Rigidbody> body;
        Ref<BoxCollider> box;
        Ref<Transform> visual;
        Ref<MeshRenderer> renderer;
        Vector3 size;
        float age = 0;
        float lifetime = 0;
        float fadeTime = 0;
        float resting = 0;        // seconds it has lain still
        std::uint64_t order = 0;  // when it was put out, to take back the oldest first
        int ground = -1;          // its break's floor (in _grounds), or none
        std::uint64_t groundOrder = 0;
        bool busy = false;
        bool clear = false;  // flown clear of its floor: collides no more
    };
    struct ColorMaterial {
        Color color;
        std::unique_ptr<Material> material;
    };
    struct Ground {
        Ref<SceneObject> object;
        Ref<BoxCollider> box;
        float age = 0;
        float lifetime = 0;
        std::uint64_t order = 0;
        bool busy = false;
    };
    // What a service leaves for the next one when its scene goes.
    struct Kept {
        Ref<SceneObject> holder;
        std::vector<Fragment> fragments;
        std::vector<Ground> grounds;
        std::vector<ColorMaterial> materials;
        std::vector<MeshRenderer*> renderers;  // for its capacity
    };
    static Kept& Spare();

    Fragment* Acquire();
    bool MakeFragment();
    bool MakeGround();
    // The bounds of what `target` draws, in its own axes, and its first material's colour;
    // false when it draws nothing.
    bool Measure(SceneObject& target, Bounds& local, Color& color);
    void Reclaim(Fragment& f);
    // Puts a fragment that has come to rest to sleep.
    void Settle(Fragment& f, float dt);
    void Prune();
    void Adopt();
    void Park(Ground& g);
    // The floor's place in _grounds.
    int PlaceGround(const Transform& root, const Bounds& local, const Vector3& size, int layer, float lifetime);
    // Whether a fragment moving at `velocity` can never meet its floor again.
    bool Clear(const Fragment& f, const Vector3& velocity) const;
    Material* MaterialFor(const Color& color);
    SceneObject* Holder();

    BreakSettings _defaultSettings;
    int _poolLimit = 256;
    int _prewarm = 0;
    int _created = 0;
    std::uint64_t _order = 0;
    std::vector<Fragment> _fragments;
    std::vector<Ground> _grounds;
    std::vector<ColorMaterial> _materials;
    std::vector<MeshRenderer*> _renderers;  // scratch of Break
    Ref<SceneObject> _holder;
};

}  // namespace platform
