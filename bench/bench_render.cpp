// The renderer: CPU time of a frame of 500 meshes in 20 materials with 4 particle systems
// (offscreen window) plus ten world labels and a screen label, its draw calls, and heap
// allocations per rendered frame.
//   BM_ShippedLevelFrame/F  the shipped game on level 1 drawn at 540x960 from frame 300 of
//                           the session on, each frame timed until the GPU has finished
//                           it: draw calls and triangles of frame 300, the median and 99th
//                           percentile drawn frame, allocations per frame. F = 0 draws the
//                           height fog as the image effect it can also be (depth image and
//                           two full-screen passes), F = 1 as the game ships it (in the
//                           world's shaders), side by side.
//   BM_CombineShippedRoad    combining level 1's road pieces, ramp, floors and ground into
//                           one drawn mesh, as its activation does: the time it adds to a
//                           level's start and the size of what it makes.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/support/game_session.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "game/post_process_height_fog.h"
#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/graphics.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/static_mesh_combiner.h"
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

void BM_ShippedLevelFrame(benchmark::State& state) {
    bench::GameSession session;
    WindowSettings settings;
    settings.headless = true;
    settings.vsync = false;
    settings.width = 540;
    settings.height = 960;
    if (!session.loaded() || !Window::Open(settings)) {
        state.SkipWithError("the game did not load or there is no GL ES 3 context");
        return;
    }
    Window::finishEachFrame(true);
    if (auto* fog = FindObjectOfType<PostProcessHeightFog>(true)) fog->_pInShaders(state.range(0) == 1);
    // Frame 300 of the session (the vehicle is about four seconds down the track).
    for (int i = 0; i < 300; ++i) session.Frame();
    const RenderStats at300 = Renderer::Stats();
    std::vector<double> ms;
    std::uint64_t allocations = 0, frames = 0;
    int maxDraws = 0;
    for (auto _ : state) {
        if (!bench::GameSession::InState(EGameState::FOLLOW_PLAYER)) {
            state.PauseTiming();
            session.Replay();
            session.RunAlongTrack(1.0);
            state.ResumeTiming();
        }
        const std::uint64_t before = AllocStats::Count();
        session.Frame();
        allocations += AllocStats::Count() - before;
        ++frames;
        ms.push_back(Window::lastDrawMs());
        maxDraws = std::max(maxDraws, Renderer::Stats().drawCalls);
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double p) {
        return ms.empty() ? 0.0
                          : ms[std::min(ms.size() - 1,
                                        static_cast<std::size_t>(p * static_cast<double>(ms.size() - 1) + 0.5))];
    };
    state.counters["draw_calls_f300"] = at300.drawCalls;
    state.counters["triangles_f300"] = at300.triangles;
    state.counters["draw_calls_max"] = maxDraws;
    state.counters["render_ms_p50"] = at(0.5);
    state.counters["render_ms_p99"] = at(0.99);
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
    Window::finishEachFrame(false);
    Window::Close();
}
BENCHMARK(BM_ShippedLevelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_CombineShippedRoad(benchmark::State& state) {
    bench::GameSession session;
    StaticMeshCombiner* combiner = session.loaded() ? FindObjectOfType<StaticMeshCombiner>() : nullptr;
    if (!combiner) {
        state.SkipWithError("the game did not load, or its level combines nothing");
        return;
    }
    int taken = 0;
    for (auto _ : state) taken = combiner->Combine();
    state.counters["renderers"] = taken;
    state.counters["vertices"] = combiner->combinedMesh()->vertexCount();
    int triangles = 0;
    for (int i = 0; i < combiner->combinedMesh()->subMeshCount(); ++i)
        triangles += combiner->combinedMesh()->triangleCount(i);
    state.counters["triangles"] = triangles;
    state.counters["draws"] = combiner->combinedMesh()->subMeshCount();
}
BENCHMARK(BM_CombineShippedRoad)->Unit(benchmark::kMillisecond);

}  // namespace
