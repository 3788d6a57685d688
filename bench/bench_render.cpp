// The renderer: CPU time of a frame of 500 meshes in 20 materials with 4 particle systems
// (offscreen window) plus ten world labels and a screen label, its draw calls, and heap
// allocations per rendered frame.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <memory>
#include <vector>

#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/graphics.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/text_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"
#include "platform/window/window.h"

using namespace platform;

namespace {

// Turns the meshes a little every frame, so transforms and instance data really change.
class Spin : public Component {
public:
    void OnUpdate() override { transform().Rotate({0, 30 * Time::deltaTime(), 0}); }
};

struct Scene {
    std::vector<std::unique_ptr<Material>> materials;
    bool ok = false;

    Scene() {
        Log::SetEcho(true, false);
        Engine::Reset();
        Time::SetDeterministic(true);
        WindowSettings s;
        s.headless = true;
        s.vsync = false;
        if (!Window::Open(s)) return;
        auto* cam = SceneObject::Create("Camera");
        cam->tag("MainCamera");
        cam->transform().position({0, 6, -28});
        cam->transform().LookAt({0, 0, 0});
        cam->AddComponent<Camera>();
        auto* sun = SceneObject::Create("Sun");
        sun->transform().rotation(Quaternion::Euler(50, -30, 0));
        sun->AddComponent<Light>();
        RenderSettings::fog = true;
        for (int i = 0; i < 20; ++i) {
            auto m = std::make_unique<Material>(i % 4 == 0 ? "Vehicle" : "Lit");
            m->color(Color::HSVToRGB(static_cast<float>(i) / 20.0f, 0.7f, 1));
            materials.push_back(std::move(m));
        }
        const char* meshes[] = {"box", "sphere", "cylinder", "capsule"};
        for (int i = 0; i < 500; ++i) {
            auto* o = SceneObject::Create("Prop");
            o->transform().position({static_cast<float>(i % 25) - 12.0f, static_cast<float>((i / 25) % 4),
                                     static_cast<float>(i / 100) * 3.0f});
            o->transform().localScale({0.6f, 0.6f, 0.6f});
            auto* r = o->AddComponent<MeshRenderer>();
            r->primitive(meshes[(i % 20) % 4]);
            r->sharedMaterial(materials[static_cast<std::size_t>(i % 20)].get());
            if (i % 5 == 0) o->AddComponent<Spin>();
        }
        for (int i = 0; i < 4; ++i) {
            auto* o = SceneObject::Create("Effect");
            o->transform().position({static_cast<float>(i) * 6 - 9, 1, 0});
            o->transform().rotation(Quaternion::Euler(-90, 0, 0));
            auto* ps = o->AddComponent<ParticleSystem>();
            ps->main.startLifetime = 1.5f;
            ps->main.startSpeed = 3;
            ps->main.startSize = 0.3f;
            ps->main.gravityModifier = 0.3f;
            ps->emission.rateOverTime = 100;
            ps->sizeOverLifetime.enabled = true;
            ps->colorOverLifetime.enabled = true;
        }
        // Score labels in the world and a screen label, like the end zone and the HUD.
        for (int i = 0; i < 10; ++i) {
            auto* o = SceneObject::Create("Score");
            o->transform().position({static_cast<float>(i) * 2.5f - 11, 5, 0});
            o->AddComponent<TextMesh>()->text("x" + std::to_string(i + 1));
        }
        hud = Window::Current()->uiPass().Add([] {
            TextStyle style;
            style.size = 40;
            style.anchor = TextAnchor::UpperCenter;
            TextRenderer::Draw("Level 12", {270, 950}, style);
        });
        ok = true;
    }
    ListenerToken hud;
    ~Scene() {
        if (Window::Current()) Window::Current()->uiPass().Remove(hud);
        Engine::Reset();
        Window::Close();
    }
};

void BM_RenderFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError("no GL ES 3 context");
        return;
    }
    Engine::StepFrames(120, 1.0 / 60.0);  // pools, buffers and atlases reach their sizes
    for (auto _ : state) Engine::Step(1.0 / 60.0);
    const RenderStats& s = Renderer::Stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["instances"] = s.instances;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

// The same scene with no window: what the frame costs besides drawing (particles and
// trails still simulate; nothing is drawn).
void BM_FrameWithoutWindow(benchmark::State& state) {
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError("no GL ES 3 context");
        return;
    }
    Window::Close();
    Engine::StepFrames(120, 1.0 / 60.0);
    for (auto _ : state) Engine::Step(1.0 / 60.0);
}
BENCHMARK(BM_FrameWithoutWindow)->Unit(benchmark::kMillisecond);

void BM_RenderFrameAllocations(benchmark::State& state) {
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError("no GL ES 3 context");
        return;
    }
    Engine::StepFrames(120, 1.0 / 60.0);
    bench::FramesCountingAllocations(state);
}
BENCHMARK(BM_RenderFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
