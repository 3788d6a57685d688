// The game-state machine on a small scene of the test's own: level choice at start, a whole run
// through the real physics, the saved level, power taps, the ramp launch and the repeated
// game-over entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/end_zone.h"
#include "game/game_test_support.h"
#include "game/global_defines.h"
#include "game/points_block.h"
#include "game/pooled_effect.h"
#include "platform/core/log.h"
#include "platform/render/particle_system.h"

namespace {

using namespace gametest;
using platform::LogCapture;
using platform::LogType;
using QuarroEngine::SaveData::SaveDataFacade;
using S = EGameState;

class GameFlow : public GameTest {
protected:
    // Which level roots are active, in order.
    static std::vector<bool> ActiveLevels(int count) {
        std::vector<bool> active;
        for (int i = 0; i < count; ++i) {
            platform::SceneObject* level = Find("Level " + std::to_string(i + 1));
            active.push_back(level && level->activeSelf());
        }
        return active;
    }
    // The sounds played, without the impacts of a tumbling landing.
    std::vector<std::string> SoundsWithoutImpacts() const {
        std::vector<std::string> out;
        for (const std::string& s : sound.played)
            if (s != GlobalDefines::AUDIOGROUP_SFX_IMPACT) out.push_back(s);
        return out;
    }
};

TEST_F(GameFlow, AFirstRunStartsOnLevelOneInTheFrontEndWithItsEndZoneLaidOut) {
    SceneOptions o;
    o.levels = 3;
    WriteGame(o);
    InstallServices();
    LogCapture log;
    LoadGame();

    GameController* gc = Controller();
    EXPECT_EQ(gc->_pLevel(), 1);
    EXPECT_EQ(gc->_pState(), S::FRONT_END);
    EXPECT_EQ(ActiveLevels(3), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(states, (std::vector<S>{S::FRONT_END}));
    EXPECT_EQ(screens.shown, (std::vector<GameScreen>{GameScreen::FrontEnd}));
    ASSERT_NE(gc->_pPlayer(), nullptr);
    EXPECT_EQ(gc->_pPlayer()->_pVehicleIndex(), 0);
    EXPECT_EQ(VehicleName(), "Box_0(Clone)");
    EXPECT_FLOAT_EQ(gc->_pBaseRampPower(), 100.0f);
    EXPECT_FLOAT_EQ(gc->_pTapMultiplier(), 2.0f);

    // The end zone sits on the track's last vertex; its blocks run 400, 500 on from there.
    const platform::Vector3 end = gc->_pTrackPath()->path().GetPoint(gc->_pTrackPath()->path().NumPoints() - 1);
    EndZone* zone = gc->_pEndZone();
    ASSERT_NE(zone, nullptr);
    EXPECT_NEAR((zone->transform().position() - end).magnitude(), 0.0f, 1e-3f);
    std::vector<PointsBlock*> blocks;
    zone->sceneObject().GetComponentsInChildren(blocks);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->_pPoints(), 10);
    EXPECT_EQ(blocks[1]->_pPoints(), 20);
    EXPECT_NEAR(blocks[0]->transform().position().z, end.z + 400, 1e-3f);
    EXPECT_NEAR(blocks[1]->transform().position().z, end.z + 500, 1e-3f);

    for (const auto& e : log.Entries()) EXPECT_NE(e.type, LogType::Error) << e.message;
}

// A whole run, with and without the sound and screen services: without them it must run
// through every state all the same, silently.
class GameFlowRun : public GameFlow, public ::testing::WithParamInterface<bool> {};

TEST_P(GameFlowRun, ARunRampsLaunchesLandsWinsAndSavesTheNextLevel) {
    const bool withServices = GetParam();
    WriteGame();
    if (withServices) InstallServices();
    LogCapture log;
    LoadGame();
    GameController* gc = Controller();

    // Taps in the front end and on the track are no power taps.
    Tap();
    gc->SwitchGameState(S::FOLLOW_PLAYER);
    Tap();
    Tap();
    EXPECT_EQ(gc->_pPowerTapCount(), 0);

    ASSERT_TRUE(RunUntilState(S::RAMP, 10)) << "the player never reached the end of the track";
    int powerTaps = 0;
    const platform::ListenerToken tapToken = GameController::_OnPowerTap.Add([&] { ++powerTaps; });
    const int vibrationsBefore = VibrationCount();
    for (int i = 0; i < 3; ++i) Tap();
    GameController::_OnPowerTap.Remove(tapToken);
    EXPECT_EQ(gc->_pPowerTapCount(), 3);
    EXPECT_EQ(powerTaps, 3);
    EXPECT_EQ(VibrationCount() - vibrationsBefore, 3) << "every power tap vibrates";
    ASSERT_TRUE(RunUntilState(S::LAUNCH, 10)) << "the player never left the ramp";
    ASSERT_TRUE(RunUntilState(S::GAME_WIN, 20)) << "the vehicle never came to rest";
    EXPECT_EQ(states, (std::vector<S>{S::FRONT_END, S::FOLLOW_PLAYER, S::RAMP, S::LAUNCH, S::GAME_WIN}));
    EXPECT_EQ(ThePlayer()->_pState(), Player::EState::NULL_);
    EXPECT_LE(ThePlayer()->_pBody()->speed(), Player::MIN_VELOCITY_GAME_WIN);
    // It flew: well past the ramp's top.
    EXPECT_GT(ThePlayer()->transform().position().z, options().trackLength + kRampLength);
    platform::SceneObject* confetti = Find("Confetti(Clone)");
    ASSERT_NE(confetti, nullptr) << "no confetti on the win";
    EXPECT_TRUE(confetti->activeInHierarchy()) << "the pooled confetti was not handed out";
    // Where the player was at the win; it may have slid on a little since.
    EXPECT_NEAR((confetti->transform().position() - ThePlayer()->transform().position()).magnitude(), 0.0f, 0.5f);
    // Its burst went out there, not where the pool keeps it.
    auto* burst = confetti->GetComponentInChildren<platform::ParticleSystem>();
    ASSERT_NE(burst, nullptr);
    EXPECT_GT(burst->particleCount(), 0);
    EXPECT_NEAR((burst->bounds().center - confetti->transform().position()).magnitude(), 0.0f, 1.0f);

    // The next level index is in the store at once and on disk after a save.
    EXPECT_EQ(platform::PreferenceStore::Instance().GetInt(GameController::LEVEL_SAVE_KEY, -1), 1);
    SaveDataFacade::Save();
    EXPECT_EQ(platform::PreferenceStore(_prefsPath).GetInt(GameController::LEVEL_SAVE_KEY, -1), 1);

    Frames(121);  // the win screen follows after 2 s
    EXPECT_FALSE(confetti->activeInHierarchy()) << "the played-out confetti went back to its pool";
    EXPECT_EQ(confetti->GetComponent<PooledEffect>()->_pPool()->_pFreeCount(), 1);
    if (withServices) {
        EXPECT_EQ(SoundsWithoutImpacts(), (std::vector<std::string>{"POWER_UP", "LAUNCH", "CROWD_CHEER"}));
        EXPECT_GE(sound.Count("IMPACT"), 1) << "the landing makes no impact sound";
        EXPECT_EQ(screens.shown, (std::vector<GameScreen>{GameScreen::FrontEnd, GameScreen::Game, GameScreen::PowerUp,
                                                          GameScreen::GameWin}));
        EXPECT_EQ(screens.noScreenCount, 1);
        GameController::ReloadGameScene();
        EXPECT_EQ(screens.reloads, (std::vector<std::string>{"Game"}));
    } else {
        // No screen facade: the scene itself is reloaded and starts on the saved level.
        GameController::ReloadGameScene();
        Frames(1);
        ASSERT_NE(Controller(), nullptr);
        EXPECT_EQ(Controller()->_pLevel(), 2);
        EXPECT_EQ(ActiveLevels(2), (std::vector<bool>{false, true}));
        EXPECT_EQ(Controller()->_pPowerTapCount(), 0);
        EXPECT_EQ(states.back(), S::FRONT_END);
    }
    for (const auto& e : log.Entries()) EXPECT_NE(e.type, LogType::Error) << e.message;
}

INSTANTIATE_TEST_SUITE_P(Services, GameFlowRun, ::testing::Values(true, false),
                         [](const auto& instance) { return instance.param ? "WithServices" : "WithoutServices"; });

// Winning saves the next index; after the last level play goes back to the first.
TEST_F(GameFlow, WinningSavesTheNextLevelAndTheLastWrapsToTheFirst) {
    struct Case {
        int levels, saved, expected;
    };
    for (const Case c : {Case{2, 0, 1}, Case{2, 1, 0}, Case{3, 2, 0}, Case{0, 0, 0}}) {
        SCOPED_TRACE("levels " + std::to_string(c.levels) + ", saved " + std::to_string(c.saved));
        platform::Engine::Reset();
        SceneOptions o;
        o.levels = c.levels;
        WriteGame(o);
        SaveDataFacade::SetInt(GameController::LEVEL_SAVE_KEY, c.saved);
        LoadGame();
        EXPECT_EQ(Controller()->_pLevel(), c.saved + 1);
        Controller()->SwitchGameState(S::GAME_WIN);
        EXPECT_EQ(platform::PreferenceStore::Instance().GetInt(GameController::LEVEL_SAVE_KEY, -1), c.expected);
        EXPECT_EQ(Controller()->_pLevel(), c.expected + 1);
    }
}

// The controller writes its level whenever the save data is about to be saved; after a
// reload only the new one may (the old one is gone).
TEST_F(GameFlow, BeforeEverySaveTheLiveControllerWritesItsLevel) {
    WriteGame();
    LoadGame();
    Controller()->SwitchGameState(S::GAME_WIN);
    GameController::ReloadGameScene();
    Frames(1);
    ASSERT_EQ(Controller()->_pLevel(), 2);
    SaveDataFacade::SetInt(GameController::LEVEL_SAVE_KEY, 0);
    SaveDataFacade::Save();
    EXPECT_EQ(platform::PreferenceStore(_prefsPath).GetInt(GameController::LEVEL_SAVE_KEY, -1), 1);
    // With no controller left nobody writes it (a listener left behind would run on a dead
    // controller: the sanitizer build reports that).
    platform::Engine::Reset();
    SaveDataFacade::SetInt(GameController::LEVEL_SAVE_KEY, 7);
    SaveDataFacade::Save();
    EXPECT_EQ(platform::PreferenceStore(_prefsPath).GetInt(GameController::LEVEL_SAVE_KEY, -1), 7);
}

TEST_F(GameFlow, TheLevelComesFromTheTestLevelSwitchOrTheSaveAndAMissingOneIsReported) {
    struct Case {
        const char* what;
        bool useTestLevel;
        int testLevel;  // -1: an object that is not one of the levels
        int saved;
        int expectedLevel;  // one-based: the level index + 1
        int activeLevel;    // one-based; 0 when none is active
    };
    const Case cases[] = {
        {"test level 2 over saved 0", true, 1, 0, 2, 2},
        {"test level outside the levels", true, -1, 1, 0, 0},
        {"switch off: the saved level", false, 0, 1, 2, 2},
        // Wrapped as a win's advance would wrap it, and saved so.
        {"saved level past the last", false, 0, 5, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Engine::Reset();
        SceneOptions o;
        o.useTestLevel = c.useTestLevel;
        o.testLevel = c.testLevel;
        WriteGame(o);
        SaveDataFacade::SetInt(GameController::LEVEL_SAVE_KEY, c.saved);
        LogCapture log;
        LoadGame();
        EXPECT_EQ(Controller()->_pLevel(), c.expectedLevel);
        EXPECT_EQ(ActiveLevels(2), (std::vector<bool>{c.activeLevel == 1, c.activeLevel == 2}));
        const bool missing = c.activeLevel == 0;
        EXPECT_EQ(log.Contains(LogType::Error, "[GameController]  Level is null!!"), missing);
        EXPECT_EQ(log.Contains(LogType::Error, "[GameController]  Track Route is null!!"), missing);
        EXPECT_EQ(Controller()->_pLevelComponent() == nullptr, missing);
        // Whatever the level, the game still enters its front end.
        EXPECT_EQ(Controller()->_pState(), S::FRONT_END);
        // A save writes the level played; an index that names no level never overwrites
        // the player's progress.
        SaveDataFacade::Save();
        EXPECT_EQ(platform::PreferenceStore(_prefsPath).GetInt(GameController::LEVEL_SAVE_KEY, -1),
                  missing ? c.saved : c.expectedLevel - 1);
    }
}

// On the ramp the body runs at forward × step × base power × tap factor × (taps + 1) ×
// (vehicle index + 1); with no taps it still moves (and so still launches).
TEST_F(GameFlow, RampSpeedGrowsWithTheTapsAndTheVehicleIndex) {
    struct Case {
        int taps, points, vehicleIndex;
    };
    for (const Case c : {Case{0, 0, 0}, Case{0, 10, 1}, Case{3, 0, 0}, Case{3, 25, 2}}) {
        SCOPED_TRACE("taps " + std::to_string(c.taps) + ", points " + std::to_string(c.points));
        platform::Engine::Reset();
        WriteGame();
        LoadGame();
        Player* player = ThePlayer();
        for (int i = 0; i < c.points; ++i) player->AddEvolvePoint();
        ASSERT_EQ(player->_pVehicleIndex(), c.vehicleIndex);
        Frames(1);
        // Off the track the swap is not animated, and the old model goes at once.
        std::vector<Vehicle*> vehicles;
        platform::FindObjectsOfType(vehicles);
        ASSERT_EQ(vehicles.size(), 1u);
        EXPECT_EQ(vehicles[0]->sceneObject().name(), "Box_" + std::to_string(c.vehicleIndex) + "(Clone)");
        // Straight onto the "ramp": the flat road at the start of the track is a surface too.
        Controller()->SwitchGameState(S::RAMP);
        for (int i = 0; i < c.taps; ++i) Tap();
        Frames(6);
        ASSERT_EQ(Controller()->_pState(), S::RAMP);
        const float expected =
            kFixedStep * 100.0f * 2.0f * static_cast<float>(c.taps + 1) * static_cast<float>(c.vehicleIndex + 1);
        const platform::Vector3 v = player->_pBody()->velocity();
        EXPECT_NEAR(v.z, expected, expected * 0.05f);
        EXPECT_NEAR(v.x, 0.0f, 0.05f);
    }
}

TEST_F(GameFlow, EnteringGameOverTwiceRunsItsEntryTwice) {
    WriteGame();
    InstallServices();
    LoadGame();
    GameController* gc = Controller();
    gc->SwitchGameState(S::FOLLOW_PLAYER);
    Frames(10);
    const int vibrationsBefore = VibrationCount();
    gc->SwitchGameState(S::GAME_OVER);
    gc->SwitchGameState(S::GAME_OVER);
    EXPECT_EQ(VibrationCount() - vibrationsBefore, 2);
    EXPECT_EQ(sound.Count("EXPLODE"), 2);
    EXPECT_EQ(screens.Count(GameScreen::GameOver), 2);
    EXPECT_EQ(std::count(states.begin(), states.end(), S::GAME_OVER), 2);
    EXPECT_EQ(ThePlayer()->_pState(), Player::EState::DEAD);
    Frames(1);
    EXPECT_EQ(ThePlayer()->_pVehicle(), nullptr) << "the dead player's vehicle is still there";
    // Taps after the game is over count for nothing.
    Tap();
    EXPECT_EQ(gc->_pPowerTapCount(), 0);
}

TEST_F(GameFlow, ALevelWithoutItsTrackIsReportedAndTheGameStillStarts) {
    SceneOptions o;
    o.withTrackReference = false;
    WriteGame(o);
    LogCapture log;
    LoadGame();
    EXPECT_TRUE(log.Contains(LogType::Error, "[Level]  Track Route reference is missing!"));
    EXPECT_TRUE(log.Contains(LogType::Error, "[GameController]  Track Route is null!!"));
    EXPECT_FALSE(log.Contains(LogType::Error, "Level is null!!"));
    EXPECT_EQ(Controller()->_pState(), S::FRONT_END);
    // With no track the player stays put through the game states.
    Controller()->SwitchGameState(S::FOLLOW_PLAYER);
    Frames(30);
    EXPECT_FLOAT_EQ(ThePlayer()->_pDistanceTravelled(), 0.0f);
    EXPECT_EQ(Controller()->_pState(), S::FOLLOW_PLAYER);
}

TEST_F(GameFlow, WithoutGameDataThereAreNoVehiclesAndNoRampPower) {
    SceneOptions o;
    o.withGameData = false;
    WriteGame(o);
    LoadGame();
    GameController* gc = Controller();
    EXPECT_EQ(gc->GetVehicle(0), nullptr);
    EXPECT_FLOAT_EQ(gc->_pBaseRampPower(), 0.0f);
    EXPECT_FLOAT_EQ(gc->_pTapMultiplier(), 0.0f);
    EXPECT_EQ(ThePlayer()->_pVehicle(), nullptr);
    ThePlayer()->AddEvolvePoint();
    Frames(2);
    EXPECT_EQ(ThePlayer()->_pVehicle(), nullptr);
    EXPECT_EQ(ThePlayer()->_pNumOfPointsForEvolve(), 0);
}

TEST_F(GameFlow, TheVehicleTemplateComesFromTheLevelsEvolutionGroup) {
    WriteGame();
    LoadGame();
    GameController* gc = Controller();
    ASSERT_NE(gc->GetVehicle(0), nullptr);
    EXPECT_EQ(gc->GetVehicle(0)->name(), "Box_0");
    EXPECT_EQ(gc->GetVehicle(2)->name(), "Box_2");
    // Out-of-range indices are clamped to the group's slots.
    EXPECT_EQ(gc->GetVehicle(-3)->name(), "Box_0");
    EXPECT_EQ(gc->GetVehicle(7)->name(), "Box_2");
    // The UTE group has no slots at all; an absent type has no group.
    GameData* data = gc->_pGameData();
    EXPECT_EQ(data->GetVehicle(GameData::EEvolutionType::UTE, 0), nullptr);
    EXPECT_EQ(data->GetVehicle(GameData::EEvolutionType::PLANE, 0), nullptr);
}

}  // namespace
