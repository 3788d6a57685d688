// Pools and request sets.
//   BM_PrefabPool_HandOutAndBack   a pooled 20-object clone handed out and taken back
//   BM_Instantiate_AndDestroy      the same template copied and destroyed, for comparison
//   BM_RequestSet_StandingUpdate   one of 100 standing sources changes its request
//   BM_GameFrame_PickupLabel       the game's frames (started from its Main scene, with its
//                                  screens) in which the vehicle takes a pickup and the game
//                                  screen hands a "+1"/"-1" label out of its pool
// Each reports the heap allocations per iteration (allocs_per_op or allocs_per_event_frame).
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/support/game_session.h"

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/pools/prefab_pool.h"
#include "framework/screens/boolean_state_requests.h"
#include "game/game_controller.h"
#include "game/player.h"
#include "platform/data/assets.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

using namespace platform;

namespace {

// A scratch assets folder holding a template of 20 objects: a root, 4 groups of a holder
// and 3 parts, each drawing a box, and 3 empty children.
class TwentyObjectTemplate {
public:
    // Builds the template as JSON on disk and loads it through Assets, with the scratch folder as
    // the assets root. The process id in the folder name keeps two runs at the same time apart,
    // and a leftover folder of that name is cleared first.
    TwentyObjectTemplate() {
        bench::Fresh();
        _dir = std::filesystem::temp_directory_path() / ("evolve-bench-pools-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir / "templates");
        nlohmann::json groups = nlohmann::json::array();
        for (int g = 0; g < 4; ++g) {
            nlohmann::json parts = nlohmann::json::array();
            for (int p = 0; p < 3; ++p)
                parts.push_back({{"name", "Part"},
                                 {"position", {p, 0, 0}},
                                 {"components", {{{"type", "MeshRenderer"}, {"_primitive", "box"}}}}});
            groups.push_back({{"name", "Group"},
                              {"position", {0, g, 0}},
                              {"children", parts},
                              {"components", {{{"type", "MeshRenderer"}, {"_primitive", "box"}}}}});
        }
        // The extras carry no components. The total is 1 root + 4 groups x (1 + 3 parts) + 3
        // extras = 20 objects, 16 of them with a box.
        for (int e = 0; e < 3; ++e) groups.push_back({{"name", "Extra"}, {"position", {0, 0, e}}});
        nlohmann::json root = {{"name", "Thing"}, {"children", groups}};
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Load reads the file.
        std::ofstream(_dir / "templates/Thing.json") << nlohmann::json{{"root", root}}.dump();
        Assets::SetRoot(_dir.string());
        _template = Assets::Load<SceneObject>("templates/Thing.json");
    }
    // Also runs when a benchmark returns early because the template did not load.
    ~TwentyObjectTemplate() {
        Engine::Reset();
        std::filesystem::remove_all(_dir);
    }
    SceneObject* get() const { return _template; }
    // Counts the object itself plus its whole subtree, so a childless part gives 1 and a group
    // with its 3 parts gives 4.
    static int CountObjects(const SceneObject& o) {
        int n = 1;
        for (Transform* c : o.transform().children()) n += CountObjects(c->sceneObject());
        return n;
    }

private:
    std::filesystem::path _dir;
    SceneObject* _template = nullptr;
};

// Takes the total over the whole run; kAvgIterations divides it by the iteration count. Without
// the hook the run is marked as failed, so an unbacked figure does not pass for a result.
void ReportAllocs(benchmark::State& state, std::uint64_t allocs) {
    state.counters["allocs_per_op"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    if (!AllocStats::Hooked()) state.SkipWithError("allocation hook not linked");
}

void BM_PrefabPool_HandOutAndBack(benchmark::State& state) {
    TwentyObjectTemplate tpl;
    if (!tpl.get()) {
        state.SkipWithError("template did not load");
        return;
    }
    auto* pool = SceneObject::Create("Pool")->AddComponent<PrefabPool>();
    pool->_prefabs.push_back({tpl.get(), 4});
    pool->Initialize();
    // One warm cycle: the engine's lists reach their working capacity.
    pool->ReturnToPool(pool->Instantiate());
    std::uint64_t allocs = 0;
    // The clone goes back within the same iteration, so no more than one is out at a time and each
    // pass starts from the same pool state.
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        SceneObject* clone = pool->Instantiate(Vector3{1, 2, 3}, Quaternion::identity());
        pool->ReturnToPool(clone);
        allocs += AllocStats::Count() - before;
        benchmark::DoNotOptimize(clone);
    }
    // Counted on a pooled instance rather than on the template, so a reading of 20 shows that the
    // copy kept the full hierarchy.
    state.counters["objects"] = TwentyObjectTemplate::CountObjects(*pool->_pInstanceDatas()[0]->_instance);
    ReportAllocs(state, allocs);
}
BENCHMARK(BM_PrefabPool_HandOutAndBack)->Unit(benchmark::kMicrosecond);

void BM_Instantiate_AndDestroy(benchmark::State& state) {
    TwentyObjectTemplate tpl;
    if (!tpl.get()) {
        state.SkipWithError("template did not load");
        return;
    }
    std::uint64_t allocs = 0;
    // Same position and rotation as in the pool benchmark, so the two results compare directly.
    // The destruction is inside both the timing and the allocation count.
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        SceneObject* copy = Instantiate(*tpl.get(), Vector3{1, 2, 3}, Quaternion::identity());
        DestroyImmediate(copy);
        allocs += AllocStats::Count() - before;
    }
    ReportAllocs(state, allocs);
}
BENCHMARK(BM_Instantiate_AndDestroy)->Unit(benchmark::kMicrosecond);

void BM_RequestSet_StandingUpdate(benchmark::State& state) {
    bench::Fresh();
    bool value = false;
    int sets = 0;
    // Both callbacks capture locals by reference, so value and sets are declared first and outlive
    // the request set.
    BooleanStateRequests requests(
        [&](bool v) {
            value = v;
            ++sets;
        },
        [&] { return value; }, false);
    // Each Context is held by pointer, so its address stays the same while the vector grows;
    // RequestState is handed that raw address.
    std::vector<std::unique_ptr<BooleanStateRequests::Context>> sources;
    for (int i = 0; i < 100; ++i) {
        sources.push_back(std::make_unique<BooleanStateRequests::Context>("Source" + std::to_string(i)));
        // Third arguments run from 0 to 9, ten sources each. The ten with 9 (9, 19, ... 99) have
        // odd indexes, so they all pass false.
        requests.RequestState(true, sources.back().get(), i % 10, (i % 2) == 0);
    }
    // The top source flips its wish: every iteration changes the outcome.
    BooleanStateRequests::Context* top = sources[99].get();
    bool wish = true;
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        // 20 is above the 0 to 9 of the other sources. The first timed call passes true where
        // source 99 had passed false, and each later call passes the opposite of the one before.
        requests.RequestState(true, top, 20, wish);
        allocs += AllocStats::Count() - before;
        wish = !wish;
    }
    // A plain total for the run, not a per-iteration average; it includes calls made while the 100
    // sources were set up.
    state.counters["setter_calls"] = sets;
    ReportAllocs(state, allocs);
}
BENCHMARK(BM_RequestSet_StandingUpdate);

// ---- the game's pickup frames -------------------------------------------------------

void BM_GameFrame_PickupLabel(benchmark::State& state) {
    bench::GameSession session;
    // The loaded() test comes first, so no run is attempted on a session that failed to load.
    if (!session.loaded() || !session.RunAlongTrack(0)) {
        state.SkipWithError("the game did not start or the run did not begin");
        return;
    }
    auto inRun = [] { return bench::GameSession::InState(EGameState::FOLLOW_PLAYER); };
    std::int64_t pickups = 0, pickupFrames = 0;
    std::uint64_t pickupAllocs = 0;
    // The listener holds a reference to a local, so it has to be removed before this function
    // returns. The early return above happens before it is added.
    const ListenerToken token = Player::_OnAddOrRemovePoint.Add([&pickups] { ++pickups; });
    for (auto _ : state) {
        // When a run has ended, a new one is started with the timer paused. Pickups and
        // allocations during that restart stay out of the figures, because both baselines are read
        // afterwards.
        if (!inRun()) {
            state.PauseTiming();
            session.Replay();
            session.RunAlongTrack(0);
            state.ResumeTiming();
        }
        const std::int64_t before = pickups;
        const std::uint64_t allocsBefore = AllocStats::Count();
        session.Frame();
        // A frame counts once however many pickups it had: going from 7 to 9 adds 1 to
        // pickupFrames. The allocations added are those of the whole frame, not of the label
        // alone.
        if (pickups != before) {
            pickupAllocs += AllocStats::Count() - allocsBefore;
            ++pickupFrames;
        }
    }
    Player::_OnAddOrRemovePoint.Remove(token);
    // Divided by pickup frames rather than iterations, and 0 if there were none. The reported
    // time, by contrast, averages over all frames.
    state.counters["allocs_per_event_frame"] =
        pickupFrames ? static_cast<double>(pickupAllocs) / static_cast<double>(pickupFrames) : 0;
    state.counters["event_frames"] = static_cast<double>(pickupFrames);
    if (!AllocStats::Hooked()) state.SkipWithError("allocation hook not linked");
}
// The fixed count sets how many frames are played, so the number of frames searched for pickups
// does not depend on the machine's speed.
BENCHMARK(BM_GameFrame_PickupLabel)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
