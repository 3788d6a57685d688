// Physics: one world step with 500 awake dynamic boxes on a floor, and one step of a
// kinematic body sliding through a level of 300 static triggers (with the heap
// allocations such a step makes once warm).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/alloc_stats.h"
#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

using namespace platform;

namespace {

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

void BM_Step500DynamicBoxes(benchmark::State& state) {
    Engine::Reset();
    Physics::ResetSettings();
    SceneObject* floor = SceneObject::Create("Floor");
    floor->transform().position(Vector3(0, -0.5f, 0));
    Box(floor, Vector3(200, 1, 200));
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 500; ++i) {
        SceneObject* o = SceneObject::Create("Box");
        o->transform().position(Vector3((i % 25) * 1.5f - 18, 0.5f + (i / 250) * 1.0f, ((i / 25) % 10) * 1.5f - 7));
        Box(o, Vector3(1, 1, 1));
        bodies.push_back(o->AddComponent<Rigidbody>());
    }
    PhysicsWorld& world = PhysicsWorld::Get();
    for (int i = 0; i < 100; ++i) world.Step(0.02f);  // settle
    for (auto _ : state) {
        // Resting boxes would fall asleep and cost nothing: keep every one awake.
        for (Rigidbody* b : bodies) b->WakeUp();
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
        if (p.x > end) p.x = -2;
        car->transform().position(p);
        world.Step(0.02f);
    };
    for (int i = 0; i < 2 * static_cast<int>(end / 0.5f); ++i) step();  // two laps of warm-up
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
    state.counters["hooked"] = AllocStats::Hooked() ? 1 : 0;
    Engine::Reset();
}
BENCHMARK(BM_StepKinematicThrough300Triggers)->Unit(benchmark::kMicrosecond);

}  // namespace
