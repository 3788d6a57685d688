// The engine core: per-frame dispatch, scene loading, instantiation, and heap use of
// steady-state frames.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/alloc_stats.h"
#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

using namespace platform;

namespace {

// Times separate engine paths, with each benchmark building its own objects or asset files between
// two Fresh() calls. An update with an empty body leaves dispatch as the main cost, while Busy
// adds an event listener, a routine and a transform write for the heavier cases. Busy components
// share one global event, joining it when enabled and leaving it when disabled, so switching or
// destroying them also edits its listener list. The file-based cases write JSON into a temporary
// directory, point the asset root at it and delete it afterwards. Setup and cleanup are kept out
// of the timing, either before the loop or under a paused timer.
class Empty : public Component {
public:
    void OnUpdate() override {}
};

// Shared by all Busy components: one Raise calls OnTick on each enabled one, a thousand of them in
// the steady-state benchmark.
Event<int> g_tick;

// Per-frame work that resembles the game's: an event raise, a routine, a transform.
class Busy : public Component {
public:
    int _seen = 0;
    // The name must match the _seen key that BM_LoadSceneFile writes for each object.
    static void Describe(TypeBuilder<Busy>& t) { t.Field("_seen", &Busy::_seen); }
    // Paired with OnDisable: without the removal, the event would keep a listener for a component
    // that is switched off or gone.
    void OnEnable() override { g_tick.Add(this, &Busy::OnTick); }
    void OnDisable() override { g_tick.Remove(this, &Busy::OnTick); }
    void OnStart() override { StartRoutine(Loop()); }
    void OnUpdate() override {
        transform().localPosition(transform().localPosition() + Vector3(0, 0, Time::deltaTime()));
    }
    void OnTick(int v) { _seen += v; }
    // Never returns, so it lasts as long as its owner keeps it running. It alternates the two
    // kinds of wait; at 60 steps a second the timed one spans about three frames.
    Routine Loop() {
        for (;;) {
            co_await NextFrame{};
            co_await WaitForSeconds{0.05};
        }
    }
};
// Initialised before main, so the type name Busy is known when the JSON files are loaded. Nothing
// reads the flag itself.
[[maybe_unused]] const bool kBusyRegistered = platform::RegisterComponent<Busy>();

// The process id keeps benchmark processes running side by side apart. Within one process the path
// is the same at each call, so the callers remove the directory when they finish.
std::filesystem::path TempAssets() {
    auto dir = std::filesystem::temp_directory_path() / ("evolve-bench-core-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "templates");
    return dir;
}

using bench::Fresh;

void BM_DispatchEmptyUpdates(benchmark::State& state) {
    Fresh();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) SceneObject::Create("E")->AddComponent<Empty>();
    // Takes the first-frame work of the new components out of the measurement.
    Engine::Step(1.0 / 60);
    for (auto _ : state) Engine::Step(1.0 / 60);
    // The flags multiply n by the iterations, divide by the time and invert the result, giving
    // time per component: a 50 microsecond frame with 10000 components shows as 5 ns.
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
    Fresh();
}
BENCHMARK(BM_DispatchEmptyUpdates)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_LoadSceneFile(benchmark::State& state) {
    Fresh();
    auto dir = TempAssets();
    Assets::SetRoot(dir.string());
    const int n = static_cast<int>(state.range(0));
    {
        // The enclosing block closes the stream, so the whole file is on disk before the first
        // load.
        std::ofstream f(dir / "scenes" / "Big.json");
        f << "{\"objects\": [";
        for (int i = 0; i < n; ++i) {
            // The comma goes before each object but the first, which keeps the array valid JSON.
            // Names, ids, x positions and _seen values all follow i, so no two objects are alike.
            f << (i ? "," : "") << "{\"name\": \"O" << i << "\", \"id\": \"o" << i << "\", \"position\": [" << i
              << ", 0, 1], \"rotation\": [0, 90, 0], \"components\": [{\"type\": \"Busy\", \"_seen\": " << i << "}]}";
        }
        f << "]}";
    }
    // When replacing, the first iteration has no earlier copy from this run to tear down; the
    // later ones include that cost.
    const bool replacing = state.range(1) != 0;
    for (auto _ : state) {
        if (!replacing) {
            // Only the load: the previous scene goes outside the timed part.
            state.PauseTiming();
            SceneManager::UnloadAll();
            state.ResumeTiming();
        }
        Scene* s = SceneManager::LoadSceneImmediate("Big");
        benchmark::DoNotOptimize(s);
    }
    Fresh();
    std::filesystem::remove_all(dir);
}
// {objects, replacing}: a load into an empty engine, and one that first tears down the
// previous copy of the scene.
BENCHMARK(BM_LoadSceneFile)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

void BM_InstantiateTemplate(benchmark::State& state) {
    Fresh();
    auto dir = TempAssets();
    Assets::SetRoot(dir.string());
    {
        // A root with 19 descendants in two levels, each with a component.
        std::ofstream f(dir / "templates" / "T.json");
        f << "{\"root\": {\"name\": \"T\", \"components\": [{\"type\": \"Busy\"}], \"children\": [";
        for (int i = 0; i < 3; ++i) {
            f << (i ? "," : "") << "{\"name\": \"C" << i
              << "\", \"components\": [{\"type\": \"Busy\"}], \"children\": [";
            // 6 + 5 + 5 leaves and the three children above them make the 19 descendants.
            const int kids = i == 0 ? 6 : 5;
            for (int k = 0; k < kids; ++k) f << (k ? "," : "") << "{\"name\": \"K" << k << "\"}";
            f << "]}";
        }
        f << "]}}";
    }
    // Loaded once before the loop, so reading and parsing the file is not part of the measured
    // time.
    auto* tpl = Assets::Load<SceneObject>("templates/T.json");
    for (auto _ : state) {
        SceneObject* copy = Instantiate(*tpl);
        // The copy is destroyed off the clock: copies do not pile up between iterations, and the
        // result covers instantiation alone.
        state.PauseTiming();
        DestroyImmediate(copy);
        state.ResumeTiming();
    }
    Fresh();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMicrosecond);

void BM_SteadyStateFrameAllocations(benchmark::State& state) {
    Fresh();
    for (int i = 0; i < 1000; ++i) SceneObject::Create("B")->AddComponent<Busy>();
    // At 60 steps a second this is two seconds, enough for each routine to go through both of its
    // waits many times.
    for (int i = 0; i < 120; ++i) {  // warm up: starts, routine pools, list capacity
        g_tick.Raise(1);
        Engine::Step(1.0 / 60);
    }
    std::uint64_t allocs = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // The count starts before the raise, so allocations made by delivering the event are
        // included with those of the step.
        const std::uint64_t before = AllocStats::Count();
        g_tick.Raise(1);
        Engine::Step(1.0 / 60);
        allocs += AllocStats::Count() - before;
        ++frames;
    }
    // Without the hook a count of zero would pass for an allocation-free frame, so the run is
    // marked as failed.
    if (!AllocStats::Hooked()) state.SkipWithError("allocation hook not linked");
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    Fresh();
}
BENCHMARK(BM_SteadyStateFrameAllocations)->Unit(benchmark::kMicrosecond);

// Pooled objects are switched off and on all the time (pickups, feedback labels).
void BM_ToggleActive(benchmark::State& state) {
    Fresh();
    SceneObject* o = SceneObject::Create("Pooled");
    o->AddComponent<Busy>();
    // With a child present, switching the parent has to carry the change down the hierarchy as
    // well.
    SceneObject::Create("Child")->transform().SetParent(&o->transform());
    // Early toggles may grow lists to their working size; doing ten beforehand keeps that out of
    // the count.
    for (int i = 0; i < 10; ++i) {
        o->SetActive(false);
        o->SetActive(true);
    }
    std::uint64_t allocs = 0;
    std::int64_t toggles = 0;
    // No engine step runs here, so the time is that of the two SetActive calls, including Busy
    // leaving and rejoining g_tick.
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        o->SetActive(false);
        o->SetActive(true);
        allocs += AllocStats::Count() - before;
        ++toggles;
    }
    state.counters["allocs_per_toggle"] = static_cast<double>(allocs) / static_cast<double>(toggles);
    Fresh();
}
BENCHMARK(BM_ToggleActive);

// Tearing down objects whose components run routines (a scene of them unloading): every
// component stops its own routines as it goes.
Routine Idle() {
    // Never ends by itself, so each routine is still waiting when its owner is destroyed.
    for (;;) co_await WaitForSeconds{10};
}
// Overrides nothing, so that tearing it down is mostly a matter of its routines.
class Runner : public Component {};

void BM_TeardownRoutineOwners(benchmark::State& state) {
    Fresh();
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<SceneObject*> objects;
        objects.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            SceneObject* o = SceneObject::Create("Owner");
            auto* r = o->AddComponent<Runner>();
            // Two routines per owner: the largest size has 200000 alive when the teardown starts.
            r->StartRoutine(Idle());
            r->StartRoutine(Idle());
            objects.push_back(o);
        }
        state.ResumeTiming();
        // Last root first, as a scene is torn down.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroyImmediate(*it);
    }
    state.counters["components"] = count;
    Fresh();
}
// The growing sizes show whether the cost per owner stays level. A single iteration avoids
// rebuilding up to 100000 objects, off the clock, over and over until enough measured time has
// built up.
BENCHMARK(BM_TeardownRoutineOwners)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
