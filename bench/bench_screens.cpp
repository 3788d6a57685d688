// Screens: a full transition between two screens whose animators tween them in (ended by
// an animation event) and out (ended by a state behaviour). Heap allocations per frame
// while transitions run, once each screen has been shown once, and the cost of the
// ShowScreen call that starts one.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/screens/screen_facade.h"
#include "framework/startup/facades.h"
#include "platform/data/assets.h"
#include "platform/scene/scene.h"

using namespace platform;

namespace {

void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Two animated screens under a facade, from data files in a scratch assets folder.
struct ScreenScene {
    std::filesystem::path dir;
    ScreenFacade* facade = nullptr;
    ScreenBase<>* screens[2] = {nullptr, nullptr};
    int next = 0;

    ScreenScene() {
        bench::Fresh();
        dir = std::filesystem::temp_directory_path() / ("evolve-bench-screens-" + std::to_string(::getpid()));
        Write(dir / "anim/In.json", R"({"type": "AnimationClip", "length": 0.25, "wrapMode": "Once", "curves": [],
            "events": [{"time": 0.25, "function": "ANIM_EVENT_EndTweenIn"}]})");
        Write(dir / "anim/Out.json", R"({"type": "AnimationClip", "length": 0.25, "wrapMode": "Once", "curves": []})");
        Write(dir / "anim/Still.json", R"({"type": "AnimationClip", "length": 1, "curves": []})");
        Write(dir / "anim/Screen.json", R"({"type": "AnimatorControllerAsset",
            "parameters": [{"name": "SHOW", "type": "Bool"}], "defaultState": "Off",
            "states": [{"name": "Off", "clip": {"asset": "anim/Still.json"}},
                       {"name": "In", "clip": {"asset": "anim/In.json"}},
                       {"name": "Shown", "clip": {"asset": "anim/Still.json"}},
                       {"name": "Out", "clip": {"asset": "anim/Out.json"},
                        "behaviours": [{"type": "ScreenAnimatorStateBehaviour", "_animationType": "TWEEN_OUT"}]}],
            "transitions": [{"from": "Off", "to": "In", "conditions": [{"parameter": "SHOW", "mode": "If"}]},
                            {"from": "In", "to": "Shown", "hasExitTime": true, "exitTime": 1},
                            {"from": "Shown", "to": "Out", "conditions": [{"parameter": "SHOW", "mode": "IfNot"}]},
                            {"from": "Out", "to": "Off", "hasExitTime": true, "exitTime": 1}]})");
        auto screen = [](const char* name) {
            return std::string(R"({"name": ")") + name + R"(", "active": false, "components": [
                {"type": "ScreenBase"},
                {"type": "Animator", "_controller": {"asset": "anim/Screen.json"}, "_updateMode": "UnscaledTime"},
                {"type": "ScreenAnimator"}]})";
        };
        Write(dir / "scenes/Screens.json", R"({"objects": [{"name": "Facade", "components": [{"type": "ScreenFacade"}],
            "children": [)" + screen("A") + "," +
                                               screen("B") + "]}]}");
        Assets::SetRoot(dir.string());
        if (!SceneManager::LoadSceneImmediate("Screens")) return;
        // Two plain screens are two of one class: the facade says so, once each run.
        Log::SetEcho(false, false);
        Engine::Step(1.0 / 60.0);
        Log::SetEcho(true, false);
        facade = Facades<ScreenFacade>::Instance();
        if (!facade) return;
        screens[0] = facade->FindScreen("A");
        screens[1] = facade->FindScreen("B");
        // First shows: tweeners are collected and every buffer reaches its size.
        for (int i = 0; i < 4; ++i) {
            ShowNext();
            RunUntilIdle();
        }
    }
    ~ScreenScene() {
        Engine::Reset();
        Assets::UnloadAll();
        std::filesystem::remove_all(dir);
    }
    bool ok() const { return facade && screens[0] && screens[1]; }
    void ShowNext() {
        facade->ShowScreen(screens[next]);
        next = 1 - next;
    }
    void RunUntilIdle() {
        for (int i = 0; i < 600 && facade->_pIsAnyScreenTweening(); ++i) Engine::Step(1.0 / 60.0);
    }
};

// Every iteration is one frame of a transition; a new one starts (uncounted) whenever
// the last has finished.
void BM_ScreenTransitionFrame(benchmark::State& state) {
    ScreenScene scene;
    if (!scene.ok()) {
        state.SkipWithError("screen scene did not load");
        return;
    }
    std::uint64_t allocations = 0, frames = 0, transitions = 0;
    for (auto _ : state) {
        if (!scene.facade->_pIsAnyScreenTweening()) {
            scene.ShowNext();
            ++transitions;
        }
        const std::uint64_t before = AllocStats::Count();
        Engine::Step(1.0 / 60.0);
        allocations += AllocStats::Count() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
    state.counters["frames_per_transition"] =
        transitions ? static_cast<double>(frames) / static_cast<double>(transitions) : 0;
    state.counters["hooked"] = AllocStats::Hooked() ? 1 : 0;
}
BENCHMARK(BM_ScreenTransitionFrame);

// The ShowScreen call alone: the outgoing screen starts its out-tween.
void BM_ShowScreen(benchmark::State& state) {
    ScreenScene scene;
    if (!scene.ok()) {
        state.SkipWithError("screen scene did not load");
        return;
    }
    std::uint64_t allocations = 0, calls = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        scene.ShowNext();
        allocations += AllocStats::Count() - before;
        ++calls;
        state.PauseTiming();
        scene.RunUntilIdle();
        state.ResumeTiming();
    }
    state.counters["allocs_per_call"] = calls ? static_cast<double>(allocations) / static_cast<double>(calls) : 0;
}
BENCHMARK(BM_ShowScreen);

}  // namespace
