// The game's screens and gem wallet as a player meets them: the shipped Main and Game scenes
// headless, fingers on the real buttons, 1/60 s frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/savedata/save_data_facade.h"
#include "framework/screens/screen_facade.h"
#include "framework/startup/facades.h"
#include "framework/time/internet_time.h"
#include "game/game_controller.h"
#include "game/game_data.h"
#include "game/game_test_support.h"
#include "game/gem_controller.h"
#include "game/haptic_manager.h"
#include "game/pickup_feedback.h"
#include "game/player.h"
#include "game/player_input.h"
#include "game/screens/game_screens.h"
#include "game/screens/screen_loading.h"
#include "game/ui_behaviours.h"
#include "platform/app/app_events.h"
#include "platform/core/log.h"
#include "platform/input/input_simulator.h"
#include "platform/physics/physics.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/services/preference_store.h"
#include "platform/time/time.h"
#include "platform/ui/graphic.h"
#include "support/engine_fixture.h"

using namespace platform;
using QuarroEngine::SaveData::SaveDataFacade;

namespace {

// Fixture for the whole-game tests. A test loads the shipped scenes with StartFromMain, goes
// through StartRun into the run, and then forces an outcome with Win or SwitchGameState instead of
// playing the level. The helpers are static, so lambdas can call them without capturing the
// fixture.
class GameScreens : public gametest::ShippedGameTest {
protected:
    void SetUp() override {
        ShippedGameTest::SetUp();
        PlayerInput::ResetForTests();
        HapticManager::ResetForTests();
    }
    // The base tears down first and the input reset comes last, so nothing done during that
    // teardown can leave input state for the next test.
    void TearDown() override {
        ShippedGameTest::TearDown();
        PlayerInput::ResetForTests();
    }

    // Closes the app as the runner does at exit, then starts a new session on the same
    // preference file: only what reached the disk is there.
    void Restart() {
        // The quit goes out before Engine::Reset, while the running session can still react to it.
        // After the reset there would be nothing left to save.
        AppEvents::DeliverQuitNow();
        Engine::Reset();
        SaveDataFacade::ResetForTests();
        PreferenceStore::SetInstancePath("");
        PreferenceStore::SetInstancePath(PrefsPath());
        // A fatal assertion only returns from the function it stands in. That is why helpers that
        // assert are called through ASSERT_NO_FATAL_FAILURE, which stops the test as well.
        ASSERT_NO_FATAL_FAILURE(gametest::StartFromMain());
    }

    // Looked up again on each call because a scene reload replaces the controller. The reload
    // tests keep the old pointer just to compare it with the new one.
    static GameController* Controller() { return GameController::_pInstance(); }
    template <class Pred>
    static bool RunUntil(Pred done, double seconds) {
        // The condition is checked before each frame, so one that already holds costs no time. The
        // limit is counted in frames: 1.5 seconds gives 90.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            Frames(1);
        }
        // One more check, for a condition that came true in the very last frame.
        return done();
    }
    // Until the screen is in and still, so that its buttons are where they will stay.
    static bool RunUntilShown(ScreenBase<>* screen, double seconds = 2) {
        // The pointer is captured by value. A null screen therefore runs out the time and returns
        // false, and an instance created later is not noticed.
        return RunUntil([screen] { return screen && screen->_pIsShowing() && !screen->_pIsTweening(); }, seconds);
    }
    // A missing screen, hud or label gives a readable text, so the comparison fails with a message
    // instead of a null access.
    static std::string GemLabel(ScreenBase<>* screen) {
        auto* hud = screen ? screen->sceneObject().GetComponentInChildren<GemsHud>(true) : nullptr;
        return hud && hud->_gemAmountText ? hud->_gemAmountText->text() : std::string("(no gem label)");
    }
    // From the front end into the run by its start button.
    static void StartRun() {
        ASSERT_TRUE(RunUntilShown(ScreenFrontEnd::_pInstance()));
        gametest::TapButton(ScreenFrontEnd::_pInstance());
        ASSERT_EQ(Controller()->_pState(), EGameState::FOLLOW_PLAYER);
    }
    // A win scored `points`, as the end zone's last block would have it.
    static void Win(int points) {
        // The points go in before the state changes, so they are already there for whatever reacts
        // to GAME_WIN.
        Controller()->_pPoints(points);
        Controller()->SwitchGameState(EGameState::GAME_WIN);
    }
};

TEST_F(GameScreens, AFirstLaunchShowsNoGemsAndAClaimedWinOfTwentySurvivesARestart) {
    ASSERT_NO_FATAL_FAILURE(gametest::StartFromMain());
    ScreenFrontEnd* frontEnd = ScreenFrontEnd::_pInstance();
    ASSERT_TRUE(RunUntilShown(frontEnd));
    EXPECT_EQ(GemLabel(frontEnd), "0");
    EXPECT_EQ(frontEnd->_levelText->text(), "Level 1");
    EXPECT_EQ(frontEnd->_levelTextBg->text(), "Level 1");

    ASSERT_NO_FATAL_FAILURE(StartRun());
    Win(20);
    ScreenGameWin* win = ScreenGameWin::_pInstance();
    ASSERT_TRUE(RunUntilShown(win, 3));
    EXPECT_EQ(win->_pointsText->text(), "+20");
    // The win screen offers +20 while the wallet still reads 0: the claim pays, not the win.
    EXPECT_EQ(GemLabel(win), "0");
    gametest::TapButton(win);
    // The 1.5 second limit is shorter than the 3 seconds from claim to reload, so the win screen's
    // own label can still be read afterwards.
    ASSERT_TRUE(RunUntil([] { return GemController::_pGems() == 20; }, 1.5));
    EXPECT_EQ(GemLabel(win), "20");
    // Paid and on disk before the app closes: a process killed now keeps the claim.
    EXPECT_EQ(PreferenceStore::Instance().GetInt(GemController::SAVE_KEY, -1), 20);

    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(GemController::_pGems(), 20);
    ASSERT_TRUE(RunUntilShown(ScreenFrontEnd::_pInstance()));
    EXPECT_EQ(GemLabel(ScreenFrontEnd::_pInstance()), "20");
    // The level reached is kept across the restart along with the gems.
    EXPECT_EQ(ScreenFrontEnd::_pInstance()->_levelText->text(), "Level 2");
}

TEST_F(GameScreens, ClaimPressedTwiceRunsOneRoutineAndReloadsThreeSecondsAfterTheFirstPress) {
    ASSERT_NO_FATAL_FAILURE(gametest::StartFromMain());
    ASSERT_NO_FATAL_FAILURE(StartRun());
    Win(30);
    ScreenGameWin* win = ScreenGameWin::_pInstance();
    ASSERT_TRUE(RunUntilShown(win, 3));
    const GameController* before = Controller();
    // Taken before the tap, so any time the tap itself uses counts towards the 3 seconds.
    const double pressed = Time::time();
    gametest::TapButton(win);
    // Makes sure the first tap registered; otherwise the next one would be the first press and the
    // test would prove nothing.
    ASSERT_TRUE(win->_pIsClaimPressed());
    gametest::TapButton(win);
    ASSERT_NE(win->_gemIconPool, nullptr);
    // One routine: its 50 icons fly, not 100 (the pool holds 50 and would hand out the oldest).
    EXPECT_EQ(win->_gemIconPool->_pActiveCount(), ScreenGameWin::GEM_REWARD);

    // The routine ends the win screen's flow and asks for the reload at once: the win screen
    // goes out, the loading screen comes in behind it, and the scene follows once that is in.
    ASSERT_TRUE(RunUntil([win] { return win->_pCurrentTweenType() == ScreenTweenType::TweenOut; }, 4));
    // The tolerance is two and a half frames, about 0.04 s. The wait above allows 4 seconds, so a
    // slightly late reload fails here with its measured time.
    EXPECT_NEAR(Time::time() - pressed, 3.0, 2.5 / 60.0) << "the reload starts 3 s after the first press";
    ASSERT_TRUE(RunUntil([] { return ScreenLoading::_pInstance()->_pIsVisible(); }, 0.5));
    EXPECT_EQ(GemController::_pGems(), 30) << "paid once";
    // There may be no controller between the two scenes, hence the null check before the
    // comparison.
    ASSERT_TRUE(RunUntil([before] { return Controller() && Controller() != before; }, 1));
    ASSERT_TRUE(RunUntilShown(ScreenFrontEnd::_pInstance()));
    EXPECT_FALSE(ScreenLoading::_pInstance()->_pIsShowing());
    EXPECT_EQ(ScreenFrontEnd::_pInstance()->_levelText->text(), "Level 2");
}

TEST_F(GameScreens, GameOverReplaysTheLevelBehindTheLoadingScreen) {
    ASSERT_NO_FATAL_FAILURE(gametest::StartFromMain());
    ASSERT_NO_FATAL_FAILURE(StartRun());
    Controller()->SwitchGameState(EGameState::GAME_OVER);
    ScreenGameOver* over = ScreenGameOver::_pInstance();
    ASSERT_TRUE(RunUntilShown(over));
    EXPECT_FALSE(ScreenGame::_pInstance()->_pIsShowing());
    const GameController* before = Controller();
    gametest::TapButton(over);
    EXPECT_EQ(over->_pCurrentTweenType(), ScreenTweenType::TweenOut) << "replay pressed: the screen goes";
    ASSERT_TRUE(RunUntil([] { return ScreenLoading::_pInstance()->_pIsVisible(); }, 0.5));
    ASSERT_TRUE(RunUntil([before] { return Controller() && Controller() != before; }, 1));
    // A lost run leaves level and wallet as they were, where a win moves on to level 2.
    EXPECT_EQ(Controller()->_pLevel(), 1);
    EXPECT_EQ(GemController::_pGems(), 0);
}

// A tap count and the arrow height it must end at. The arrow travels from -215 to 215, and ten
// taps fill the gauge. Five taps go half of the 430 units, to 0. Twenty would reach 645 if the
// fill were not capped, so the arrow stays at 215.
struct GaugeCase {
    int taps;
    float settledY;
};

class GaugeArrow : public GameScreens, public ::testing::WithParamInterface<GaugeCase> {};

TEST_P(GaugeArrow, SettlesWhereTheTapsOfTenFillIt) {
    const GaugeCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(gametest::StartFromMain());
    std::string error;
    // Set after the scene has loaded, because the data is reached through the live controller, and
    // before the ramp starts. Fixing it at ten keeps the expected heights independent of the
    // shipped tuning.
    ASSERT_TRUE(SetField(*Controller()->_pGameData(), "_numTapsForGaugeMax", Json(10), error)) << error;
    ASSERT_NO_FATAL_FAILURE(StartRun());
    Frames(30);
    Controller()->SwitchGameState(EGameState::RAMP);
    ScreenPowerUp* gauge = ScreenPowerUp::_pInstance();
    ASSERT_TRUE(RunUntilShown(gauge));
    EXPECT_FLOAT_EQ(gauge->_arrow->anchoredPosition().y, -ScreenPowerUp::ARROW_Y_POS);
    for (int i = 0; i < c.taps; ++i) {
        InputSimulator::Click({270, 400});
        // Frames between clicks let each one be taken in as a separate tap.
        Frames(2);
    }
    // The tap count itself is not capped: twenty taps count as twenty, and only the arrow stops at
    // the top.
    ASSERT_EQ(Controller()->_pPowerTapCount(), c.taps);
    // 430 units at 500 a second: settled well within a second.
    Frames(60);
    // The gauge must still be in use when the arrow is read, or its height could belong to a later
    // state.
    ASSERT_EQ(Controller()->_pState(), EGameState::RAMP);
    EXPECT_FLOAT_EQ(gauge->_arrow->anchoredPosition().y, c.settledY);
}

INSTANTIATE_TEST_SUITE_P(GameScreens, GaugeArrow, ::testing::Values(GaugeCase{5, 0}, GaugeCase{20, 215}),
                         [](const ::testing::TestParamInfo<GaugeCase>& i) {
                             return std::to_string(i.param.taps) + "Taps";
                         });

TEST_F(GameScreens, TheRunHudFollowsTheEvolutionAndShowsMaxAtTheLastVehicle) {
    ASSERT_NO_FATAL_FAILURE(gametest::StartFromMain());
    ASSERT_NO_FATAL_FAILURE(StartRun());
    ScreenGame* hud = ScreenGame::_pInstance();
    ASSERT_TRUE(RunUntilShown(hud));
    EXPECT_EQ(hud->_levelText->text(), "Level 1");
    EXPECT_EQ(hud->_currentEvolveLevelText->text(), "1");
    EXPECT_EQ(hud->_nextEvolveLevelText->text(), "2");
    EXPECT_TRUE(hud->_progressBarHolder->activeSelf());
    EXPECT_FALSE(hud->_max->activeSelf());

    Player* player = Controller()->_pPlayer();
    // Compared as a difference, since labels from the run so far may still be floating.
    const int feedbackBefore = hud->_pickupFeedbackPool->_pActiveCount();
    player->AddEvolvePoint();
    // Read without running a frame: the bar has to follow within the AddEvolvePoint call.
    EXPECT_FLOAT_EQ(hud->_progressFill->fillAmount(), player->_pNormalisedEvolutionProgress());
    EXPECT_EQ(hud->_pickupFeedbackPool->_pActiveCount(), feedbackBefore + 1) << "a \"+1\" floats up";

    // The bound of 200 points ends the loop if the player never reaches the last vehicle; the
    // assertion after it then fails.
    for (int i = 0; i < 200 && !player->_pIsMaxEvolved(); ++i) {
        player->AddEvolvePoint();
        Frames(1);
    }
    ASSERT_TRUE(player->_pIsMaxEvolved());
    ASSERT_TRUE(RunUntil([hud] { return hud->_max->activeSelf(); }, 2));
    EXPECT_FALSE(hud->_progressBarHolder->activeSelf());
    EXPECT_EQ(hud->_currentEvolveLevelText->text(), "3");
    // The labels go from 1 and 2 to 2 and 3, then to 3 and 3, as there is no fourth vehicle to
    // name.
    EXPECT_EQ(hud->_nextEvolveLevelText->text(), "3") << "the next label keeps its last number";
}

TEST_F(GameScreens, AFeedbackRequestWhileTheGameScreenIsHiddenDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(gametest::StartFromMain());
    ScreenGame* hud = ScreenGame::_pInstance();
    ASSERT_NE(hud, nullptr);
    ASSERT_FALSE(hud->_pIsShowing());
    // A label pool is only set up at the screen's first show; an unshown screen hands none out.
    hud->ShowPickupFeedback(Vector3(0, 0, 10), +1);
    EXPECT_EQ(hud->_pickupFeedbackPool->_pActiveCount(), 0);

    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_TRUE(RunUntilShown(hud));
    hud->ShowPickupFeedback(Vector3(0, 0, 10), -1);
    EXPECT_EQ(hud->_pickupFeedbackPool->_pActiveCount(), 1);
    Controller()->SwitchGameState(EGameState::GAME_OVER);
    // One frame is enough for the labels to go back, before the wait below for the screen itself
    // to finish leaving.
    Frames(1);
    EXPECT_EQ(hud->_pickupFeedbackPool->_pActiveCount(), 0) << "leaving takes every label back";
    ASSERT_TRUE(RunUntil([hud] { return !hud->_pIsShowing(); }, 1));
    // The same request as at the start, but now the pool has been set up by a show, so here it is
    // the hidden screen that must refuse.
    hud->ShowPickupFeedback(Vector3(0, 0, 10), +1);
    EXPECT_EQ(hud->_pickupFeedbackPool->_pActiveCount(), 0);
}

// ---- the flying icon on its own -------------------------------------------------------

struct FlightCase {
    const char* name;
    // The delay is in seconds and the speed in flights per second, so a flight lasts 1 / speed. A
    // bulge of 0 flies straight, and its sign picks the side of the arc.
    float delay, speed, bulge;
};

// Runs on the bare engine fixture, since the mover needs no shipped scene.
class FlyingIcon : public testsupport::EngineTest, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(FlyingIcon, ArrivesAfterItsDelayPlusOneOverSpeedBulgingOnlyWhenAsked) {
    const FlightCase c = GetParam();
    // On a canvas, as the win screen's icons are.
    SceneObject* canvas = SceneObject::CreateWith<RectTransform>("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* icon = SceneObject::CreateWith<RectTransform>("Icon");
    icon->transform().SetParent(&canvas->transform(), false);
    auto* mover = icon->AddComponent<UIFromToMover>();
    int completions = 0;
    const Vector3 from(-1, -1, 0), to(1, 1, 0);
    mover->Setup(from, to, c.delay, c.speed, c.bulge, [&completions] { ++completions; });

    // 1/64 s frames add up exactly.
    const double dt = 1.0 / 64.0;
    // Delay and flight are rounded up to whole frames separately. Straight takes 8 + 64 = 72
    // frames and Arc 4 + 32 = 36. For ArcTheOtherWay, 12.8 and 42.7 become 13 + 43 = 56.
    const int delayFrames = static_cast<int>(std::ceil(c.delay / dt));
    const int flightFrames = static_cast<int>(std::ceil(1.0 / (c.speed * dt)));
    float widest = 0;
    // Stops one frame short of arrival, so the single frame after the loop must be the one that
    // completes the flight.
    for (int i = 0; i < delayFrames + flightFrames - 1; ++i) {
        Frames(1, dt);
        const Vector3 p = icon->transform().position();
        // Off the straight line from (-1,-1) to (1,1) by how much, across it.
        widest = std::max(widest, std::fabs(p.x - p.y));
        // The frame that uses up the delay must not move the icon either. With a 0.2 s delay the
        // 13th frame ends at about 0.203 s, and the excess is not spent on the flight.
        if (i < delayFrames) {
            EXPECT_LT(Vector3::Distance(p, from), 1e-5f) << "moved during its delay, frame " << i;
        }
    }
    EXPECT_EQ(completions, 0) << "arrived early";
    EXPECT_TRUE(icon->activeSelf());
    Frames(1, dt);
    EXPECT_EQ(completions, 1);
    // On arrival the icon switches itself off, besides calling back once and standing exactly on
    // the target.
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_LT(Vector3::Distance(icon->transform().position(), to), 1e-5f);
    if (c.bulge == 0) {
        EXPECT_LT(widest, 1e-5f) << "a straight flight";
    } else {
        // Taking the absolute value gives bulges of 0.2 and -0.2 the same bar: the path must stray
        // by more than 0.1.
        EXPECT_GT(widest, 0.5f * std::fabs(c.bulge)) << "an arc";
    }
}

INSTANTIATE_TEST_SUITE_P(GameScreens, FlyingIcon,
                         ::testing::Values(FlightCase{"Straight", 0.125f, 1.0f, 0},
                                           FlightCase{"Arc", 0.0625f, 2.0f, 0.2f},
                                           FlightCase{"ArcTheOtherWay", 0.2f, 1.5f, -0.2f}),
                         [](const ::testing::TestParamInfo<FlightCase>& i) { return std::string(i.param.name); });

}  // namespace
