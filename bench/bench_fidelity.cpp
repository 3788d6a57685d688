// A rendered game frame on a weak and on a strong device, side by side: the shipped game
// started from its Main scene with the device facts forced (as `evolve --device` does),
// played by the built-in player on level 1 in an offscreen 540x960 window. The weak device
// gets the low quality level: no height fog, unlit level materials, no trails, fewer
// particles. Each frame is the whole step (logic, physics, rendering) and waits for the GL
// work to finish, so the drawing's cost is inside the time.
//   BM_RenderedGameFrame/low   cpus=2, memory=1024, gpu=256 (low fidelity)
//   BM_RenderedGameFrame/high  cpus=8, memory=8192, gpu=2048
// Counters: draw calls, triangles and instanced batches of the last frame, averaged.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "framework/device/fidelity_facade.h"
#include "framework/savedata/save_data_facade.h"
#include "framework/time/internet_time.h"
#include "game/game_controller.h"
#include "platform/app/system_info.h"
#include "platform/audio/audio_device.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/gl.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/services/files.h"
#include "platform/services/preference_store.h"
#include "platform/window/window.h"

using namespace platform;

namespace {

constexpr double kFrame = 1.0 / 60.0;

class RenderedGame {
public:
    RenderedGame(int cpus, int memory, int gpu) {
        bench::Fresh();
        _dir = std::filesystem::temp_directory_path() / ("evolve-bench-fidelity-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        Files::SetPersistentDataPath(_dir.string());
        PreferenceStore::SetInstancePath((_dir / "prefs.sqlite").string());
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        SystemInfo::ForceFacts({cpus, memory, gpu});
        const std::string assets = EVOLVE_SOURCE_DIR "/assets";
        Assets::SetRoot(assets);
        std::ifstream in(assets + "/project.json");
        const auto project = nlohmann::json::parse(in, nullptr, false);
        if (project.is_object() && project.contains("physics")) Physics::LoadSettings(project["physics"]);
        audio::AudioDevice::Instance().Open(audio::DeviceMode::Loopback);
        WindowSettings settings;
        settings.width = 540;
        settings.height = 960;
        settings.headless = true;
        settings.vsync = false;
        if (!Window::Open(settings)) return;
        InternetTime::OverrideTimeServerUrl(std::string());
        SceneObject::Create("InternetTime")->AddComponent<InternetTime>();
        _autoplay = std::make_unique<Autoplay>(Autoplay::Mode::Good);
        if (!SceneManager::LoadSceneImmediate("Main")) return;
        for (int i = 0; i < 30 && !GameController::_pInstance(); ++i) Frame();
        _ok = GameController::_pInstance() != nullptr;
    }
    ~RenderedGame() {
        _autoplay.reset();
        Engine::Reset();
        Window::Close();
        audio::AudioDevice::Instance().Close();
        InternetTime::OverrideTimeServerUrl(std::nullopt);
        SystemInfo::ClearForcedFacts();
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        PreferenceStore::SetInstancePath("");
        Files::SetPersistentDataPath("");
        Physics::ResetSettings();
        std::filesystem::remove_all(_dir);
    }

    bool ok() const { return _ok; }
    bool lowFidelity() const { return FidelityFacade::_pExists() && FidelityFacade::_pInstance()->_pIsLowFidelity(); }

    void Frame() {
        _autoplay->Update();
        Engine::Step(kFrame);
        glFinish();
    }
    static bool Running() {
        return GameController::_pInstance() && GameController::_pInstance()->_pState() == EGameState::FOLLOW_PLAYER;
    }
    // Frames until the vehicle has run `seconds` along the track.
    bool RunAlongTrack(double seconds) {
        for (int i = 0; i < 60 * 30 && !Running(); ++i) Frame();
        for (int i = 0; i < static_cast<int>(seconds * 60) && Running(); ++i) Frame();
        return Running();
    }
    void Replay() {
        GameController::ReloadGameScene();
        for (int i = 0; i < 5; ++i) Frame();
    }

private:
    std::filesystem::path _dir;
    std::unique_ptr<Autoplay> _autoplay;
    bool _ok = false;
};

void BM_RenderedGameFrame(benchmark::State& state, bool low) {
    RenderedGame game(low ? 2 : 8, low ? 1024 : 8192, low ? 256 : 2048);
    if (!game.ok() || !game.RunAlongTrack(2.0)) {
        state.SkipWithError("no GL ES 3 context, or the game did not start from its Main scene");
        return;
    }
    if (game.lowFidelity() != low) {
        state.SkipWithError("the fidelity facade did not rate the forced device as expected");
        return;
    }
    double drawCalls = 0, triangles = 0, batches = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (!RenderedGame::Running()) {
            state.PauseTiming();
            game.Replay();
            game.RunAlongTrack(2.0);
            state.ResumeTiming();
        }
        game.Frame();
        const RenderStats& s = Renderer::Stats();
        drawCalls += s.drawCalls;
        triangles += s.triangles;
        batches += s.batches;
        ++frames;
    }
    const double n = frames ? static_cast<double>(frames) : 1.0;
    state.counters["draw_calls"] = drawCalls / n;
    state.counters["triangles"] = triangles / n;
    state.counters["batches"] = batches / n;
    state.SetLabel(low ? "low fidelity" : "high fidelity");
}
// The same 20 s of play on both: the autoplay and the seeds are deterministic.
BENCHMARK_CAPTURE(BM_RenderedGameFrame, low, true)->Iterations(1200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderedGameFrame, high, false)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace
