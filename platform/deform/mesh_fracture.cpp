#include "platform/deform/mesh_fracture.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

namespace platform {

namespace {
Ref<MeshFracture> g_instance;
constexpr int kMaxPiecesPerAxis = 16;
constexpr std::size_t kMaxColorMaterials = 64;
// Breaks in flight at once that get a floor each; more take the oldest one's.
constexpr std::size_t kMaxGrounds = 8;
constexpr float kParkedY = -100000.0f;
// Renderers of a broken object measured without growing the list (a brick wall has dozens).
constexpr std::size_t kRenderersReserved = 256;
// A fragment that has lain this still for this long is put to sleep: under the world's own
// rule (two seconds at rest) a landed fragment would never sleep in its short life, and would
// cost every step as much as a flying one.
constexpr float kRestSpeed = 0.5f;  // units per second
constexpr float kRestSpin = 1.0f;   // radians per second
constexpr float kRestTime = 0.25f;  // seconds
// How far past its floor's box (beyond its own half diagonal) a fragment must be to count as
// clear of it.
constexpr float kClearMargin = 0.25f;

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float ColorDistance(const Color& a, const Color& b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.a - b.a);
}
}  // namespace

void BreakSettings::Describe(TypeBuilder<BreakSettings>& t) {
    t.Field("piecesX", &BreakSettings::piecesX)
        .Field("piecesY", &BreakSettings::piecesY)
        .Field("piecesZ", &BreakSettings::piecesZ)
        .Field("fragmentMass", &BreakSettings::fragmentMass)
        .Field("impulse", &BreakSettings::impulse)
        .Field("upwardBias", &BreakSettings::upwardBias)
        .Field("randomness", &BreakSettings::randomness)
        .Field("spin", &BreakSettings::spin)
        .Field("useOrigin", &BreakSettings::useOrigin)
        .Field("origin", &BreakSettings::origin)
        .Field("inheritedVelocity", &BreakSettings::inheritedVelocity)
        .Field("lifetime", &BreakSettings::lifetime)
        .Field("fadeTime", &BreakSettings::fadeTime)
        .Field("layer", &BreakSettings::layer)
        .Field("groundSize", &BreakSettings::groundSize)
        .Field("hide", &BreakSettings::hide)
        .Field("material", &BreakSettings::material);
}

void MeshFracture::Describe(TypeBuilder<MeshFracture>& t) {
    t.Field("_defaultSettings", &MeshFracture::_defaultSettings)
        .Field("_poolLimit", &MeshFracture::_poolLimit)
        .Field("_prewarm", &MeshFracture::_prewarm);
}

MeshFracture::MeshFracture() = default;
MeshFracture::~MeshFracture() = default;

MeshFracture* MeshFracture::Instance() {
    if (MeshFracture* m = g_instance.get()) return m;
    if (MeshFracture* found = FindObjectOfType<MeshFracture>()) {
        g_instance = found;
        return found;
    }
    SceneObject* o = SceneObject::Create("MeshFracture");
    MeshFracture* m = o->AddComponent<MeshFracture>();
    g_instance = m;
    return m;
}

bool MeshFracture::Exists() {
    if (g_instance) return true;
    if (MeshFracture* found = FindObjectOfType<MeshFracture>()) {
        g_instance = found;
        return true;
    }
    return false;
}

MeshFracture::Kept& MeshFracture::Spare() {
    static Kept kept;
    // Nothing outlives an engine reset: the holder went with the scenes, the rest goes here.
    static const bool hooked = (Engine::resetting().Add([] { Spare() = Kept(); }), true);
    (void)hooked;
    return kept;
}

void MeshFracture::OnCreate() {
    _poolLimit = std::clamp(_poolLimit, 1, 4096);
    _prewarm = std::clamp(_prewarm, 0, _poolLimit);
    if (MeshFracture* other = g_instance.get(); other && other != this) {
        Log::Warning("A second MeshFracture on '" + sceneObject().name() + "': breaks keep going to the one on '" +
                     other->sceneObject().name() + "'");
        return;
    }
    g_instance = this;
    Adopt();
    if (_prewarm > 0) Prewarm(_prewarm);
}

void MeshFracture::Adopt() {
    Kept& spare = Spare();
    if (_holder || !spare.holder) {
        spare = Kept();
        return;
    }
    _holder = spare.holder;
    _fragments = std::move(spare.fragments);
    _grounds = std::move(spare.grounds);
    _materials = std::move(spare.materials);
    _renderers = std::move(spare.renderers);
    spare = Kept();
    Prune();
    // A smaller pool than the last service's gives the extra fragments back.
    while (static_cast<int>(_fragments.size()) > _poolLimit) {
        if (SceneObject* o = _fragments.back().object.get()) Destroy(o);
        _fragments.pop_back();
    }
}

void MeshFracture::OnDestroy() {
    if (g_instance.get() != this) {
        if (SceneObject* h = _holder.get()) Destroy(h);
        _fragments.clear();
        _grounds.clear();
        return;
    }
    g_instance = nullptr;
    SceneObject* h = _holder.get();
    if (!h) {
        _fragments.clear();
        _grounds.clear();
        return;
    }
    // Left for the next service (a reloaded scene): fragments taken back, floors idle.
    ReclaimAll();
    for (Ground& g : _grounds) Park(g);
    Kept& spare = Spare();
    if (SceneObject* older = spare.holder.get(); older && older != h) Destroy(older);
    spare.holder = _holder;
    spare.fragments = std::move(_fragments);
    spare.grounds = std::move(_grounds);
    spare.materials = std::move(_materials);
    spare.renderers = std::move(_renderers);
    _holder = nullptr;
}

void MeshFracture::poolLimit(int value) { _poolLimit = std::clamp(value, 1, 4096); }

SceneObject* MeshFracture::Holder() {
    if (SceneObject* h = _holder.get()) return h;
    // Its own root at the origin, so a fragment's local pose is its world pose; it outlives
    // the scene, for the next service.
    SceneObject* h = SceneObject::Create("Fragments");
    DontDestroyOnLoad(h);
    _holder = h;
    return h;
}

void MeshFracture::Prune() {
    _fragments.erase(
        std::remove_if(_fragments.begin(), _fragments.end(),
                       [](const Fragment& f) { return !f.object || !f.body || !f.box || !f.visual || !f.renderer; }),
        _fragments.end());
    _grounds.erase(
        std::remove_if(_grounds.begin(), _grounds.end(), [](const Ground& g) { return !g.object || !g.box; }),
        _grounds.end());
}

bool MeshFracture::MakeFragment() {
    if (static_cast<int>(_fragments.size()) >= _poolLimit) return false;
    SceneObject* holder = Holder();
    // Built inactive: nothing registers with physics until a break puts it out.
    SceneObject* o = SceneObject::Create("Fragment");
    o->SetActive(false);
    o->transform().SetParent(&holder->transform(), false);
    Fragment f;
    f.object = o;
    f.body = o->AddComponent<Rigidbody>();
    f.box = o->AddComponent<BoxCollider>();
    SceneObject* v = SceneObject::Create("Visual");
    v->transform().SetParent(&o->transform(), false);
    f.visual = &v->transform();
    MeshRenderer* r = v->AddComponent<MeshRenderer>();
    r->primitive("box");
    // Its material slot now, not in the frame of a break.
    r->sharedMaterial(nullptr);
    f.renderer = r;
    _fragments.push_back(std::move(f));
    ++_created;
    return true;
}

void MeshFracture::Prewarm(int count) {
    Prune();
    int free = pooledFragmentCount();
    while (free < count && MakeFragment()) ++free;
    if (count <= 0) return;
    // The rest of what the first break would make: the fragments' mesh (made on first use)
    // and room among the renderers of a broken object. (Not the floor: a body made at load
    // instead of at the first break changes the order of the physics world's objects, and
    // with it how every later run plays.)
    Mesh::Primitive("box");
    if (_renderers.capacity() < kRenderersReserved) _renderers.reserve(kRenderersReserved);
}

void MeshFracture::OnStart() {
    // Once the scene's own bodies are in: the pool's can join the world without growing its
    // lists (they do so all at once, in the frame of a break).
    if (g_instance.get() == this && PhysicsWorld::exists())
        PhysicsWorld::Get().ReserveBodies(static_cast<std::size_t>(pooledFragmentCount()));
}

MeshFracture::Fragment* MeshFracture::Acquire() {
    for (Fragment& f : _fragments)
        if (!f.busy) return &f;
    if (MakeFragment()) return &_fragments.back();
    // At the limit: the oldest flying fragment goes early.
    Fragment* oldest = nullptr;
    for (Fragment& f : _fragments)
        if (!oldest || f.order < oldest->order) oldest = &f;
    if (oldest) Reclaim(*oldest);
    return oldest;
}

void MeshFracture::Reclaim(Fragment& f) {
    f.busy = false;
    if (SceneObject* o = f.object.get()) o->SetActive(false);
}

void MeshFracture::ReclaimAll() {
    for (Fragment& f : _fragments)
        if (f.busy) Reclaim(f);
}

int MeshFracture::activeFragmentCount() const {
    int n = 0;
    for (const Fragment& f : _fragments) n += (f.busy && f.object) ? 1 : 0;
    return n;
}

void MeshFracture::Park(Ground& g) {
    // Out of every level's way (a floor left where it was would catch the fragments of a
    // later wall there), without leaving the world: the next break only moves it.
    g.busy = false;
    if (SceneObject* o = g.object.get()) o->transform().position(Vector3(0, kParkedY, 0));
}

int MeshFracture::activeGroundCount() const {
    int n = 0;
    for (const Ground& g : _grounds) n += (g.busy && g.object) ? 1 : 0;
    return n;
}

bool MeshFracture::MakeGround() {
    if (_grounds.size() >= kMaxGrounds) return false;
    // Static, and left where its last break was: moving it is all a later break needs.
    SceneObject* o = SceneObject::Create("FragmentGround");
    o->transform().SetParent(&Holder()->transform(), false);
    o->transform().position(Vector3(0, kParkedY, 0));
    Ground g;
    g.object = o;
    g.box = o->AddComponent<BoxCollider>();
    _grounds.push_back(g);
    return true;
}

int MeshFracture::PlaceGround(const Transform& root, const Bounds& local, const Vector3& size, int layer,
                              float lifetime) {
    Ground* ground = nullptr;
    for (Ground& g : _grounds)
        if (!g.busy) {
            ground = &g;
            break;
        }
    if (!ground && MakeGround()) ground = &_grounds.back();
    if (!ground) {
        for (Ground& g : _grounds)
            if (!ground || g.order < ground->order) ground = &g;
    }
    const Vector3 extent = Abs(size);
    const Quaternion rotation = root.rotation();
    const Vector3 top = root.TransformPoint(Vector3(local.center.x, local.min().y, local.center.z));
    SceneObject* o = ground->object.get();
    o->layer(layer);
    o->transform().SetPositionAndRotation(top - rotation * Vector3(0, extent.y * 0.5f, 0), rotation);
    ground->box->size(extent);
    ground->age = 0;
    ground->lifetime = lifetime;
    ground->order = ++_order;
    ground->busy = true;
    return static_cast<int>(ground - _grounds.data());
}

int MeshFracture::pooledFragmentCount() const {
    int n = 0;
    for (const Fragment& f : _fragments) n += (!f.busy && f.object) ? 1 : 0;
    return n;
}

void MeshFracture::GetActiveFragments(std::vector<SceneObject*>& out) const {
    for (const Fragment& f : _fragments)
        if (f.busy && f.object) out.push_back(f.object.get());
}

Material* MeshFracture::MaterialFor(const Color& color) {
    ColorMaterial* nearest = nullptr;
    float best = 0;
    for (ColorMaterial& m : _materials) {
        const float d = ColorDistance(m.color, color);
        if (d == 0.0f) return m.material.get();
        if (!nearest || d < best) {
            nearest = &m;
            best = d;
        }
    }
    // Objects of ever-changing colours must not grow the cache without end.
    if (_materials.size() >= kMaxColorMaterials && nearest) return nearest->material.get();
    auto material = std::make_unique<Material>("Lit");
    material->name("Fragment");
    material->color(color);
    _materials.push_back(ColorMaterial{color, std::move(material)});
    return _materials.back().material.get();
}

bool MeshFracture::Measure(SceneObject& target, Bounds& local, Color& color) {
    // What is drawn, in the target's own axes.
    std::vector<MeshRenderer*>& renderers = _renderers;
    renderers.clear();
    target.GetComponentsInChildren<MeshRenderer>(renderers);
    const Matrix4x4 toLocal = target.transform().worldToLocalMatrix();
    bool any = false;
    for (MeshRenderer* r : renderers) {
        if (!r->enabled()) continue;
        Mesh* mesh = r->mesh();
        if (!mesh || mesh->vertexCount() == 0) continue;
        const Bounds b = TransformBounds(mesh->bounds(), toLocal * r->transform().localToWorldMatrix());
        if (!any) {
            local = b;
            if (Material* m = r->sharedMaterial()) color = m->color();
        } else {
            local.Encapsulate(b.min());
            local.Encapsulate(b.max());
        }
        any = true;
    }
    return any;
}

void MeshFracture::Prepare(SceneObject* target, const BreakSettings& settings) {
    if (!IsAlive(target)) return;
    Bounds local;
    Color color = Color::white();
    // The meshes measured (a primitive is made on first use) and the fragments' material.
    if (Measure(*target, local, color) && !settings.material) MaterialFor(color);
}

int MeshFracture::Break(SceneObject* target, const BreakSettings& settings) {
    if (!IsAlive(target)) {
        Log::Error("MeshFracture::Break: no object to break");
        return 0;
    }
    if (!target->activeInHierarchy()) {
        Log::Warning("MeshFracture::Break: '" + target->name() + "' is not active (already broken?)");
        return 0;
    }
    Prune();

    Bounds local;
    Color color = Color::white();
    if (!Measure(*target, local, color)) {
        Log::Warning("MeshFracture::Break: '" + target->name() + "' draws no mesh to break");
        return 0;
    }
    std::vector<MeshRenderer*>& renderers = _renderers;
    Transform& root = target->transform();

    const int nx = std::clamp(settings.piecesX, 1, kMaxPiecesPerAxis);
    const int ny = std::clamp(settings.piecesY, 1, kMaxPiecesPerAxis);
    const int nz = std::clamp(settings.piecesZ, 1, kMaxPiecesPerAxis);
    const float mass = std::isfinite(settings.fragmentMass) ? std::max(settings.fragmentMass, 1e-3f) : 0.25f;
    const float lifetime = std::isfinite(settings.lifetime) ? std::max(settings.lifetime, 0.0f) : 3.0f;
    const float fadeTime =
        std::isfinite(settings.fadeTime) ? std::clamp(settings.fadeTime, 0.0f, lifetime) : std::min(0.6f, lifetime);
    const float randomness = std::isfinite(settings.randomness) ? Mathf::Clamp01(settings.randomness) : 0.0f;
    const float speed = std::isfinite(settings.impulse) ? settings.impulse / mass : 0.0f;
    const float spin = std::isfinite(settings.spin) ? std::fabs(settings.spin) : 0.0f;
    int layer = settings.layer < 0 ? target->layer() : settings.layer;
    if (layer >= 32) {
        Log::Warning("MeshFracture::Break: fragment layer " + std::to_string(layer) +
                     " is out of range; using the object's");
        layer = target->layer();
    }
    Material* material = settings.material ? settings.material.get() : MaterialFor(color);

    const Quaternion rotation = root.rotation();
    const Vector3 scale = root.lossyScale();
    const Vector3 localSize = local.size();
    const Vector3 cell(localSize.x / static_cast<float>(nx), localSize.y / static_cast<float>(ny),
                       localSize.z / static_cast<float>(nz));
    const Vector3 worldCell = Abs(Vector3::Scale(cell, scale));
    const Vector3 centre = settings.useOrigin ? settings.origin : root.TransformPoint(local.center);
    const Vector3 minCorner = local.min();

    // Hide first: the fragments take its place in this very step.
    if (settings.hide == BreakHide::Object) {
        target->SetActive(false);
    } else if (settings.hide == BreakHide::Renderers) {
        for (MeshRenderer* r : renderers) r->enabled(false);
    }

    const Vector3 groundSize = Finite(settings.groundSize) ? Abs(settings.groundSize) : Vector3();
    int ground = -1;
    if (groundSize.x > 0 && groundSize.z > 0) ground = PlaceGround(root, local, groundSize, layer, lifetime);
    const std::uint64_t groundOrder = ground >= 0 ? _grounds[static_cast<std::size_t>(ground)].order : 0;

    // A break larger than the pool puts out as many as the pool holds.
    const int total = std::min(nx * ny * nz, _poolLimit);
    int made = 0;
    for (int i = 0; i < total; ++i) {
        const int ix = i / (ny * nz), iy = (i / nz) % ny, iz = i % nz;
        Fragment* f = Acquire();
        if (!f) break;
        const Vector3 localCentre =
            minCorner + Vector3::Scale(cell, Vector3(static_cast<float>(ix) + 0.5f, static_cast<float>(iy) + 0.5f,
                                                     static_cast<float>(iz) + 0.5f));
        const Vector3 position = root.TransformPoint(localCentre);
        SceneObject* o = f->object.get();
        o->layer(layer);
        f->visual->sceneObject().layer(layer);
        o->transform().SetPositionAndRotation(position, rotation);
        f->visual->localScale(worldCell);
        // Shapes a little smaller than the pieces, so neighbours do not start out touching.
        f->box->size(worldCell * 0.9f);
        f->renderer->sharedMaterial(material);
        f->body->mass(mass);
        f->body->detectCollisions(true);
        f->size = worldCell;
        f->age = 0;
        f->lifetime = lifetime;
        f->fadeTime = fadeTime;
        f->resting = 0;
        f->clear = false;
        f->ground = ground;
        f->groundOrder = groundOrder;
        f->order = ++_order;
        f->busy = true;
        o->SetActive(true);

        Vector3 outward = position - centre;
        outward = outward.sqrMagnitude() > 1e-10f ? outward.normalized() : Vector3::up();
        const Vector3 jitter(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f));
        Vector3 direction = outward + jitter * randomness + Vector3(0, settings.upwardBias, 0);
        direction = direction.sqrMagnitude() > 1e-10f ? direction.normalized() : Vector3::up();
        f->body->velocity(direction * speed + settings.inheritedVelocity);
        f->body->angularVelocity(
            Vector3(Random::Range(-spin, spin), Random::Range(-spin, spin), Random::Range(-spin, spin)));
        ++made;
    }
    return made;
}

bool MeshFracture::Clear(const Fragment& f, const Vector3& velocity) const {
    if (f.ground < 0 || static_cast<std::size_t>(f.ground) >= _grounds.size()) return false;
    const Ground& g = _grounds[static_cast<std::size_t>(f.ground)];
    if (!g.busy || g.order != f.groundOrder || !g.object || !g.box) return false;  // its floor went to another break
    const Transform& t = g.object->transform();
    const Quaternion inverse = Quaternion::Inverse(t.rotation());
    const Vector3 at = inverse * (f.object->transform().position() - t.position());
    const Vector3 v = inverse * velocity;
    const Vector3 pull = inverse * Physics::gravity();
    const Vector3 half = Abs(g.box->size()) * 0.5f;
    const float reach = f.size.magnitude() * 0.5f + kClearMargin;
    // Past a side or the bottom of the box and heading (and pulled) no nearer to it: nothing
    // else on a floor's layer is there to turn it back.
    auto away = [](float p, float limit, float speed, float g0) {
        return std::fabs(p) > limit && p * speed >= 0 && p * g0 >= 0;
    };
    return away(at.x, half.x + reach, v.x, pull.x) || away(at.z, half.z + reach, v.z, pull.z) ||
           (at.y < -(half.y + reach) && v.y <= 0 && pull.y <= 0);
}

void MeshFracture::Settle(Fragment& f, float dt) {
    Rigidbody& body = *f.body;
    if (Clear(f, body.velocity())) {
        // Its flight from here on is all gravity: the world carries it without colliding.
        body.detectCollisions(false);
        f.clear = true;
        return;
    }
    const bool still = body.velocity().sqrMagnitude() < kRestSpeed * kRestSpeed &&
                       body.angularVelocity().sqrMagnitude() < kRestSpin * kRestSpin;
    f.resting = still ? f.resting + dt : 0.0f;
    // Again at every frame it lies still: a neighbour still moving keeps a heap awake, and once
    // the heap has rested it sleeps as a whole.
    if (f.resting >= kRestTime) body.Sleep();
}

void MeshFracture::OnUpdate() {
    const float dt = Time::deltaTime();
    bool lost = false;
    for (Ground& g : _grounds) {
        if (!g.busy) continue;
        g.age += dt;
        if (g.age >= g.lifetime) Park(g);
    }
    for (Fragment& f : _fragments) {
        if (!f.busy) continue;
        if (!f.object || !f.visual) {
            lost = true;
            continue;
        }
        f.age += dt;
        if (f.age >= f.lifetime) {
            Reclaim(f);
            continue;
        }
        const float left = f.lifetime - f.age;
        if (left < f.fadeTime && f.fadeTime > 0) f.visual->localScale(f.size * (left / f.fadeTime));
        if (!f.clear && f.body) Settle(f, dt);
    }
    if (lost) Prune();
}

}  // namespace platform
