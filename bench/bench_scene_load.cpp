// Reloading the game scene as a replay does, headless without rendering: from the request to
// the end of the new scene's first frame (over several frames through the shared loader, and
// at once) with the heap allocations it makes, and the heap in use after 200 replays against
// after 10.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "framework/savedata/save_data_facade.h"
#include "framework/startup/default_scene_loader.h"
#include "framework/startup/initialisation_facade.h"
#include "framework/time/internet_time.h"
#include "game/game_controller.h"
#include "platform/core/alloc_stats.h"
#include "platform/data/assets.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"
#include "platform/services/files.h"
#include "platform/services/json.h"
#include "platform/services/preference_store.h"

using namespace platform;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The shipped Main scene started, its jobs done and the game scene in; false if it never came.
bool StartGame(const std::string& dataDir) {
    bench::Fresh();
    const std::string assets = EVOLVE_SOURCE_DIR "/assets";
    Assets::SetRoot(assets);
    std::ifstream in(assets + "/project.json");
    const Json project = Json::parse(in, nullptr, false);
    if (!project.is_object() || !Physics::LoadSettings(project.value("physics", Json()))) return false;
    std::filesystem::remove_all(dataDir);
    Files::SetPersistentDataPath(dataDir);
    PreferenceStore::SetInstancePath(dataDir + "/prefs.sqlite");
    QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
    InternetTime::OverrideTimeServerUrl(std::string());
    SceneObject::Create("InternetTime")->AddComponent<InternetTime>();
    if (!SceneManager::LoadSceneImmediate("Main")) return false;
    for (int i = 0; i < 120 && !(GameController::_pInstance() && InitialisationFacade::_pInstance()->_pHasFinished());
         ++i)
        Engine::Step(kFrame);
    return GameController::_pInstance() != nullptr;
}

// Requests the replay's reload and steps frames until the new scene has run its first frame;
// the frames it took, or -1 when the new scene never came.
int ReloadToFirstFrame(bool isAsync) {
    const Ref<GameController> old(GameController::_pInstance());
    if (!DefaultSceneLoader::LoadLevel(GameController::GAME_SCENE, isAsync, false, true)) return -1;
    for (int frames = 1; frames <= 60; ++frames) {
        const bool arrived = !old && GameController::_pInstance();
        Engine::Step(kFrame);
        // The frame after the scene came in is the one its objects start in.
        if (arrived) return frames;
    }
    return -1;
}

std::string DataDir() {
    return (std::filesystem::temp_directory_path() / ("evolve-bench-" + std::to_string(getpid()))).string();
}

void BM_ReloadGameToFirstFrame(benchmark::State& state) {
    const bool isAsync = state.range(0) != 0;
    if (!StartGame(DataDir())) {
        state.SkipWithError("the game did not start");
        return;
    }
    ReloadToFirstFrame(isAsync);  // warm: every asset of the game is loaded once
    int frames = 0;
    std::uint64_t allocs = 0;
    std::int64_t reloads = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        frames = ReloadToFirstFrame(isAsync);
        allocs += AllocStats::Count() - before;
        ++reloads;
        if (frames < 0) {
            state.SkipWithError("the reloaded game scene never came");
            break;
        }
    }
    state.counters["frames"] = frames;
    state.counters["allocs_per_reload"] = reloads ? static_cast<double>(allocs) / static_cast<double>(reloads) : 0;
    Engine::Reset();
    std::filesystem::remove_all(DataDir());
}
BENCHMARK(BM_ReloadGameToFirstFrame)->ArgName("async")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A replay cycle: start the run, play half a second of it, then reload as the replay does.
bool PlayAndReplay() {
    GameController* controller = GameController::_pInstance();
    if (!controller) return false;
    controller->SwitchGameState(EGameState::FOLLOW_PLAYER);
    for (int i = 0; i < 30; ++i) Engine::Step(kFrame);
    return ReloadToFirstFrame(true) > 0;
}

double HeapInUse() {
    malloc_trim(0);
    return static_cast<double>(mallinfo2().uordblks);
}

void BM_HeapAfter200ReloadsAgainst10(benchmark::State& state) {
    for (auto _ : state) {
        if (!StartGame(DataDir())) {
            state.SkipWithError("the game did not start");
            return;
        }
        int done = 0;
        for (; done < 10 && PlayAndReplay(); ++done) {}
        const double after10 = HeapInUse();
        for (; done < 200 && PlayAndReplay(); ++done) {}
        const double after200 = HeapInUse();
        if (done < 200) state.SkipWithError("a replay never came");
        state.counters["heap_after_10_MB"] = after10 / 1e6;
        state.counters["heap_after_200_MB"] = after200 / 1e6;
        state.counters["growth_bytes_per_reload"] = (after200 - after10) / 190.0;
        Engine::Reset();
    }
    std::filesystem::remove_all(DataDir());
}
BENCHMARK(BM_HeapAfter200ReloadsAgainst10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
