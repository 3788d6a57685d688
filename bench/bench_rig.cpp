// Camera rig, bend deformer and fracture: a frame of the brain with several virtual cameras
// (time, heap allocations), re-bending a vehicle-sized mesh, and breaking a wall from a
// warm fragment pool (time, heap allocations per break).
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <memory>
#include <vector>

#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/deform/bend_deformer.h"
#include "platform/deform/mesh_fracture.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/rig/camera_brain.h"
#include "platform/rig/camera_noise.h"
#include "platform/rig/virtual_camera.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

using namespace platform;

namespace {

using bench::Fresh;

// Eight virtual cameras, the live one following and aiming at a moving target with noise;
// the brain switches between two of them every 90 frames, so blends are part of the run.
void BM_BrainFrame(benchmark::State& state) {
    Fresh();
    SceneObject* cam = SceneObject::Create("Main Camera");
    cam->tag("MainCamera");
    cam->AddComponent<Camera>();
    cam->AddComponent<CameraBrain>()->defaultBlend({BlendStyle::EaseInOut, 0.5f});
    SceneObject* target = SceneObject::Create("Player");
    std::vector<VirtualCamera*> cams;
    for (int i = 0; i < 8; ++i) {
        SceneObject* o = SceneObject::Create("VCam");
        auto* v = o->AddComponent<VirtualCamera>();
        v->priority(i);
        v->follow(&target->transform());
        v->lookAt(&target->transform());
        v->followDamping(0.3f);
        auto* n = o->AddComponent<CameraNoise>();
        NoiseProfile p;
        p.position.push_back({{0.1f, 0.1f, 0}, {2, 2, 2}});
        p.rotation.push_back({{1, 1, 0.5f}, {3, 3, 3}});
        n->profile(p);
        cams.push_back(v);
    }
    for (int i = 0; i < 10; ++i) Engine::Step(1.0 / 60);
    std::uint64_t allocs = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        target->transform().position(target->transform().position() + Vector3(0, 0, 0.2f));
        if (frames % 90 == 0) cams[7]->priority(cams[7]->priority() == 7 ? 5 : 7);
        const std::uint64_t before = AllocStats::Count();
        Engine::Step(1.0 / 60);
        allocs += AllocStats::Count() - before;
        ++frames;
    }
    if (!AllocStats::Hooked()) state.SkipWithError("allocation hook not linked");
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    Fresh();
}
BENCHMARK(BM_BrainFrame)->Unit(benchmark::kMicrosecond);

// One re-bend of a mesh of `range` vertices (the angle changes every time).
void BM_Bend(benchmark::State& state) {
    Fresh();
    const int n = static_cast<int>(state.range(0));
    auto mesh = std::make_unique<Mesh>();
    std::vector<Vector3> v, nrm;
    for (int i = 0; i < n; ++i) {
        v.push_back({static_cast<float>(i % 7) * 0.1f - 0.3f, static_cast<float>(i % 5) * 0.1f,
                     static_cast<float>(i) / static_cast<float>(n) * 4.0f - 2.0f});
        nrm.push_back({0, 1, 0});
    }
    mesh->vertices(v);
    mesh->normals(nrm);
    SceneObject* o = SceneObject::Create("Vehicle");
    o->AddComponent<MeshRenderer>()->mesh(mesh.get());
    auto* bend = o->AddComponent<BendDeformer>();
    float angle = 0;
    std::uint64_t allocs = 0;
    std::int64_t bends = 0;
    for (auto _ : state) {
        angle = angle > 40 ? -40 : angle + 0.5f;
        bend->angle(angle);
        const std::uint64_t before = AllocStats::Count();
        bend->Deform();
        allocs += AllocStats::Count() - before;
        ++bends;
    }
    state.counters["allocs_per_bend"] = static_cast<double>(allocs) / static_cast<double>(bends);
    state.SetItemsProcessed(state.iterations() * n);
    Fresh();
}
BENCHMARK(BM_Bend)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Breaking a wall into 27 pieces from a warm pool, then one physics frame, then taking the
// pieces back.
void BM_BreakFromPool(benchmark::State& state) {
    Fresh();
    Physics::ResetSettings();
    MeshFracture* fracture = MeshFracture::Instance();
    fracture->Prewarm(27);
    Material red("Lit");
    red.color(Color(1, 0, 0, 1));
    SceneObject* wall = SceneObject::Create("Wall");
    wall->transform().localScale({2, 2, 0.5f});
    auto* r = wall->AddComponent<MeshRenderer>();
    r->primitive("box");
    r->sharedMaterial(&red);
    BreakSettings s;
    // Warm-up: everything made once (materials, pool, physics buffers).
    for (int i = 0; i < 3; ++i) {
        fracture->Break(wall, s);
        Engine::Step(1.0 / 60);
        fracture->ReclaimAll();
        wall->SetActive(true);
    }
    std::uint64_t breakAllocs = 0, frameAllocs = 0;
    std::int64_t breaks = 0;
    for (auto _ : state) {
        std::uint64_t before = AllocStats::Count();
        if (fracture->Break(wall, s) != 27) state.SkipWithError("break made the wrong number of pieces");
        breakAllocs += AllocStats::Count() - before;
        before = AllocStats::Count();
        Engine::Step(1.0 / 60);
        frameAllocs += AllocStats::Count() - before;
        state.PauseTiming();
        fracture->ReclaimAll();
        wall->SetActive(true);
        state.ResumeTiming();
        ++breaks;
    }
    if (fracture->createdFragmentCount() != 27) state.SkipWithError("the pool grew");
    state.counters["allocs_per_break"] = static_cast<double>(breakAllocs) / static_cast<double>(breaks);
    state.counters["allocs_first_frame"] = static_cast<double>(frameAllocs) / static_cast<double>(breaks);
    Fresh();
}
BENCHMARK(BM_BreakFromPool)->Unit(benchmark::kMicrosecond);

}  // namespace
