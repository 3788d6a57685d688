/*
 * Emits, moves and draws short-lived particles as quads. Live particles fill the first _count
 * slots of a pool, and the slots after them are free. Play starts the clock and sends the opening
 * bursts; each update then has Simulate age, move and remove particles before it emits new ones
 * through Emit and EmitOne. Collect adds a single draw item for the whole system, and DrawCustom
 * builds the quads from the pool. Positions and velocities are stored in the object's space or in
 * world space according to main.simulationSpace, so bounds and DrawCustom convert them when they
 * are local.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

namespace platform {

namespace {
constexpr float kGravity = 9.81f;
// Caps the pool whatever the settings ask for: a maxParticles of 500000 still gives 100000 slots.
constexpr int kPoolLimit = 100000;
// Shared by all systems; each constructor advances it and takes its own seed from the new state.
std::uint32_t g_seedCounter = 0x9E3779B9u;
}  // namespace

void ParticleBurst::Describe(TypeBuilder<ParticleBurst>& t) {
    t.Field("_time", &ParticleBurst::time).Field("_count", &ParticleBurst::count);
}

void ParticleSystem::MainModule::Describe(TypeBuilder<MainModule>& t) {
    t.Field("_duration", &MainModule::duration)
        .Field("_looping", &MainModule::looping)
        .Field("_playOnAwake", &MainModule::playOnAwake)
        .Field("_startLifetime", &MainModule::startLifetime)
        .Field("_startSpeed", &MainModule::startSpeed)
        .Field("_startSize", &MainModule::startSize)
        .Field("_startColor", &MainModule::startColor)
        .Field("_gravityModifier", &MainModule::gravityModifier)
        .Field("_simulationSpace", &MainModule::simulationSpace)
        .Field("_maxParticles", &MainModule::maxParticles);
}

void ParticleSystem::EmissionModule::Describe(TypeBuilder<EmissionModule>& t) {
    t.Field("_enabled", &EmissionModule::enabled)
        .Field("_rateOverTime", &EmissionModule::rateOverTime)
        .Field("_rateOverDistance", &EmissionModule::rateOverDistance)
        .Field("_bursts", &EmissionModule::bursts);
}

void ParticleSystem::ShapeModule::Describe(TypeBuilder<ShapeModule>& t) {
    t.Field("_enabled", &ShapeModule::enabled)
        .Field("_shape", &ShapeModule::shape)
        .Field("_radius", &ShapeModule::radius)
        .Field("_angle", &ShapeModule::angle)
        .Field("_boxSize", &ShapeModule::boxSize);
}

void ParticleSystem::SizeOverLifetimeModule::Describe(TypeBuilder<SizeOverLifetimeModule>& t) {
    t.Field("_enabled", &SizeOverLifetimeModule::enabled)
        .Field("_start", &SizeOverLifetimeModule::start)
        .Field("_end", &SizeOverLifetimeModule::end);
}

void ParticleSystem::ColorOverLifetimeModule::Describe(TypeBuilder<ColorOverLifetimeModule>& t) {
    t.Field("_enabled", &ColorOverLifetimeModule::enabled)
        .Field("_start", &ColorOverLifetimeModule::start)
        .Field("_end", &ColorOverLifetimeModule::end);
}

void ParticleSystem::RenderingModule::Describe(TypeBuilder<RenderingModule>& t) {
    t.Field("_renderMode", &RenderingModule::renderMode)
        .Field("_lengthScale", &RenderingModule::lengthScale)
        .Field("_velocityScale", &RenderingModule::velocityScale);
}

// Base<Renderer> brings in the fields of the base class, and each module is nested under its own
// key. The quoted names are what data refers to, so they must stay stable even if a member is
// renamed.
void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
    t.Base<Renderer>()
        .Field("_main", &ParticleSystem::main)
        .Field("_emission", &ParticleSystem::emission)
        .Field("_shape", &ParticleSystem::shape)
        .Field("_sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .Field("_colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .Field("_rendering", &ParticleSystem::rendering);
}

// Built on first use and then shared by every system that has no material of its own, so a change
// to it shows in all of them.
Material* ParticleSystem::DefaultMaterial() {
    static std::unique_ptr<Texture2D> dot;
    static std::unique_ptr<Material> material;
    if (!material) {
        // A soft round dot: white, alpha falling off from the centre.
        const int n = 32;
        dot = std::make_unique<Texture2D>(n, n);
        dot->name("ParticleDot");
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1,
                            dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
                const float r = std::sqrt(dx * dx + dy * dy);
                // Alpha reaches 0 at the circle that touches the edges, so the corners are fully
                // transparent. The square root keeps the middle fuller: at r = 0.75 alpha is 0.5
                // instead of 0.25.
                const float a = Mathf::Clamp01(1 - r);
                dot->SetPixel(x, y, Color(1, 1, 1, std::sqrt(a)));
            }
        }
        dot->wrapMode(TextureWrapMode::Clamp);
        material = std::make_unique<Material>("Particle");
        material->name("Default-Particle");
        material->mainTexture(dot.get());
    }
    return material.get();
}

ParticleSystem::ParticleSystem() {
    g_seedCounter = g_seedCounter * 1664525u + 1013904223u;
    // Setting the low bit keeps the state from being zero, a value that xorshift can never leave.
    _rng = g_seedCounter | 1u;
}

float ParticleSystem::Random01() {
    // xorshift32: the effect's own sequence, so effects never disturb game randomness.
    _rng ^= _rng << 13;
    _rng ^= _rng >> 17;
    _rng ^= _rng << 5;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and can never round up to
    // 1.
    return static_cast<float>(_rng >> 8) / static_cast<float>(1u << 24);
}

// Follows changes of maxParticles at run time. A negative value gives an empty pool, and shrinking
// drops the particles in the slots cut off, so _count never exceeds the pool size. Resizing may
// move the pool, so no reference to a particle may be held across this call.
void ParticleSystem::EnsurePool() {
    const auto want = static_cast<std::size_t>(std::clamp(main.maxParticles, 0, kPoolLimit));
    if (_pool.size() != want) {
        _pool.resize(want);
        _count = std::min(_count, want);
        // Four vertices per particle, reserved here so that DrawCustom can refill the array
        // without allocating.
        _vertices.reserve(want * 4);
    }
}

// Without this, a system sizes its pool on its first Play or Emit, in the middle of the frame that
// starts the effect.
void ParticleSystem::PrewarmPoolsIn(const SceneObject& root) {
    std::vector<ParticleSystem*> found;
    root.GetComponentsInChildren<ParticleSystem>(found, true);
    for (ParticleSystem* system : found) system->PrewarmPool();
}

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    // Runs at every enable, not only the first, so re-enabling the object starts the effect again.
    if (main.playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Renderer::OnDisable();
    // Clearing also ends playback, so a later Play starts from time 0 with no old particles.
    Stop(true);
}

// After a Stop that left particles alive, this restarts the clock and the emission but keeps those
// particles, which live out their time among the new ones.
void ParticleSystem::Play() {
    EnsurePool();
    if (_playing && _emitting) return;  // already running: nothing restarts
    _time = 0;
    _timeAccumulator = 0;
    _distanceAccumulator = 0;
    // Forgets the old position, so that moving the object between two runs does not count as
    // distance travelled.
    _hasLastPosition = false;
    _playing = true;
    _emitting = true;
    // Bursts at time 0 go out at once, so an effect made at a point shows in its first frame.
    if (emission.enabled)
        for (const ParticleBurst& b : emission.bursts)
            if (b.time <= 0) Emit(b.count);
}

// Without clear, only emission ends: _playing stays true so that Simulate keeps moving the
// remaining particles, and Simulate resets it once the last one has died.
void ParticleSystem::Stop(bool clear) {
    _emitting = false;
    if (clear) Clear();
    if (_count == 0) _playing = false;
}

void ParticleSystem::Clear() { _count = 0; }

// Particles that do not fit in the pool are dropped, not queued. A count of zero or less does
// nothing.
void ParticleSystem::Emit(int count) {
    EnsurePool();
    for (int i = 0; i < count && _count < _pool.size(); ++i) EmitOne();
}

// The caller must have checked that a slot is free. Slots are reused, so every field has to be set
// here or a dead particle's value would remain.
void ParticleSystem::EmitOne() {
    Particle& p = _pool[_count++];
    Vector3 pos, dir(0, 0, 1);
    if (shape.enabled) {
        switch (shape.shape) {
            case ParticleShape::Cone: {
                const float a = Random01() * 2 * Mathf::PI;
                // The square root spreads points evenly over the disc; a plain random radius would
                // crowd them at the centre.
                const float r = std::sqrt(Random01());
                const Vector3 radial(std::cos(a), std::sin(a), 0);
                pos = radial * (r * shape.radius);
                // The lean grows from the axis to the rim. With an angle of 45, a particle at the
                // rim leaves at 45 degrees and one at half the radius at about 27. The clamp to 89
                // keeps the tangent finite.
                const float spread = std::tan(Mathf::Clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad);
                dir = (Vector3(0, 0, 1) + radial * (r * spread)).normalized();
                break;
            }
            case ParticleShape::Sphere: {
                Vector3 d;
                // Draws points in a cube until one falls inside the unit sphere, which fills the
                // volume evenly. Points very near the centre are refused too, since they give no
                // reliable direction to normalize.
                do {
                    d = Vector3(Random01() * 2 - 1, Random01() * 2 - 1, Random01() * 2 - 1);
                } while (d.sqrMagnitude() > 1 || d.sqrMagnitude() < 1e-6f);
                dir = d.normalized();
                pos = d * shape.radius;
                break;
            }
            // Positions are centred on the origin, within half of boxSize each way, and all
            // particles leave along +z.
            case ParticleShape::Box:
                pos = Vector3((Random01() - 0.5f) * shape.boxSize.x, (Random01() - 0.5f) * shape.boxSize.y,
                              (Random01() - 0.5f) * shape.boxSize.z);
                break;
        }
    }
    // World particles are placed once, at birth, and do not follow the object afterwards. Local
    // ones stay in its space and move with it.
    if (main.simulationSpace == ParticleSpace::World) {
        const Transform& t = transform();
        pos = t.TransformPoint(pos);
        dir = t.TransformDirection(dir);
    }
    p.position = pos;
    p.velocity = dir * main.startSpeed;
    p.age = 0;
    // The floor keeps age / lifetime in DrawCustom from dividing by zero.
    p.lifetime = std::max(main.startLifetime, 1e-3f);
    p.size = main.startSize;
    p.color = main.startColor;
}

void ParticleSystem::OnUpdate() { Simulate(Time::deltaTime()); }

// Steps the effect by dt seconds. Existing particles move before new ones are emitted, so a
// newborn is first drawn at its starting point with age 0. Does nothing when stopped or when time
// stands still.
void ParticleSystem::Simulate(float dt) {
    if (!_playing || dt <= 0) return;
    EnsurePool();
    // Age and move.
    Vector3 gravity(0, -kGravity * main.gravityModifier * dt, 0);
    // Local velocities are in the object's space, so the pull is turned into it; otherwise
    // particles of a tilted object would fall along its own down axis.
    if (main.simulationSpace == ParticleSpace::Local) gravity = transform().InverseTransformDirection(gravity);
    for (std::size_t i = 0; i < _count;) {
        Particle& p = _pool[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Fills the gap with the last live particle, which makes removal cheap but does not
            // keep the order. The index stays put because the particle moved here has not been
            // stepped yet.
            p = _pool[--_count];
            continue;
        }
        // Gravity already includes dt. Velocity changes before position: from rest with dt 0.1 and
        // a modifier of 1, the speed becomes 0.981 down and the particle moves 0.0981.
        p.velocity += gravity;
        p.position += p.velocity * dt;
        ++i;
    }
    if (_emitting) {
        const float before = _time;
        _time += dt;
        if (emission.enabled) {
            // The window excludes its start and includes its end, so a burst on a step boundary
            // goes out once, and those at time 0, already sent by Play, are not repeated.
            for (const ParticleBurst& b : emission.bursts)
                if (b.time > before && b.time <= _time && b.time <= main.duration) Emit(b.count);
            _timeAccumulator += emission.rateOverTime * dt;
            const Vector3 here = transform().position();
            // The first step after Play has no earlier position to measure from and only records
            // one.
            if (_hasLastPosition)
                _distanceAccumulator += Vector3::Distance(here, _lastPosition) * emission.rateOverDistance;
            _lastPosition = here;
            _hasLastPosition = true;
            // Whole particles are emitted and the fraction is carried over. At 10 per second and
            // dt 0.016 each step adds 0.16, so the seventh reaches 1.12, emits one and keeps 0.12.
            // The carry makes the rate independent of the frame rate.
            const int fromTime = static_cast<int>(_timeAccumulator);
            const int fromDistance = static_cast<int>(_distanceAccumulator);
            _timeAccumulator -= static_cast<float>(fromTime);
            _distanceAccumulator -= static_cast<float>(fromDistance);
            Emit(fromTime + fromDistance);
        }
        if (_time >= main.duration) {
            if (main.looping) {
                // Keeps the overshoot so that cycles do not drift: with a duration of 5, a time of
                // 5.1 becomes 0.1, and bursts up to 0.1 are sent below because the next window
                // starts after it. The floor avoids a remainder by zero.
                _time = std::fmod(_time, std::max(main.duration, 1e-3f));
                // A new cycle: bursts at its start go out now.
                if (emission.enabled)
                    for (const ParticleBurst& b : emission.bursts)
                        if (b.time <= _time) Emit(b.count);
            } else {
                _emitting = false;
            }
        }
    }
    if (!_emitting && _count == 0) _playing = false;
}

Bounds ParticleSystem::bounds() const {
    if (_count == 0) return Renderer::bounds();
    const bool local = main.simulationSpace == ParticleSpace::Local;
    const Matrix4x4& m = transform().localToWorldMatrix();
    Vector3 first = local ? m.MultiplyPoint3x4(_pool[0].position) : _pool[0].position;
    // Starts from a particle, not from an empty box at the world origin, which would stretch the
    // bounds to include that origin.
    Bounds b{first, Vector3::zero()};
    float largest = 0;
    for (std::size_t i = 0; i < _count; ++i) {
        const Particle& p = _pool[i];
        b.Encapsulate(local ? m.MultiplyPoint3x4(p.position) : p.position);
        largest = std::max(largest, p.size);
    }
    // The box so far holds only particle centres, so it is grown to allow for the size of the
    // quads.
    b.Expand(largest);
    return b;
}

// One item stands for the whole system, so it is sorted against other objects by the centre of its
// bounds. Particles are not sorted among themselves.
void ParticleSystem::Collect(const CameraView& view, std::vector<DrawItem>& out) {
    if (_count == 0) return;
    const Bounds b = bounds();
    if (!view.Visible(b)) return;
    MarkVisible();
    DrawItem item;
    item.custom = this;
    item.material = sharedMaterial() ? sharedMaterial() : DefaultMaterial();
    item.queue = item.material->renderQueue();
    item.depth = Vector3::Dot(b.center - view.position, view.forward);
    out.push_back(item);
}

void ParticleSystem::DrawCustom(const CameraView& view, const DrawItem& item) {
    if (_count == 0 || !item.material) return;
    const bool local = main.simulationSpace == ParticleSpace::Local;
    const Matrix4x4& m = transform().localToWorldMatrix();
    // Camera right and up in world space, from the view matrix rows.
    const Vector3 right(view.view.m[0], view.view.m[4], view.view.m[8]);
    const Vector3 up(view.view.m[1], view.view.m[5], view.view.m[9]);
    _vertices.clear();
    for (std::size_t i = 0; i < _count; ++i) {
        const Particle& p = _pool[i];
        // Stays below 1, because Simulate removes a particle once its age reaches its lifetime;
        // the unclamped blends below therefore stay between start and end.
        const float t = p.age / p.lifetime;
        float size = p.size;
        if (sizeOverLifetime.enabled) size *= Mathf::LerpUnclamped(sizeOverLifetime.start, sizeOverLifetime.end, t);
        Color c = p.color;
        if (colorOverLifetime.enabled) c = c * Color::LerpUnclamped(colorOverLifetime.start, colorOverLifetime.end, t);
        const Vector3 centre = local ? m.MultiplyPoint3x4(p.position) : p.position;
        // Half extents in world units: the object's scale moves local particles apart but does not
        // enlarge their quads.
        Vector3 r = right * (size * 0.5f), u = up * (size * 0.5f);
        if (rendering.renderMode == ParticleRenderMode::Stretch) {
            // u runs along the motion, r across it and across the line of sight.
            const Vector3 velocity = local ? m.MultiplyVector(p.velocity) : p.velocity;
            const float speed = velocity.magnitude();
            const Vector3 across = Vector3::Cross(velocity, view.position - centre);
            // A particle that is almost still, or moving straight along the line of sight, has no
            // usable direction on screen and keeps the camera-facing quad set above.
            if (speed > 1e-5f && across.sqrMagnitude() > 1e-10f) {
                // Dividing by speed normalizes the velocity. With size 0.2, lengthScale 2, speed 5
                // and velocityScale 0.1, the length is 0.4 + 0.5 = 0.9, so u is 0.45 long.
                u = velocity * ((size * rendering.lengthScale + speed * rendering.velocityScale) * 0.5f / speed);
                r = across.normalized() * (size * 0.5f);
            }
        }
        // The corners go round the quad in the same order as the texture coordinates below, so the
        // two tables must change together.
        const Vector3 corners[4] = {centre - r - u, centre + r - u, centre + r + u, centre - r + u};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k)
            _vertices.push_back(
                {corners[k].x, corners[k].y, corners[k].z, 0, 0, -1, uv[k][0], uv[k][1], c.r, c.g, c.b, c.a});
    }
    // The count is in quads; the loop above has written exactly four vertices for each.
    detail::DrawDynamicQuads(*item.material, _vertices.data(), static_cast<int>(_count));
}

}  // namespace platform
