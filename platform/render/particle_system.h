#pragma once
// Particle effects simulated on the CPU in a fixed pool and drawn as camera-facing
// quads, one draw per system. Without a window they still simulate.
//
// As data: {"type": "ParticleSystem", "_main": {"_startSpeed": 4, "_looping": false},
//           "_emission": {"_rateOverTime": 0, "_bursts": [{"_time": 0, "_count": 30}]},
//           "_shape": {"_shape": "Sphere", "_radius": 0.5},
//           "_rendering": {"_renderMode": "Stretch", "_lengthScale": 2, "_velocityScale": 0.1}}

#include <cstdint>
#include <vector>

#include "platform/render/graphics.h"
#include "platform/render/renderer.h"

namespace platform {

#define EVOLVE_PARTICLE_SHAPE_MEMBERS(X) X(Cone) X(Sphere) X(Box)
EVOLVE_ENUM(ParticleShape, int, EVOLVE_PARTICLE_SHAPE_MEMBERS)
#define EVOLVE_PARTICLE_SPACE_MEMBERS(X) X(Local) X(World)
EVOLVE_ENUM(ParticleSpace, int, EVOLVE_PARTICLE_SPACE_MEMBERS)
// Billboard: a square facing the camera. Stretch: a streak along the particle's motion (speed
// lines, sparks), as wide as the particle and as long as its size times the length scale plus
// its speed times the velocity scale.
#define EVOLVE_PARTICLE_RENDER_MODE_MEMBERS(X) X(Billboard) X(Stretch)
EVOLVE_ENUM(ParticleRenderMode, int, EVOLVE_PARTICLE_RENDER_MODE_MEMBERS)

struct ParticleBurst {
    float time = 0;  // seconds into each cycle
    int count = 10;
    static void Describe(TypeBuilder<ParticleBurst>& t);
};

class ParticleSystem : public Renderer {
public:
    struct MainModule {
        float duration = 5;
        bool looping = true;
        bool playOnAwake = true;
        float startLifetime = 5;
        float startSpeed = 5;
        float startSize = 1;
        Color startColor = Color::white();
        float gravityModifier = 0;
        ParticleSpace simulationSpace = ParticleSpace::Local;
        int maxParticles = 1000;
        static void Describe(TypeBuilder<MainModule>& t);
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10;     // particles per second
        float rateOverDistance = 0;  // particles per world unit the system moves
        std::vector<ParticleBurst> bursts;
        static void Describe(TypeBuilder<EmissionModule>& t);
    };
    struct ShapeModule {
        bool enabled = true;
        ParticleShape shape = ParticleShape::Cone;
        float radius = 1;
        float angle = 25;  // cone spread, degrees
        Vector3 boxSize{1, 1, 1};
        static void Describe(TypeBuilder<ShapeModule>& t);
    };
    // Two-key curves over a particle's life (start -> end), multiplying the start values.
    struct SizeOverLifetimeModule {
        bool enabled = false;
        float start = 1;
        float end = 0;
        static void Describe(TypeBuilder<SizeOverLifetimeModule>& t);
    };
    struct ColorOverLifetimeModule {
        bool enabled = false;
        Color start = Color::white();
        Color end{1, 1, 1, 0};
        static void Describe(TypeBuilder<ColorOverLifetimeModule>& t);
    };

    struct RenderingModule {
        ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
        float lengthScale = 2;
        float velocityScale = 0;
        static void Describe(TypeBuilder<RenderingModule>& t);
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    SizeOverLifetimeModule sizeOverLifetime;
    ColorOverLifetimeModule colorOverLifetime;
    RenderingModule rendering;

    ParticleSystem();

    void Play();
    // Stops emitting; live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear();
    // Emits `count` particles now (beyond the pool's room they are dropped).
    void Emit(int count);
    // Playing: emitting, or not done yet (particles alive or time left in the cycle).
    bool isPlaying() const { return _playing; }
    bool isEmitting() const { return _emitting; }
    int particleCount() const { return static_cast<int>(_count); }
    float time() const { return _time; }
    void randomSeed(std::uint32_t seed) { _rng = seed ? seed : 1; }

    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 1;
        Color color;
    };
    const Particle* particles() const { return _pool.data(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    // Advances the simulation (OnUpdate uses the frame time).
    void Simulate(float dt);

    Bounds bounds() const override;
    void Collect(const CameraView& view, std::vector<DrawItem>& out) override;
    void DrawCustom(const CameraView& view, const DrawItem& item) override;

    static void Describe(TypeBuilder<ParticleSystem>& t);
    // Makes the particle storage now rather than at the first play, so that an effect switched on
    // mid-run (often on an object that stays inactive until then) takes nothing from the heap.
    void PrewarmPool() { EnsurePool(); }
    // PrewarmPool on every system under `root`, inactive ones included.
    static void PrewarmPoolsIn(const SceneObject& root);
    // The material systems without one draw with (soft round particles).
    static Material* DefaultMaterial();

private:
    void EnsurePool();
    void EmitOne();
    float Random01();

    std::vector<Particle> _pool;
    std::size_t _count = 0;
    std::vector<detail::DynamicVertex> _vertices;
    float _time = 0;
    float _timeAccumulator = 0;
    float _distanceAccumulator = 0;
    Vector3 _lastPosition;
    bool _hasLastPosition = false;
    bool _playing = false;
    bool _emitting = false;
    std::uint32_t _rng = 1;
};

}  // namespace platform
