#pragma once
// The shipped game as a benchmark plays it: assets from the source tree, fresh saved data
// (level 1) in a scratch folder, the built-in player, 1/60 s frames.

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "bench/bench_support.h"
#include "framework/savedata/save_data_facade.h"
#include "framework/time/internet_time.h"
#include "game/game_controller.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"
#include "platform/services/preference_store.h"

namespace bench {

using namespace platform;

constexpr double kFrame = 1.0 / 60.0;

// The shipped assets, fresh saved data (level 1) in a scratch folder.
class GameSession {
public:
    GameSession() {
        bench::Fresh();
        _dir = std::filesystem::temp_directory_path() / ("evolve-bench-game-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        PreferenceStore::SetInstancePath((_dir / "prefs.sqlite").string());
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        const std::string assets = EVOLVE_SOURCE_DIR "/assets";
        Assets::SetRoot(assets);
        std::ifstream in(assets + "/project.json");
        const auto project = nlohmann::json::parse(in, nullptr, false);
        if (project.is_object() && project.contains("physics")) Physics::LoadSettings(project["physics"]);
        // Before the scene, so that it hears the first state of the first run.
        _autoplay = std::make_unique<Autoplay>(Autoplay::Mode::Good);
        // As the runner starts a session: internet time (offline), then the main scene,
        // whose start-up jobs load the game.
        InternetTime::OverrideTimeServerUrl(std::string());
        SceneObject::Create("InternetTime")->AddComponent<InternetTime>();
        _loaded = SceneManager::LoadSceneImmediate("Main") != nullptr;
        for (int i = 0; _loaded && i < 60 && !GameController::_pInstance(); ++i) Frame();
        _loaded = _loaded && GameController::_pInstance();
    }
    ~GameSession() {
        _autoplay.reset();
        Engine::Reset();
        InternetTime::OverrideTimeServerUrl(std::nullopt);
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        PreferenceStore::SetInstancePath("");
        Physics::ResetSettings();
        std::filesystem::remove_all(_dir);
    }

    bool loaded() const { return _loaded; }
    Autoplay& autoplay() { return *_autoplay; }

    void Frame() {
        _autoplay->Update();
        Engine::Step(kFrame);
    }
    static bool InState(EGameState state) {
        return GameController::_pInstance() && GameController::_pInstance()->_pState() == state;
    }
    // Frames until the vehicle has run `seconds` along the track (false if it never does).
    bool RunAlongTrack(double seconds) {
        for (int i = 0; i < 60 * 30 && !InState(EGameState::FOLLOW_PLAYER); ++i) Frame();
        for (int i = 0; i < static_cast<int>(seconds * 60) && InState(EGameState::FOLLOW_PLAYER); ++i) Frame();
        return InState(EGameState::FOLLOW_PLAYER);
    }
    // Ends the run at once and waits for the next scene (behind the loading screen).
    void Replay() {
        const GameController* old = GameController::_pInstance();
        GameController::ReloadGameScene();
        for (int i = 0; i < 120 && GameController::_pInstance() == old; ++i) Frame();
    }

private:
    std::filesystem::path _dir;
    bool _loaded = false;
    std::unique_ptr<Autoplay> _autoplay;
};

}  // namespace bench
