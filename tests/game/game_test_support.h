#pragma once
// A small game scene written by the test itself: a controller, a player (body, visual holder,
// pickup audio source), a main camera, levels with a gently curved track, a road floor, a ramp
// and an end zone, and a game data asset with three plain box vehicles. Tests therefore do not
// depend on the shipped content. A real sound facade records the sounds the game starts; a
// recording screen service stands in for the screen facade.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/savedata/save_data_facade.h"
#include "framework/screens/screen_base.h"
#include "framework/screens/screen_facade.h"
#include "framework/startup/facades.h"
#include "framework/time/internet_time.h"
#include "game/game_controller.h"
#include "game/game_services.h"
#include "game/haptic_manager.h"
#include "game/level.h"
#include "game/player.h"
#include "game/player_input.h"
#include "game/vehicle.h"
#include "platform/data/assets.h"
#include "platform/data/type_info.h"
#include "platform/input/input_simulator.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/services/android_bridge.h"
#include "platform/services/files.h"
#include "platform/services/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "support/engine_fixture.h"
#include "support/sound_facade_recorder.h"

namespace gametest {

// Points the engine at the shipped assets folder and loads its project's physics settings,
// as the game starts with them. False when either cannot be read.
inline bool UseShippedAssets() {
    const std::string assets = EVOLVE_SOURCE_DIR "/assets";
    platform::Assets::SetRoot(assets);
    std::ifstream in(assets + "/project.json");
    const platform::Json project = platform::Json::parse(in, nullptr, false);
    return project.is_object() && platform::Physics::LoadSettings(project.value("physics", platform::Json()));
}

// The shipped game in a test's folder: its assets and physics settings, and a fresh
// preference store (prefs.sqlite) with save data that starts empty. Fixtures that play the
// shipped content derive from it and add what else they need (audio, a window, input).
class ShippedGameTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(UseShippedAssets());
        platform::PreferenceStore::SetInstancePath(PrefsPath());
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
    }
    void TearDown() override {
        EngineTest::TearDown();
        InternetTime::OverrideTimeServerUrl(std::nullopt);
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        platform::Physics::ResetSettings();
    }
    std::string PrefsPath() const { return (_dir / "prefs.sqlite").string(); }
};

using GameServices::GameScreen;

// The main scene's start-up jobs (screens, wallet, sound) run, then it loads the game;
// once they live, the game scene alone is loaded again (as a replay does). Uses the assets
// in place (UseShippedAssets); reset InternetTime's server override after the test.
inline void StartFromMain() {
    if (Facades<ScreenFacade>::Instance()) {
        ASSERT_NE(platform::SceneManager::LoadSceneImmediate(GameController::GAME_SCENE), nullptr);
        ASSERT_NE(GameController::_pInstance(), nullptr);
        return;
    }
    // As the runner starts a session: internet time first (offline here), then the main scene.
    InternetTime::OverrideTimeServerUrl(std::string());
    platform::SceneObject::Create("InternetTime")->AddComponent<InternetTime>();
    ASSERT_NE(platform::SceneManager::LoadSceneImmediate("Main"), nullptr);
    for (int i = 0; i < 30 && !GameController::_pInstance(); ++i) platform::Engine::StepFrames(1, 1.0 / 60.0);
    ASSERT_NE(GameController::_pInstance(), nullptr) << "the game scene was not loaded";
}

// The on-screen rectangle (pixels from the bottom left) of the first button of a screen;
// empty without one.
inline platform::Rect ButtonScreenRect(ScreenBase<>* screen) {
    if (!screen || !screen->_pCanvas()) return platform::Rect(0, 0, 0, 0);
    auto* button = screen->sceneObject().GetComponentInChildren<platform::Button>();
    const auto* rect = button ? dynamic_cast<const platform::RectTransform*>(&button->transform()) : nullptr;
    if (!rect) return platform::Rect(0, 0, 0, 0);
    platform::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    const platform::Canvas* canvas = screen->_pCanvas()->rootCanvas();
    const platform::Vector2 a = canvas->WorldToScreen(corners[0]);
    const platform::Vector2 b = canvas->WorldToScreen(corners[2]);
    return platform::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

// A finger's tap in the middle of a screen's button, seen over two frames.
inline void TapButton(ScreenBase<>* screen) {
    const platform::Rect r = ButtonScreenRect(screen);
    if (r.width <= 0) {
        ADD_FAILURE() << "no button to tap on " << (screen ? screen->_pScreenName() : std::string("a missing screen"));
        return;
    }
    platform::InputSimulator::Click(r.center());
    platform::Engine::StepFrames(2, 1.0 / 60.0);
}

// Every screen request; screens not in `registered` answer as not registered.
class RecordingScreenService : public GameServices::IScreenService {
public:
    struct Feedback {
        platform::Vector3 position;
        int amount;
    };

    bool ShowScreen(GameScreen screen) override {
        if (!registered.count(screen)) return false;
        shown.push_back(screen);
        return true;
    }
    void ShowNoScreen() override { ++noScreenCount; }
    bool ShowPickupFeedback(const platform::Vector3& worldPosition, int amount) override {
        if (!registered.count(GameScreen::Game)) return false;
        feedback.push_back({worldPosition, amount});
        return true;
    }
    void ReloadGameSceneBehindLoadingScreen(std::string_view gameScene) override { reloads.emplace_back(gameScene); }

    int Count(GameScreen screen) const { return static_cast<int>(std::count(shown.begin(), shown.end(), screen)); }

    std::set<GameScreen> registered{GameScreen::FrontEnd, GameScreen::Game,    GameScreen::PowerUp,
                                    GameScreen::GameOver, GameScreen::GameWin, GameScreen::Loading};
    std::vector<GameScreen> shown;
    int noScreenCount = 0;
    std::vector<Feedback> feedback;
    std::vector<std::string> reloads;
};

// What the written scene looks like. World scale follows the game's: tracks along +z, a
// fixed step of 0.02 s, gravity -40, vehicle layer 11, road layer 12.
struct SceneOptions {
    int levels = 2;
    std::vector<int> evolvePoints{0, 10, 25};
    float baseRampPower = 100;
    float tapMultiplier = 2;
    int tapsForGaugeMax = 20;
    float trackLength = 120;  // z of the track's end
    float speed = 60;
    float sidewaysSpeed = 12;
    float rotateSpeed = 8;
    float cameraMovementCoef = 60;
    float maxLeftRight = 12;
    bool useTestLevel = false;
    // Index into the levels for _testLevel; -1 names an object that is not one of them.
    int testLevel = -1;
    bool withGameData = true;
    // Whether each level's Level names its track.
    bool withTrackReference = true;
    // Scores of the end zone's blocks (nearest first).
    std::vector<int> endZonePoints{10, 20};
    // The win's confetti from a pool in the scene (as the game's content has it), else copied.
    bool confettiPool = true;
};

class GameTest : public testsupport::EngineTest {
protected:
    static constexpr float kFixedStep = 0.02f;
    static constexpr float kRampLength = 30;
    static constexpr float kRampPitchDegrees = 15;

    void SetUp() override {
        EngineTest::SetUp();
        platform::Files::SetPersistentDataPath((_dir / "data").string());
        _prefsPath = (_dir / "prefs.sqlite").string();
        platform::PreferenceStore::SetInstancePath(_prefsPath);
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        ASSERT_TRUE(platform::Physics::LoadSettings(
            platform::Json::parse(R"({"gravity": [0, -40, 0], "fixedTimestep": 0.02, "ignoreCollisions": []})")));
        PlayerInput::ResetForTests();
        // Vibrations go to a recording stand-in, never to a real pad.
        platform::AndroidBridge::SetInstance(std::make_unique<platform::DesktopAndroidBridge>());
        _savedRumbleSink = platform::AndroidBridge::GetRumbleSink();
        platform::AndroidBridge::SetRumbleSink([](float, int) {});
        HapticManager::ResetForTests();
        _stateToken = GameController::_OnGameStateChanged.Add([this](EGameState s) { states.push_back(s); });
    }

    void TearDown() override {
        GameController::_OnGameStateChanged.Remove(_stateToken);
        EngineTest::TearDown();
        GameServices::SetScreenService(nullptr);
        PlayerInput::ResetForTests();
        platform::AndroidBridge::SetInstance(nullptr);
        platform::AndroidBridge::SetRumbleSink(_savedRumbleSink);
        HapticManager::ResetForTests();
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        platform::PreferenceStore::SetInstancePath("");
        platform::Files::SetPersistentDataPath("");
        platform::Physics::ResetSettings();
    }

    void InstallServices() {
        sound.Install();
        GameServices::SetScreenService(&screens);
    }

    // Writes the game data, the vehicle and block templates and scenes/Game.json.
    void WriteGame(const SceneOptions& o = {}) {
        using platform::Json;
        _options = o;
        for (int i = 0; i < 3; ++i) {
            // Each tier a little bigger, so a swap is visible in the vehicle's name and box.
            const float w = 4.0f + static_cast<float>(i), h = 2.0f + static_cast<float>(i) * 0.5f;
            Json vehicle = {
                {"name", "Box_" + std::to_string(i)},
                {"components",
                 Json::array(
                     {Json{{"type", "Vehicle"}, {"_scale", {1.0, 1.5}}},
                      Json{{"type", "BoxCollider"}, {"_center", {0, h * 0.5f, 0}}, {"_size", {w, h, w * 1.5f}}}})}};
            WriteAsset("templates/vehicles/Box_" + std::to_string(i) + ".json", Json{{"root", vehicle}}.dump());
        }
        // A short burst, so that a test sees it played out and back in its pool.
        Json burst = {
            {"type", "ParticleSystem"},
            {"_main",
             {{"_duration", 0.2},
              {"_looping", false},
              {"_startLifetime", 0.3},
              {"_startSpeed", 1},
              {"_simulationSpace", "World"},
              {"_maxParticles", 20}}},
            {"_emission", {{"_rateOverTime", 0}, {"_bursts", Json::array({Json{{"_time", 0}, {"_count", 10}}})}}}};
        WriteAsset("templates/Confetti.json",
                   Json{{"root",
                         {{"name", "Confetti"},
                          {"components", Json::array({Json{{"type", "PooledEffect"}}})},
                          {"children", Json::array({Json{{"name", "Burst"}, {"components", Json::array({burst})}}})}}}}
                       .dump());
        WriteAsset(
            "templates/Block.json",
            Json{{"root", {{"name", "Block"}, {"components", Json::array({Json{{"type", "PointsBlock"}}})}}}}.dump());

        Json vehicles = Json::array();
        for (int i = 0; i < 3; ++i)
            vehicles.push_back({{"asset", "templates/vehicles/Box_" + std::to_string(i) + ".json"}});
        Json data = {{"type", "GameData"},
                     {"_baseRampPower", o.baseRampPower},
                     {"_tapMultiplier", o.tapMultiplier},
                     {"_numTapsForGaugeMax", o.tapsForGaugeMax},
                     {"_evolvePoints", o.evolvePoints},
                     {"_evolutionGroups", Json::array({Json{{"_type", "UTE"}, {"_vehicles", Json::array()}},
                                                       Json{{"_type", "MAN"}, {"_vehicles", vehicles}}})}};
        WriteAsset("data/GameData.json", data.dump());

        Json objects = Json::array();
        Json levelRefs = Json::array();
        for (int i = 0; i < o.levels; ++i) levelRefs.push_back({{"ref", LevelId(i)}});
        Json testLevel = nullptr;
        if (o.useTestLevel) testLevel = {{"ref", o.testLevel >= 0 ? LevelId(o.testLevel) : std::string("Stray")}};
        Json controller = {{"type", "GameController"},
                           {"_levels", levelRefs},
                           {"_useTestLevel", o.useTestLevel},
                           {"_testLevel", testLevel}};
        if (o.withGameData) controller["_gameData"] = {{"asset", "data/GameData.json"}};
        if (o.confettiPool) {
            controller["_endZoneConfettiPool"] = {{"ref", "ConfettiPool"}};
            objects.push_back(
                {{"name", "ConfettiPool"},
                 {"components",
                  Json::array({Json{{"type", "PrefabPool"},
                                    {"id", "ConfettiPool"},
                                    {"_initType", "AWAKE"},
                                    {"_prefabs", Json::array({Json{{"_prefab", {{"asset", "templates/Confetti.json"}}},
                                                                   {"_count", 1}}})},
                                    {"_onInstantiateFailed", "USE_OLDEST"}}})}});
        } else {
            controller["_endZoneConfettiPrefab"] = {{"asset", "templates/Confetti.json"}};
        }
        objects.push_back({{"name", "GameController"}, {"components", Json::array({controller})}});

        objects.push_back(
            {{"name", "Player"},
             {"layer", 11},
             {"components",
              Json::array({Json{{"type", "Rigidbody"},
                                {"id", "Body"},
                                {"_mass", 80},
                                {"_angularDrag", 0.5},
                                {"_isKinematic", true},
                                {"_useGravity", false}},
                           Json{{"type", "Player"},
                                {"_body", {{"ref", "Body"}}},
                                {"_visualHolder", {{"ref", "PlayerVisual"}}},
                                {"_speed", o.speed},
                                {"_sidewaysSpeed", o.sidewaysSpeed},
                                {"_rotateSpeed", o.rotateSpeed},
                                {"_cameraMovementCoef", o.cameraMovementCoef},
                                {"_maxLeftRight", o.maxLeftRight},
                                {"_pickupAudioSource", {{"ref", "PickupAudio"}}}},
                           Json{{"type", "AudioSource"}, {"id", "PickupAudio"}, {"_playOnAwake", false}}})},
             {"children", Json::array({Json{{"name", "PlayerVisual"}, {"id", "PlayerVisual"}, {"layer", 11}}})}});

        objects.push_back(
            {{"name", "Main Camera"},
             {"tag", "MainCamera"},
             {"position", {0, 28, -45}},
             {"rotation", {18, 0, 0}},
             {"components", Json::array({Json{{"type", "Camera"}, {"_fieldOfView", 70}, {"_far", 3000}}})}});

        Json levels = Json::array();
        for (int i = 0; i < o.levels; ++i) levels.push_back(Level(i, o));
        objects.push_back({{"name", "Levels"}, {"children", levels}});
        // Not one of the levels: what a mis-set test level points at.
        objects.push_back({{"name", "Stray Level"}, {"id", "Stray"}});

        WriteAsset("scenes/Game.json", Json{{"objects", objects}}.dump());
    }

    // Loads scenes/Game.json as the game does; the controller is created inside.
    void LoadGame() {
        ASSERT_NE(platform::SceneManager::LoadSceneImmediate(GameController::GAME_SCENE), nullptr);
        ASSERT_NE(Controller(), nullptr);
    }

    static GameController* Controller() { return GameController::_pInstance(); }
    static Player* ThePlayer() { return platform::FindObjectOfType<Player>(); }
    static platform::SceneObject* Find(const std::string& name) {
        platform::SceneObject* found = nullptr;
        platform::ForEachSceneObject([&](platform::SceneObject& o) {
            if (!found && o.name() == name) found = &o;
        });
        return found;
    }
    // The vehicle model under the visual holder that is not on its way out.
    static std::string VehicleName() {
        Player* p = ThePlayer();
        return p && p->_pVehicle() ? p->_pVehicle()->sceneObject().name() : std::string();
    }

    // Steps frames until `done` holds or `seconds` of game time have passed; whether it held.
    template <class Pred>
    static bool RunUntil(Pred done, double seconds) {
        const int frames = static_cast<int>(seconds * 60.0);
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    static bool RunUntilState(EGameState state, double seconds) {
        return RunUntil([state] { return Controller() && Controller()->_pState() == state; }, seconds);
    }

    // Presses and releases the primary pointer (seen over two frames).
    static void Tap(platform::Vector2 at = {540, 900}) {
        platform::InputSimulator::Click(at);
        Frames(2);
    }

    const SceneOptions& options() const { return _options; }

    // Vibrations asked of the phone's vibrator so far.
    int VibrationCount() const {
        // The bridge in place now (a test may have put in its own recording one).
        auto* bridge = dynamic_cast<platform::DesktopAndroidBridge*>(&platform::AndroidBridge::Instance());
        if (!bridge) return 0;
        return static_cast<int>(std::count_if(bridge->Calls().begin(), bridge->Calls().end(),
                                              [](const auto& c) { return c.member == "vibrate"; }));
    }

    testsupport::SoundFacadeRecorder sound;
    RecordingScreenService screens;
    std::vector<EGameState> states;
    std::string _prefsPath;

private:
    // Built by appending: GCC 12 at -O3 misreads `"L" + std::to_string(i)` as an overflow.
    static std::string LevelId(int i) {
        std::string id = "L";
        id += std::to_string(i);
        return id;
    }
    static platform::Json Level(int i, const SceneOptions& o) {
        using platform::Json;
        const std::string id = LevelId(i);
        const float L = o.trackLength;
        // A gentle S-bend that comes back to the centre line and ends heading along +z.
        Json anchors = Json::array({Json{0, 0, 0}, Json{0, 0, L * 0.2f}, Json{6, 0, L * 0.45f}, Json{-6, 0, L * 0.65f},
                                    Json{0, 0, L * 0.85f}, Json{0, 0, L}});
        // Ramp: a box pitched up, its top surface leaving the road 2 units before the track's end.
        const float pitch = kRampPitchDegrees * 3.14159265f / 180.0f;
        const float startZ = L - 2;
        const float cz = startZ + 0.5f * kRampLength * std::cos(pitch) + 0.5f * std::sin(pitch);
        const float cy = 0.5f * kRampLength * std::sin(pitch) - 0.5f * std::cos(pitch);
        Json children = Json::array();
        children.push_back({{"name", "Track"},
                            {"id", id + "_track"},
                            {"components", Json::array({Json{{"type", "TrackPath"},
                                                             {"_spacing", 1.0},
                                                             {"_autoSmooth", true},
                                                             {"_normals", "WorldUp"},
                                                             {"_anchors", anchors}}})}});
        // One floor from behind the start to far past the ramp: road and landing at once.
        children.push_back(
            {{"name", "Floor"},
             {"layer", 12},
             {"position", {0, -0.5, L * 0.5f + 400}},
             {"components", Json::array({Json{{"type", "BoxCollider"}, {"_size", {400, 1, L + 820}}}})}});
        children.push_back(
            {{"name", "Ramp"},
             {"layer", 12},
             {"position", {0, cy, cz}},
             {"rotation", {-kRampPitchDegrees, 0, 0}},
             {"components", Json::array({Json{{"type", "BoxCollider"}, {"_size", {40, 1, kRampLength}}}})}});
        Json points = Json::array();
        for (int p : o.endZonePoints) points.push_back({{"_points", p}, {"_colour", {1, 0.5, 0, 1}}});
        children.push_back(
            {{"name", "EndZone"},
             {"components", Json::array({Json{{"type", "EndZone"},
                                              {"_pointsBlockPrefab", {{"asset", "templates/Block.json"}}},
                                              {"_pointsHolder", {{"ref", id + "_holder"}}},
                                              {"_points", points}}})},
             {"children", Json::array({Json{{"name", "PointsHolder"}, {"id", id + "_holder"}}})}});
        Json level = {{"type", "Level"}, {"_evolutionType", "MAN"}};
        if (o.withTrackReference) level["_trackPath"] = {{"ref", id + "_track"}};
        return {{"name", "Level " + std::to_string(i + 1)},
                {"id", id},
                {"components", Json::array({level})},
                {"children", children}};
    }

    SceneOptions _options;
    platform::ListenerToken _stateToken;
    platform::AndroidBridge::RumbleSink _savedRumbleSink;
};

}  // namespace gametest
