// The shipped "Game" scene played headless by the built-in player with 1/60 s frames:
// whole runs from the front end to the result and the replay, as the runner plays them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "framework/savedata/save_data_facade.h"
#include "game/autoplay/autoplay.h"
#include "game/destructable.h"
#include "game/end_zone.h"
#include "game/game_controller.h"
#include "game/game_test_support.h"
#include "game/haptic_manager.h"
#include "game/kill_zone.h"
#include "game/level.h"
#include "game/player.h"
#include "game/player_input.h"
#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/input/input.h"
#include "platform/input/input_simulator.h"
#include "platform/path/track_path.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/rig/camera_brain.h"
#include "platform/render/screenshot.h"
#include "platform/engine/random.h"
#include "platform/services/files.h"
#include "platform/window/window.h"
#include "platform/scene/scene.h"
#include "platform/services/preference_store.h"
#include "support/engine_fixture.h"

using namespace platform;
using QuarroEngine::SaveData::SaveDataFacade;

namespace {

class GameScene : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PreferenceStore::SetInstancePath((_dir / "prefs.sqlite").string());
        SaveDataFacade::ResetForTests();
        PlayerInput::ResetForTests();
        HapticManager::ResetForTests();
        Destructable::ResetForTests();
        ASSERT_TRUE(gametest::UseShippedAssets());
    }
    void TearDown() override {
        Engine::Reset();
        SaveDataFacade::ResetForTests();
        PreferenceStore::SetInstancePath("");
        Physics::ResetSettings();
        PlayerInput::ResetForTests();
        EngineTest::TearDown();
    }

    // Listens to a player's reports.
    void Record(Autoplay& autoplay) {
        autoplay._OnStateChange.Add([this](const Autoplay::StateChange& c) { changes.push_back(c); });
        autoplay._OnRunFinished.Add([this](const Autoplay::RunResult& r) { results.push_back(r); });
    }

    static void LoadGame() { ASSERT_NE(SceneManager::LoadSceneImmediate(GameController::GAME_SCENE), nullptr); }
    static GameController* Controller() { return GameController::_pInstance(); }

    // Frames (the player first in each, as the runner has it) until `done` or `seconds`.
    template <class Pred>
    static bool PlayUntil(Autoplay& autoplay, Pred done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            autoplay.Update();
            Frames(1);
        }
        return done();
    }
    static bool PlayRuns(Autoplay& autoplay, int runs, double seconds = 90) {
        return PlayUntil(autoplay, [&] { return autoplay._pRunsFinished() >= runs; }, seconds);
    }

    // The states reported for one level, in order.
    std::vector<EGameState> StatesOf(int level) const {
        std::vector<EGameState> out;
        for (const auto& c : changes)
            if (c._level == level) out.push_back(c._state);
        return out;
    }
    const Autoplay::StateChange* FirstChange(EGameState state) const {
        for (const auto& c : changes)
            if (c._state == state) return &c;
        return nullptr;
    }

    // The level (zero-based) whose kill zone comes nearest the centre line, and how far
    // from the line that zone's near side is (negative: across it); -1 without one.
    static int LevelWithKillZoneNearestCentreLine(float& gap) {
        int best = -1;
        gap = 1e9f;
        const GameController* controller = Controller();
        if (!controller) return best;
        for (std::size_t i = 0; i < controller->_pLevels().size(); ++i) {
            SceneObject* root = controller->_pLevels()[i].get();
            Level* level = root ? root->GetComponent<Level>() : nullptr;
            if (!level || !level->_pTrackPath()) continue;
            const VertexPath& path = level->_pTrackPath()->path();
            std::vector<KillZone*> zones;
            root->GetComponentsInChildren(zones, true);
            for (KillZone* zone : zones) {
                const auto* box = zone->GetComponent<BoxCollider>();
                if (!box) continue;
                const Vector3 centre = zone->transform().TransformPoint(box->center());
                const float d = path.GetClosestDistanceAlongPath(centre);
                const Vector3 right = path.GetRotationAtDistance(d) * Vector3::right();
                const float offset = Vector3::Dot(centre - path.GetPointAtDistance(d), right);
                const float nearSide = std::fabs(offset) - 0.5f * box->size().x;
                if (nearSide < gap) {
                    gap = nearSide;
                    best = static_cast<int>(i);
                }
            }
        }
        return best;
    }

    std::vector<Autoplay::StateChange> changes;
    std::vector<Autoplay::RunResult> results;
};

TEST_F(GameScene, GoodPlayerWinsLevelOneSavesTheNextAndReplaysOnIt) {
    LogCapture log;
    Autoplay autoplay(Autoplay::EMode::GOOD);
    Record(autoplay);
    LoadGame();

    ASSERT_TRUE(PlayRuns(autoplay, 1));
    ASSERT_EQ(results.size(), 1u);
    const Autoplay::RunResult& run = results[0];
    EXPECT_EQ(run._level, 1);
    EXPECT_TRUE(run._won);
    EXPECT_FALSE(run._gaveUp);
    EXPECT_GT(run._runSeconds, 10.0);
    EXPECT_LT(run._runSeconds, 60.0);
    EXPECT_EQ(StatesOf(1), (std::vector<EGameState>{EGameState::FRONT_END, EGameState::FOLLOW_PLAYER, EGameState::RAMP,
                                                   EGameState::LAUNCH, EGameState::GAME_WIN}));

    // The reward is the score of one of the end zone's blocks.
    bool isBlockScore = false;
    for (const EndZone::Points& p : Controller()->_pEndZone()->_points) isBlockScore |= p._points == run._reward;
    EXPECT_TRUE(isBlockScore) << "reward " << run._reward;
    EXPECT_GT(run._reward, 0);
    EXPECT_EQ(autoplay._pRewardsWon(), run._reward);

    // It steered through pickups (the vehicle evolved) and tapped the ramp at a human rate.
    const Autoplay::StateChange* ramp = FirstChange(EGameState::RAMP);
    const Autoplay::StateChange* launch = FirstChange(EGameState::LAUNCH);
    ASSERT_TRUE(ramp && launch);
    EXPECT_GE(ramp->_vehicle, 1);
    EXPECT_GE(launch->_taps, 3);
    EXPECT_LE(launch->_taps, 30);

    EXPECT_EQ(SaveDataFacade::GetInt(GameController::LEVEL_SAVE_KEY, -1), 1);

    // The result button replays: a new scene on level 2.
    ASSERT_TRUE(PlayUntil(autoplay, [&] { return !StatesOf(2).empty(); }, 2));
    EXPECT_EQ(StatesOf(2).front(), EGameState::FRONT_END);
    ASSERT_NE(Controller(), nullptr);
    EXPECT_EQ(Controller()->_pLevel(), 2);
    EXPECT_EQ(Controller()->_pPowerTapCount(), 0);

    EXPECT_FALSE(log.Contains(LogType::Error, "")) << "an error was logged during the run";
}

TEST_F(GameScene, RecklessMeetsTheKillZoneThatTheGoodPlayerSteersAround) {
    LoadGame();
    float gap = 0;
    const int level = LevelWithKillZoneNearestCentreLine(gap);
    ASSERT_GE(level, 0) << "no level has a kill zone";
    // Every vehicle is wider than this either side of its centre.
    ASSERT_LT(gap, 2.0f) << "no kill zone comes near enough the centre line for a vehicle driving straight";
    SaveDataFacade::SetInt(GameController::LEVEL_SAVE_KEY, level);

    {
        Autoplay reckless(Autoplay::EMode::RECKLESS);
        Record(reckless);
        reckless._pReplay(false);
        LoadGame();
        ASSERT_EQ(Controller()->_pLevel(), level + 1);
        ASSERT_TRUE(PlayRuns(reckless, 1));
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0]._won);
        EXPECT_FALSE(results[0]._gaveUp);
        EXPECT_EQ(results[0]._reward, 0);
        EXPECT_EQ(reckless._pLosses(), 1);
        EXPECT_EQ(StatesOf(level + 1).back(), EGameState::GAME_OVER);
        EXPECT_EQ(FirstChange(EGameState::RAMP), nullptr) << "the run should end before the ramp";
        EXPECT_EQ(SaveDataFacade::GetInt(GameController::LEVEL_SAVE_KEY, -1), level);
    }

    changes.clear();
    results.clear();
    Autoplay good(Autoplay::EMode::GOOD);
    Record(good);
    good._pReplay(false);
    LoadGame();
    ASSERT_TRUE(PlayRuns(good, 1));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0]._won);
    EXPECT_EQ(FirstChange(EGameState::GAME_OVER), nullptr);
}

TEST_F(GameScene, AGoodRunCollectsMorePointsThanDrivingStraight) {
    // The points held when the ramp is reached, for one mode on level 1.
    auto pointsAtRamp = [this](Autoplay::EMode mode) {
        Autoplay autoplay(mode);
        autoplay._pReplay(false);
        LoadGame();
        int points = -1;
        PlayUntil(
            autoplay,
            [&] {
                if (Controller() && Controller()->_pState() == EGameState::RAMP && points < 0)
                    points = Controller()->_pPlayer()->_pNumEvolvePoints();
                return points >= 0;
            },
            60);
        return points;
    };
    const int straight = pointsAtRamp(Autoplay::EMode::RECKLESS);
    const int good = pointsAtRamp(Autoplay::EMode::GOOD);
    ASSERT_GE(straight, 0);
    EXPECT_GT(good, straight + 5) << "good " << good << ", straight " << straight;
}

TEST_F(GameScene, ARunThatDoesNotEndIsGivenUpAsALossAndReplayed) {
    LogCapture log;
    Autoplay::Settings settings;
    settings._stuckSeconds = 2;
    Autoplay autoplay(Autoplay::EMode::GOOD, settings);
    Record(autoplay);
    LoadGame();

    ASSERT_TRUE(PlayRuns(autoplay, 1, 10));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0]._gaveUp);
    EXPECT_FALSE(results[0]._won);
    EXPECT_EQ(results[0]._reward, 0);
    EXPECT_NEAR(results[0]._runSeconds, 2.0, 0.1);
    EXPECT_EQ(autoplay._pLosses(), 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "[Autoplay] The run on level 1 has not ended after 2 s"));

    // Replayed on the same level.
    ASSERT_TRUE(PlayUntil(autoplay, [&] { return StatesOf(1).size() >= 3; }, 2));
    EXPECT_EQ(StatesOf(1), (std::vector<EGameState>{EGameState::FRONT_END, EGameState::FOLLOW_PLAYER,
                                                   EGameState::FRONT_END}));
    EXPECT_EQ(SaveDataFacade::GetInt(GameController::LEVEL_SAVE_KEY, 0), 0);
}

TEST_F(GameScene, SettingsOutOfRangeAreReportedAndTheDefaultsPlay) {
    LogCapture log;
    Autoplay::Settings settings;
    settings._tapsPerSecond = 0;
    settings._maxPixelsPerFrame = -5;
    settings._stuckSeconds = std::nanf("");
    Autoplay autoplay(Autoplay::EMode::GOOD, settings);
    EXPECT_TRUE(log.Contains(LogType::Error, "[Autoplay] Setting _tapsPerSecond = 0"));
    EXPECT_TRUE(log.Contains(LogType::Error, "[Autoplay] Setting _maxPixelsPerFrame = -5"));
    EXPECT_TRUE(log.Contains(LogType::Error, "[Autoplay] Setting _stuckSeconds = nan"));
    EXPECT_EQ(log.Count(LogType::Error), 3);

    Record(autoplay);
    autoplay._pReplay(false);
    LoadGame();
    ASSERT_TRUE(PlayRuns(autoplay, 1));
    EXPECT_TRUE(results[0]._won);
    EXPECT_GE(FirstChange(EGameState::LAUNCH)->_taps, 3);
}

TEST_F(GameScene, WatchingPlaysNothingAndReportsTheRunWhenTheNextBegins) {
    Autoplay watch(Autoplay::EMode::WATCH);
    Record(watch);
    LoadGame();
    PlayUntil(watch, [] { return false; }, 3);
    EXPECT_EQ(Controller()->_pState(), EGameState::FRONT_END);
    EXPECT_EQ(Input::pendingEventCount(), 0);
    EXPECT_FALSE(Input::GetMouseButton(0));

    Controller()->SwitchGameState(EGameState::FOLLOW_PLAYER);
    PlayUntil(watch, [] { return false; }, 1);
    Controller()->SwitchGameState(EGameState::GAME_OVER);
    PlayUntil(watch, [] { return false; }, 5);
    EXPECT_TRUE(results.empty()) << "a watched run is reported when the next one begins";

    GameController::ReloadGameScene();
    PlayUntil(watch, [&] { return !results.empty(); }, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0]._won);
    EXPECT_NEAR(results[0]._runSeconds, 1.0, 0.1);
    EXPECT_EQ(StatesOf(1), (std::vector<EGameState>{EGameState::FRONT_END, EGameState::FOLLOW_PLAYER,
                                                   EGameState::GAME_OVER, EGameState::FRONT_END}));
}

TEST_F(GameScene, WhileTheGameHasNoScreensATapAtTheWindowStartsTheRunAndReplays) {
    Autoplay watch(Autoplay::EMode::WATCH);
    Record(watch);
    LoadGame();
    PlayUntil(watch, [] { return false; }, 1);
    InputSimulator::Click({270, 300});
    ASSERT_TRUE(PlayUntil(watch, [] { return Controller()->_pState() == EGameState::FOLLOW_PLAYER; }, 0.5));

    Controller()->SwitchGameState(EGameState::GAME_OVER);
    // Too soon after the result: the tap is not taken as the replay button.
    InputSimulator::Click({270, 300});
    PlayUntil(watch, [] { return false; }, 0.5);
    EXPECT_EQ(StatesOf(1).back(), EGameState::GAME_OVER);
    PlayUntil(watch, [] { return false; }, 1);
    InputSimulator::Click({270, 300});
    ASSERT_TRUE(PlayUntil(watch, [&] { return !results.empty(); }, 0.5));
    EXPECT_FALSE(results[0]._won);
    EXPECT_EQ(StatesOf(1).back(), EGameState::FRONT_END);
}

TEST_F(GameScene, FollowingThePathBetweenPickupsAllocatesNothing) {
    if (!AllocStats::Hooked()) GTEST_SKIP() << "the allocation counter is not linked into this program";
    Autoplay autoplay(Autoplay::EMode::GOOD);
    LoadGame();
    ASSERT_TRUE(PlayUntil(autoplay, [] { return Controller()->_pState() == EGameState::FOLLOW_PLAYER; }, 5));
    PlayUntil(autoplay, [] { return false; }, 1);

    // Frames with an event (a pickup, a wall, a new vehicle model settling in) may allocate.
    int events = 0;
    const ListenerToken pickup = Player::_OnAddOrRemovePoint.Add([&events] { ++events; });
    const ListenerToken wall = Destructable::_OnDestruction.Add([&events] { ++events; });
    int quietFrames = 0, settling = 0;
    std::uint64_t quietAllocations = 0;
    for (int i = 0; i < 600 && Controller()->_pState() == EGameState::FOLLOW_PLAYER; ++i) {
        const Player* player = Controller()->_pPlayer();
        const Vehicle* vehicle = player->_pVehicle();
        const int eventsBefore = events;
        const std::uint64_t before = AllocStats::Count();
        autoplay.Update();
        Frames(1);
        const std::uint64_t made = AllocStats::Count() - before;
        if (player->_pVehicle() != vehicle) settling = 3;
        if (events == eventsBefore && settling == 0) {
            ++quietFrames;
            quietAllocations += made;
        }
        if (settling > 0) --settling;
    }
    Player::_OnAddOrRemovePoint.Remove(pickup);
    Destructable::_OnDestruction.Remove(wall);
    EXPECT_GT(quietFrames, 300);
    EXPECT_EQ(quietAllocations, 0u) << "over " << quietFrames << " frames";
}

// After the tap the view swings from the front-end camera to the follow camera while the
// vehicle already runs: every frame of that blend keeps the vehicle well inside the picture.
TEST_F(GameScene, TheBlendToTheFollowCameraKeepsTheRunningVehicleInView) {
    Autoplay autoplay(Autoplay::EMode::GOOD);
    LoadGame();
    ASSERT_TRUE(PlayUntil(autoplay, [] { return Controller()->_pState() == EGameState::FOLLOW_PLAYER; }, 5));
    const CameraBrain* brain = CameraBrain::Get();
    ASSERT_NE(brain, nullptr);
    const Player* player = Controller()->_pPlayer();
    const Vector3 start = player->transform().position();
    int blendFrames = 0;
    for (int i = 0; i < 180; ++i) {
        autoplay.Update();
        Frames(1);
        if (!brain->isBlending()) continue;
        ++blendFrames;
        const Vector3 seen = Camera::main()->WorldToViewportPoint(player->transform().position() + Vector3(0, 1, 0));
        EXPECT_GT(seen.z, 5.0f) << "frame " << i;
        EXPECT_TRUE(seen.x > 0.2f && seen.x < 0.8f && seen.y > 0.2f && seen.y < 0.8f)
            << "frame " << i << ": the vehicle is at (" << seen.x << ", " << seen.y << ") of the picture";
    }
    EXPECT_GT(blendFrames, 30);
    EXPECT_GT(Vector3::Distance(player->transform().position(), start), 20.0f) << "the vehicle ran during the blend";
    EXPECT_FALSE(brain->isBlending());
}

// A headless screenshot draws only its own frame. That is only right while nothing drawn
// depends on earlier frames having been drawn (trails, particles and animation advance in
// the update steps): the picture must be the very one drawn when every frame is.
TEST_F(GameScene, APictureDrawnOnlyAtItsFrameIsTheOneDrawnWhenEveryFrameIs) {
    WindowSettings small;
    small.width = 135;
    small.height = 240;
    small.headless = true;
    small.vsync = false;
    if (!Window::Open(small)) GTEST_SKIP() << "no offscreen GL ES window on this machine";
    auto picture = [this](bool everyFrame, const std::string& name) {
        Engine::Reset();
        SaveDataFacade::ResetForTests();
        PlayerInput::ResetForTests();
        HapticManager::ResetForTests();
        Destructable::ResetForTests();
        Random::InitState(1);
        Window::drawEveryFrame(everyFrame);
        Autoplay autoplay(Autoplay::EMode::GOOD);
        LoadGame();
        // 2.2 s: the run has started, the camera is still on its way, the speed lines are out.
        PlayUntil(autoplay, [] { return false; }, 2.2);
        const std::string path = (_dir / name).string();
        bool written = false;
        Screenshot::CaptureNextFrame(path, [&written](bool ok) { written = ok; });
        autoplay.Update();
        Frames(1);
        EXPECT_TRUE(written);
        return Files::ReadAllBytes(path).value_or(std::vector<std::uint8_t>{});
    };
    const std::vector<std::uint8_t> everyFrame = picture(true, "every.png");
    const std::vector<std::uint8_t> onlyItsOwn = picture(false, "only.png");
    Window::Close();
    ASSERT_GT(everyFrame.size(), 1000u);
    EXPECT_TRUE(everyFrame == onlyItsOwn) << "the pictures differ";
}

}  // namespace
