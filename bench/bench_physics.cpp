// Physics: one world step with 500 awake dynamic boxes on a floor, one step of a
// kinematic body sliding through a level of 300 static triggers (with the heap
// allocations such a step makes once warm), and a wall of the shipped game breaking on a
// sloping road of 1,600 triangles: the frame of the break, and the frames of its
// fragments' flight until the last is taken back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_support.h"
#include "platform/core/alloc_stats.h"
#include "platform/data/assets.h"
#include "platform/deform/mesh_fracture.h"
#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

using namespace platform;

namespace {

// Shared by all Counter components, on the car and on the pickups alike, so an event delivered to
// both sides counts twice. It is a running total and has to be zeroed before a measurement.
int g_triggerEvents = 0;

class Counter : public Component {
public:
    void OnTriggerEnter(Collider&) override { ++g_triggerEvents; }
    void OnTriggerExit(Collider&) override { ++g_triggerEvents; }
};

BoxCollider* Box(SceneObject* o, Vector3 size, bool trigger = false) {
    auto* b = o->AddComponent<BoxCollider>();
    b->size(size);
    b->isTrigger(trigger);
    return b;
}

// Calls the physics world's Step directly instead of Engine::Step, so the rest of an engine frame
// stays out of the time.
void BM_Step500DynamicBoxes(benchmark::State& state) {
    // The scene and the physics settings are global to the process, so what an earlier benchmark
    // left behind is cleared before building.
    Engine::Reset();
    Physics::ResetSettings();
    SceneObject* floor = SceneObject::Create("Floor");
    // The floor is 1 thick, so its centre at -0.5 puts its top at y = 0, exactly under the lowest
    // boxes.
    floor->transform().position(Vector3(0, -0.5f, 0));
    Box(floor, Vector3(200, 1, 200));
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 500; ++i) {
        SceneObject* o = SceneObject::Create("Box");
        // Two layers of 25 by 10 boxes. Box 0 is at (-18, 0.5, -7), box 250 sits directly on top
        // of it at y = 1.5, and box 499 is at (18, 1.5, 6.5). The spacing of 1.5 leaves gaps of
        // 0.5, so at the start boxes touch only above and below.
        o->transform().position(Vector3((i % 25) * 1.5f - 18, 0.5f + (i / 250) * 1.0f, ((i / 25) % 10) * 1.5f - 7));
        Box(o, Vector3(1, 1, 1));
        bodies.push_back(o->AddComponent<Rigidbody>());
    }
    PhysicsWorld& world = PhysicsWorld::Get();
    for (int i = 0; i < 100; ++i) world.Step(0.02f);  // settle
    for (auto _ : state) {
        // Resting boxes would fall asleep and cost nothing: keep every one awake.
        for (Rigidbody* b : bodies) b->WakeUp();
        // The wake-up calls above are inside the timed loop too, so their cost is part of the
        // result.
        world.Step(0.02f);
    }
    state.counters["bodies"] = static_cast<double>(world.bodyCount());
    state.counters["contactPairs"] = static_cast<double>(world.contactPairCount());
    Engine::Reset();
}
BENCHMARK(BM_Step500DynamicBoxes)->Unit(benchmark::kMicrosecond);

void BM_StepKinematicThrough300Triggers(benchmark::State& state) {
    Engine::Reset();
    Physics::ResetSettings();
    constexpr int kTriggers = 300;
    constexpr float kSpacing = 3.0f;
    for (int i = 0; i < kTriggers; ++i) {
        SceneObject* t = SceneObject::Create("Pickup");
        // Pickups stand at x = 0, 3, ... 897 with z cycling through -1, 0 and 1. The car is 2 long
        // in z, so it meets every one of them without steering.
        t->transform().position(Vector3(i * kSpacing, 0, (i % 3) - 1.0f));
        Box(t, Vector3(1, 1, 1), true);
        t->AddComponent<Counter>();
    }
    SceneObject* car = SceneObject::Create("Car");
    car->AddComponent<Rigidbody>()->isKinematic(true);
    Box(car, Vector3(1, 1, 2));
    car->AddComponent<Counter>();
    PhysicsWorld& world = PhysicsWorld::Get();
    const float end = kTriggers * kSpacing;
    auto step = [&] {
        Vector3 p = car->transform().position() + Vector3(0.5f, 0, 0);
        // Wraps to -2, short of the first pickup, whose near face is at -0.5, so each lap starts
        // clear of all triggers. A full lap from -2 to 900 is 1,805 steps of 0.5.
        if (p.x > end) p.x = -2;
        car->transform().position(p);
        world.Step(0.02f);
    };
    for (int i = 0; i < 2 * static_cast<int>(end / 0.5f); ++i) step();  // two laps of warm-up
    // Zeroed after the warm-up, as the allocation count is read after it, so both figures cover
    // the measured steps only.
    g_triggerEvents = 0;
    const std::uint64_t before = AllocStats::Count();
    std::int64_t steps = 0;
    for (auto _ : state) {
        step();
        ++steps;
    }
    const std::uint64_t allocations = AllocStats::Count() - before;
    state.counters["allocsPerStep"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
    state.counters["triggerEventsPerStep"] =
        steps ? static_cast<double>(g_triggerEvents) / static_cast<double>(steps) : 0.0;
    // An allocsPerStep of 0 means something only when this is 1.
    state.counters["hooked"] = AllocStats::Hooked() ? 1 : 0;
    Engine::Reset();
}
BENCHMARK(BM_StepKinematicThrough300Triggers)->Unit(benchmark::kMicrosecond);

// A road 40 wide and 400 long, 8 quads across and 100 along, rising and falling gently.
SceneObject* SlopingRoad() {
    SceneObject* road = SceneObject::Create("Road");
    road->layer(12);
    constexpr int kAcross = 8, kAlong = 100;
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    for (int j = 0; j <= kAlong; ++j)
        for (int i = 0; i <= kAcross; ++i) {
            // z runs from -200 to 200 and x from -20 to 20, while the height stays within 3 of
            // zero and is exactly 0 at z = 0, where the wall is placed.
            const float z = static_cast<float>(j) * 4.0f - 200.0f;
            vertices.emplace_back(static_cast<float>(i) * 5.0f - 20.0f, 3.0f * std::sin(z / 60.0f), z);
        }
    for (int j = 0; j < kAlong; ++j)
        for (int i = 0; i < kAcross; ++i) {
            // A row holds 9 vertices, so the first quad has a = 0, b = 1, c = 9, d = 10 and gives
            // the triangles 0, 9, 1 and 1, 9, 10. Both wind the same way, with the cross product
            // of their edges pointing up; changing the order of one would turn it over.
            const int a = j * (kAcross + 1) + i, b = a + 1, c = a + kAcross + 1, d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    road->AddComponent<MeshCollider>()->SetMesh(std::move(vertices), std::move(indices));
    return road;
}

void BM_WallBreakOnRoad(benchmark::State& state) {
    bench::Fresh();
    const std::string assets = EVOLVE_SOURCE_DIR "/assets";
    Assets::SetRoot(assets);
    std::ifstream in(assets + "/project.json");
    // With exceptions turned off, a missing or malformed file gives a discarded value, which is
    // not an object, so the check below ends the benchmark with a message.
    const auto project = nlohmann::json::parse(in, nullptr, false);
    if (!project.is_object() || !Physics::LoadSettings(project["physics"])) {
        state.SkipWithError("no project physics settings");
        return;
    }
    // The game's own fracture service and wall, as the levels place them.
    auto* fractureTemplate = Assets::Load<SceneObject>("templates/track/Fracture.json");
    if (!fractureTemplate) {
        state.SkipWithError("no fracture template");
        return;
    }
    Instantiate(*fractureTemplate);
    MeshFracture* fracture = MeshFracture::Instance();
    SlopingRoad();
    Material brick("Lit");
    brick.color(Color(0.9f, 0.4f, 0.3f, 1));
    SceneObject* wall = SceneObject::Create("Wall");
    // The wall is 9 high, so a centre at 4.5 puts its foot at y = 0, the road's height there. Its
    // width of 36 leaves 2 free on each side of the road.
    wall->transform().position(Vector3(0, 4.5f, 0));
    wall->transform().localScale(Vector3(36, 9, 2));
    auto* r = wall->AddComponent<MeshRenderer>();
    r->primitive("box");
    r->sharedMaterial(&brick);
    constexpr double kFrame = 1.0 / 60.0;
    auto flight = [&] {
        // The limit of 600 frames, 10 s of game time, keeps a fragment that is never taken back
        // from hanging the benchmark.
        for (int i = 0; i < 600 && fracture->activeFragmentCount() > 0; ++i) Engine::Step(kFrame);
    };
    // Warm-up: the pool, the materials and the world's buffers are made once.
    for (int i = 0; i < 2; ++i) {
        fracture->Break(wall);
        flight();
        // Each round needs the wall active again before the next Break.
        wall->SetActive(true);
    }
    std::vector<double> breakUs, flightUs;
    std::uint64_t breakAllocs = 0, flightAllocs = 0, flightFrames = 0;
    std::int64_t breaks = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::uint64_t before = AllocStats::Count();
        // The frame of the break: the vehicle's trigger breaks the wall in a physics step,
        // and the fragments meet the world in the next.
        const int pieces = fracture->Break(wall);
        Engine::Step(kFrame);
        Engine::Step(kFrame);
        // Read before the push_back below, so growth of the sample vector is not counted as an
        // allocation of the break. The flight loop keeps the same order.
        breakAllocs += AllocStats::Count() - before;
        breakUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (pieces == 0) {
            state.SkipWithError("the wall did not break");
            break;
        }
        // Repeats the flight lambda with measuring around each step. The two frames stepped above
        // belong to the break, so flight_frames does not include them.
        for (int i = 0; i < 600 && fracture->activeFragmentCount() > 0; ++i) {
            start = std::chrono::steady_clock::now();
            before = AllocStats::Count();
            Engine::Step(kFrame);
            flightAllocs += AllocStats::Count() - before;
            flightUs.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            ++flightFrames;
        }
        state.PauseTiming();
        wall->SetActive(true);
        state.ResumeTiming();
        ++breaks;
    }
    auto percentile = [](std::vector<double>& v, double p) {
        // Sorts the caller's vector in place, which the break_us_max line relies on.
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        // Picks the nearest rank: with 30 samples, p = 0.5 gives index 15 and p = 0.99 gives 29,
        // the largest.
        return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
    };
    double flightSum = 0;
    for (double us : flightUs) flightSum += us;
    // At least 1, so that a wall that fails on the first break does not lead to a division by
    // zero.
    const double n = static_cast<double>(std::max<std::int64_t>(breaks, 1));
    state.counters["pieces"] = fracture->activeFragmentCount() + fracture->pooledFragmentCount();
    state.counters["break_us_p50"] = percentile(breakUs, 0.5);
    // The last element is the largest only because the percentile call just before has sorted
    // breakUs. Keep this line after it.
    state.counters["break_us_max"] = breakUs.empty() ? 0.0 : breakUs.back();
    state.counters["break_allocs"] = static_cast<double>(breakAllocs) / n;
    state.counters["flight_frames"] = static_cast<double>(flightFrames) / n;
    state.counters["flight_us_mean"] = flightUs.empty() ? 0.0 : flightSum / static_cast<double>(flightUs.size());
    // Taken over the flight frames of all breaks together, not break by break.
    state.counters["flight_us_p99"] = percentile(flightUs, 0.99);
    state.counters["flight_allocs"] = static_cast<double>(flightAllocs) / n;
    bench::Fresh();
    // The project's physics settings were loaded globally, so they are put back for whatever
    // benchmark runs next.
    Physics::ResetSettings();
}
BENCHMARK(BM_WallBreakOnRoad)->Unit(benchmark::kMicrosecond)->Iterations(30);

}  // namespace
