// Particle systems, sprites and trails.

#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "render_fixture.h"

using namespace platform;
using rendertest::Near;
using rendertest::RenderTest;

namespace {

// Runs particle systems, sprites and trails through simulated frames, then checks their particle
// or point counts and, for some, the pixels they leave. Frames advances the simulation and Render
// draws the state reached, so counts can be checked without drawing, and particles from Emit can
// be drawn without a frame in between. Expected counts follow from rate times time or distance,
// with a tolerance of one for particles born or dying right at a frame boundary.
class EffectsTest : public RenderTest {
protected:
    // The object is already active when the component is added, so callers adjust a live system
    // and do so before the first frame or Emit.
    ParticleSystem* MakeSystem(Vector3 at = {}) {
        auto* o = SceneObject::Create("Effect");
        o->transform().position(at);
        auto* ps = o->AddComponent<ParticleSystem>();
        return ps;
    }
};

TEST_F(EffectsTest, BurstsRatesLifetimesAndThePool) {
    auto* o = SceneObject::Create("Effect");
    // Inactive while it is set up: activation fires the time-0 burst at once, so the burst list
    // must be filled in before that.
    o->SetActive(false);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->main.looping = false;
    ps->main.duration = 1;
    ps->main.startLifetime = 0.5f;
    ps->emission.rateOverTime = 20;
    ps->emission.bursts = {{0, 30}, {0.5f, 5}};
    o->SetActive(true);  // plays on activation, with its time-0 burst at once
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 30);
    Frames(15, 0.02);  // 0.3 s: 6 from the rate, the first ones still alive
    EXPECT_NEAR(ps->particleCount(), 36, 1);
    Frames(15, 0.02);  // 0.6 s: the burst went out, the first 30 died
    // Alive are the particles of the last 0.5 s: 10 from the rate plus the burst of 5 makes 15.
    EXPECT_NEAR(ps->particleCount(), 0.5f * 20 + 5, 1);
    // Now at 1.6 s: emission ended at 1 s, and the last particles lived until 1.5 s.
    Frames(50, 0.02);  // done: not looping, everything died
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());

    ps->main.maxParticles = 20;
    ps->emission.bursts = {{0, 100}};
    ps->Play();
    // The pool is capped, so the burst of 100 fills the 20 places and the rest is dropped.
    EXPECT_EQ(ps->particleCount(), 20);
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    // Deactivating an object clears its effect; activating plays it again.
    ps->Play();
    o->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0);
    o->SetActive(true);
    EXPECT_EQ(ps->particleCount(), 20);
}

TEST_F(EffectsTest, RateOverDistanceFollowsMovementAndGravityPulls) {
    ParticleSystem* ps = MakeSystem();
    ps->main.gravityModifier = 1;
    ps->main.startSpeed = 0;
    ps->main.simulationSpace = ParticleSpace::World;
    ps->emission.rateOverTime = 0;
    ps->emission.rateOverDistance = 5;
    Frames(10);
    EXPECT_EQ(ps->particleCount(), 0);  // standing still
    // Each step of 0.1 units is worth only half a particle, so the total of 10 is reached only if
    // the fraction carries over from frame to frame.
    for (int i = 0; i < 20; ++i) {
        ps->transform().Translate({0.1f, 0, 0}, Space::World);
        Frames(1);
    }
    EXPECT_NEAR(ps->particleCount(), 10, 1);  // 2 units moved
    const auto* first = ps->particles();
    // The start speed is 0, so any downward velocity comes from gravity alone.
    EXPECT_LT(first[0].velocity.y, -0.5f);
    // World-space particles stay where they were emitted when the system moves on.
    EXPECT_LT(first[0].position.x, 1.0f);
}

TEST_F(EffectsTest, EachSystemIsOneDrawAndShowsOnScreen) {
    MakeCamera({0, 0, -5});
    for (float x : {-1.0f, 1.0f}) {
        ParticleSystem* ps = MakeSystem({x, 0, 0});
        ps->main.startSpeed = 0;
        ps->main.startSize = 1.5f;
        ps->main.startColor = Color(1, 0.5f, 0);
        ps->emission.rateOverTime = 0;
        // A tiny radius piles all 50 particles on one spot, so the sampled pixel gets close to the
        // full start colour.
        ps->shape.radius = 0.01f;
        ps->Emit(50);
    }
    Render();
    EXPECT_EQ(Renderer::Stats().drawCalls, 2);
    const Vector3 s = Camera::main()->WorldToScreenPoint({1, 0, 0});
    const auto p = At(static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_GT(p.r, 200);
    // The start colour has half as much green as red, and that ratio must hold whatever brightness
    // the blending reaches.
    EXPECT_NEAR(p.g, p.r / 2, 8);
    EXPECT_TRUE(IsBlack(At(32, 60)));
}

// A stretched particle is a streak along its motion: long along it, as thin as its size across.
TEST_F(EffectsTest, StretchedParticlesStreakAlongTheirMotion) {
    for (const ParticleRenderMode mode : {ParticleRenderMode::Billboard, ParticleRenderMode::Stretch}) {
        SCOPED_TRACE(EnumName(mode));
        // Both modes run inside one test, so each pass starts from a fresh engine and has to make
        // its camera and system again.
        Engine::Reset();
        MakeCamera({0, 0, -5});
        ParticleSystem* ps = MakeSystem();
        ps->transform().rotation(Quaternion::Euler(0, 90, 0));  // emits along world +x
        // The streak takes its direction from the particle's velocity, so the speed must not be
        // zero.
        ps->main.startSpeed = 1;
        ps->main.startSize = 0.2f;
        ps->main.startColor = Color(0, 1, 0);
        ps->emission.rateOverTime = 0;
        ps->shape.angle = 0;
        ps->shape.radius = 0.001f;
        ps->rendering.renderMode = mode;
        ps->rendering.lengthScale = 10;  // 2 units long
        ps->Emit(1);
        Render();
        const auto pixelAt = [&](Vector3 world) {
            const Vector3 s = Camera::main()->WorldToScreenPoint(world);
            return At(static_cast<int>(s.x), static_cast<int>(s.y));
        };
        EXPECT_GT(pixelAt({0, 0, 0}).g, 100);
        // At distance 5, half a unit is about 5.5 pixels: well outside the billboard, which
        // reaches about 1.1 pixels from its centre, but inside the streak.
        EXPECT_EQ(pixelAt({0.5f, 0, 0}).g > 100, mode == ParticleRenderMode::Stretch);
        EXPECT_TRUE(IsBlack(pixelAt({0, 0.5f, 0})));
    }
}

TEST_F(EffectsTest, ParticlesAdvanceWithoutAWindow) {
    Window::Close();
    ParticleSystem* ps = MakeSystem();
    ps->emission.rateOverTime = 50;
    Frames(30);
    // The 30 default frames add up to 0.5 s, and 50 per second makes 25.
    EXPECT_NEAR(ps->particleCount(), 25, 1);
    // The test closed a window it had not opened itself, so it leaves a headless one of the usual
    // size in its place.
    WindowSettings s;
    s.width = s.height = kSize;
    s.headless = true;
    ASSERT_NE(Window::Open(s), nullptr);
}

TEST_F(EffectsTest, SpriteShowsItsTextureTinted) {
    MakeCamera({0, 0, -2});
    std::unique_ptr<Texture2D> tex(Texture2D::Solid(100, 50, Color(1, 1, 1)));
    auto* o = SceneObject::Create("Emoji");
    auto* sprite = o->AddComponent<SpriteRenderer>();
    sprite->sprite(tex.get());
    sprite->color = Color(0, 1, 1);
    // A texture of 100 by 50 pixels measures 1 by 0.5 units, that is 100 pixels to the unit.
    EXPECT_NEAR(sprite->size().x, 1.0f, 1e-6f);
    EXPECT_NEAR(sprite->size().y, 0.5f, 1e-6f);
    Render();
    EXPECT_TRUE(Near(At(32, 32), 0, 255, 255));
    // Half a unit tall at distance 2: the top of the screen stays clear.
    EXPECT_TRUE(IsBlack(At(32, 50)));
}

TEST_F(EffectsTest, TrailFollowsFadesAndStopsWhenDisabled) {
    MakeCamera({0, 0, -4});
    auto* o = SceneObject::Create("Car");
    o->transform().position({-1.5f, 0, 0});
    auto* trail = o->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->startWidth = trail->endWidth = 0.4f;
    // Equal widths and colours at both ends make the sampled pixel independent of how far along
    // the trail it lies.
    trail->startColor = trail->endColor = Color(1, 0, 1);
    for (int i = 0; i < 15; ++i) {
        o->transform().Translate({0.2f, 0, 0}, Space::World);
        Frames(1);
    }
    // One point per moving frame; 15 frames last 0.25 s, less than the trail's 0.5 s, so none has
    // expired yet.
    EXPECT_EQ(trail->positionCount(), 15);
    Render();
    const Vector3 mid = Camera::main()->WorldToScreenPoint({0.0f, 0, 0});
    EXPECT_TRUE(Near(At(static_cast<int>(mid.x), static_cast<int>(mid.y)), 255, 0, 255));
    Frames(40);  // standing still: the points expire
    EXPECT_LE(trail->positionCount(), 1);
    trail->enabled(false);
    for (int i = 0; i < 5; ++i) {
        o->transform().Translate({0.2f, 0, 0}, Space::World);
        Frames(1);
    }
    EXPECT_EQ(trail->positionCount(), 0);
    trail->enabled(true);
    // Unlike the disabled case above, the component is running here, yet movement must still add
    // no points.
    trail->emitting = false;
    o->transform().Translate({0.2f, 0, 0}, Space::World);
    Frames(1);
    EXPECT_EQ(trail->positionCount(), 0);
}

}  // namespace
