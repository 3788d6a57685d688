// Screen tweens and transitions on screens loaded from scene files and templates:
// blocking and non-blocking out-tweens, forced exits, layers shared by consecutive
// screens, unscaled time, animator tweens ended by animation events and state
// behaviours, the start-up screen loader and first-screen job, overlay requests, the safe
// area, canvas points and the two helpers.
#include <gtest/gtest.h>

#include "framework/screens/screen_animator.h"
#include "framework/screens/screen_flow_init.h"
#include "framework/screens/screen_loader.h"
#include "framework/screens/screen_overlay_requests.h"
#include "framework/startup/initialisation_facade.h"
#include "platform/app/screen.h"
#include "platform/ui/rect_transform.h"
#include "screens_test_support.h"

using namespace platform;
using namespace screentest;

namespace {

class ScreenTransitionTest : public ScreensTest {
protected:
    // The virtual safe area is static and would carry over into later tests. An empty Rect
    // restores the full screen.
    void TearDown() override {
        Screen::SetVirtualSafeArea(Rect());
        ScreensTest::TearDown();
    }

    // A screen animator controller: SHOW moves Off → In (whose clip ends the tween in
    // with an animation event) → Shown; clearing it plays Out, whose state behaviour ends
    // the tween out when the state is left.
    void WriteScreenController() {
        // The event sits at 0.25 s, the clip's full length, so the in-tween ends just as the clip
        // does.
        WriteAsset("anim/In.json", R"({"type": "AnimationClip", "length": 0.25, "wrapMode": "Once", "curves": [],
            "events": [{"time": 0.25, "function": "ANIM_EVENT_EndTweenIn"}]})");
        WriteAsset("anim/Out.json", R"({"type": "AnimationClip", "length": 0.5, "wrapMode": "Once", "curves": []})");
        WriteAsset("anim/Still.json", R"({"type": "AnimationClip", "length": 1, "curves": []})");
        // An exit time of 1 means the clip has to play to its end, so In is left after 0.25 s and
        // Out after 0.5 s. The behaviour sits on Out alone, which is why the way in needs the clip
        // event.
        WriteAsset("anim/Screen.json", R"({"type": "AnimatorControllerAsset",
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
    }
    // The text begins with a comma because it is appended to a screen's component list.
    // WriteScreenController has to run before such a scene is loaded, since the animator refers to
    // the controller by its asset path.
    static std::string Animated(bool blocking = true) {
        return std::string(R"(, {"type": "Animator", "_controller": {"asset": "anim/Screen.json"},
                           "_updateMode": "UnscaledTime"}, {"type": "ScreenAnimator", "_isAutoTweenOutBlocking": )") +
               (blocking ? "true" : "false") + "}";
    }
};

TEST_F(ScreenTransitionTest, BlockingOutTweenReleasesTheNextScreenBeforeTheOldOneGoes) {
    ScreenFacade* facade = LoadFacade(
        ScreenJson("A", "ScreenAlpha", "", Tweener(0, 0.3f, true) + Tweener(0, 1.0f, false)) + "," + ScreenJson("B"));
    // A has two out-tweens that start together: 0.3 s blocking and 1 s non-blocking. The first
    // decides when B may appear, the second when A is switched off.
    ScreenBase<>* a = Find("A");
    ScreenBase<>* b = Find("B");
    facade->ShowScreen("A");
    Frames(1, kDt);
    ASSERT_EQ(facade->_pCurrentScreen(), a);

    // Removes the events of A's own appearance, so the list checked at the end holds the
    // transition alone.
    g_events.clear();

    facade->ShowScreen("B");
    // The step is 1/64 s, so 19 frames stop just short of the 0.3 s blocking tween and the 20th
    // passes it. A different step would move this boundary.
    Frames(19, kDt);  // 0.297 s
    EXPECT_FALSE(b->_pIsShowing()) << "held back by the blocking tween";
    Frames(1, kDt);  // 0.3125 s
    EXPECT_TRUE(b->_pIsShowing());
    EXPECT_EQ(facade->_pCurrentScreen(), b);
    EXPECT_TRUE(a->sceneObject().activeSelf()) << "still finishing its non-blocking tween";
    // This brings the total to 63 frames, one short of the non-blocking tween's 1 s. Multiples of
    // 1/64 are exact in binary, so the 64th frame lands on 1 s without rounding.
    Frames(43, kDt);  // 0.984 s
    EXPECT_TRUE(a->sceneObject().activeSelf());
    Frames(1, kDt);  // 1 s
    EXPECT_FALSE(a->sceneObject().activeSelf());
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.exit", "B.show", "B.shown", "A.gone"}));
}

TEST_F(ScreenTransitionTest, ExitReportsTheLongestOutTweenAndAForcedExitSkipsThem) {
    LoadFacade(ScreenJson("A", "ScreenAlpha", "", Tweener(0, 0.3f, true) + Tweener(0, 1.0f, false)));
    struct Case {
        bool force;
        float reported;
        bool activeAfterCall;
    };
    // A normal exit reports 1 s, the longest tween, and not the 0.3 s after which the next screen
    // is released. A forced exit reports -1 and switches the screen off within the call.
    for (const Case& c : {Case{false, 1.0f, true}, Case{true, -1.0f, false}}) {
        SCOPED_TRACE(c.force ? "forced" : "with tweens");
        ScreenBase<>* a = Find("A");
        // Both cases use the same screen, so the first must have left it inactive and idle before
        // the second shows it again.
        a->ShowScreen(Facades<ScreenFacade>::Instance()->_pMainScreenFlow(), false);
        EXPECT_FLOAT_EQ(a->ExitScreen(false, c.force), c.reported);
        EXPECT_EQ(a->sceneObject().activeSelf(), c.activeAfterCall);
        // 70 frames are about 1.09 s, past the longest out-tween.
        Frames(70, kDt);
        EXPECT_FALSE(a->sceneObject().activeSelf());
        EXPECT_EQ(a->_pCurrentTweenType(), ScreenTweenType::Idle);
    }
}

TEST_F(ScreenTransitionTest, SharedLayerStaysThroughATransitionAndLeavesWhenTheTargetChanges) {
    ScreenFacade* facade =
        LoadFacade(ScreenJson("A", "ScreenAlpha", R"(, "_layers": [{"ref": "Bar"}])", Tweener(0, 0.25f)) + "," +
                   ScreenJson("B", "ScreenAlpha", R"(, "_layers": [{"ref": "Bar"}])", Tweener(0.25f, 0.25f)) + "," +
                   ScreenJson("C", "ScreenAlpha", "", Tweener(0, 0.25f)) + "," +
                   ScreenJson("Bar", "ScreenBeta", R"(, "_isLayer": true)", Tweener(0.25f, 0.25f)));
    ScreenBase<>* bar = Find("Bar");
    facade->ShowScreen("A");
    // Bar needs 0.25 s to come in, and 20 frames give 0.3125 s. It must be idle first, or its own
    // arrival would mix with the events checked later.
    Frames(20, kDt);
    ASSERT_TRUE(bar->_pIsShowing());
    ASSERT_EQ(bar->_pCurrentTweenType(), ScreenTweenType::Idle);
    g_events.clear();

    facade->ShowScreen("B");
    // A takes 0.25 s to go out and B another 0.25 s to come in; 40 frames are 0.625 s.
    Frames(40, kDt);
    EXPECT_EQ(facade->_pCurrentScreen(), Find("B"));
    // (A's last callback brings B in, before A's own record of having gone.)
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.exit", "B.show", "A.gone", "B.shown"}))
        << "Bar is neither exited nor shown again";
    EXPECT_TRUE(bar->_pIsShowing());

    // B → A, retargeted to C while B goes out: Bar, kept for A, leaves after all.
    g_events.clear();
    facade->ShowScreen("A");
    // B is leaving and A is the target. Both list Bar, so it is noted as a layer to keep instead
    // of being sent out with B.
    ASSERT_EQ(facade->_pMainScreenFlow()->_pTransition()._pKeepLayers().size(), 1u);
    // C has no layers, so the reason to keep Bar is gone. No frame has run since B began to leave,
    // so Bar's 0.25 s out-tween starts level with B's.
    facade->ShowScreen("C");
    EXPECT_TRUE(facade->_pMainScreenFlow()->_pTransition()._pKeepLayers().empty());
    Frames(40, kDt);
    EXPECT_EQ(facade->_pCurrentScreen(), Find("C"));
    EXPECT_FALSE(bar->_pIsShowing());
    EXPECT_FALSE(Find("A")->_pIsShowing());
    // Bar is gone before C is shown, so the new screen does not appear beneath a layer it lacks. A
    // does not occur here, because it was replaced before its turn came.
    EXPECT_EQ(g_events, (std::vector<std::string>{"B.exit", "Bar.exit", "Bar.gone", "C.show", "B.gone", "C.shown"}));
}

TEST_F(ScreenTransitionTest, ScreensTweenInUnscaledTimeWhileTheGameIsPaused) {
    WriteScreenController();
    ScreenFacade* facade = LoadFacade(ScreenJson("Timed", "ScreenAlpha", "", Tweener(0.25f, 0.25f)) + "," +
                                      ScreenJson("Anim", "ScreenBeta", R"(, "_isLayer": true)", Animated()));
    const double gameTime = Time::time();
    // A scale of zero stops game time completely, so a tween that ran on scaled time would never
    // finish and the completion would not come.
    Time::timeScale(0);
    Counter done;
    facade->ShowScreen(Find("Timed"), false, true, done.Fn());
    // Timed is already showing, so the layer is brought in now, and its animator has to play its
    // own in-tween during the pause.
    Find("Timed")->AddLayer(Find("Anim"));
    // Ten frames are 0.156 s, short of the 0.25 s in-tween. The 30 that follow bring the total to
    // 0.625 s.
    Frames(10, kDt);
    EXPECT_EQ(done.calls, 0);
    Frames(30, kDt);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(Find("Anim")->_pCurrentTweenType(), ScreenTweenType::Idle) << "the animator ran on unscaled time";
    EXPECT_EQ(Time::time(), gameTime) << "the game itself stood still";
}

TEST_F(ScreenTransitionTest, AnimatorTweenWaitsForItsEventsAndASecondEndIsAnError) {
    WriteScreenController();
    ScreenFacade* facade = LoadFacade(ScreenJson("A", "ScreenAlpha", "", Animated()) + "," + ScreenJson("B"));
    ScreenBase<>* a = Find("A");
    Counter done;
    facade->ShowScreen("A", false, true, done.Fn());
    EXPECT_EQ(a->_pCurrentTweenType(), ScreenTweenType::TweenIn) << "no duration: the controller ends it";
    // After 0.156 s the event at 0.25 s has not been reached, so the tween must still be open. Ten
    // more frames reach 0.3125 s and pass it.
    Frames(10, kDt);
    EXPECT_EQ(a->_pCurrentTweenType(), ScreenTweenType::TweenIn);
    Frames(10, kDt);
    EXPECT_EQ(a->_pCurrentTweenType(), ScreenTweenType::Idle);
    EXPECT_EQ(done.calls, 1);
    {
        LogCapture log;
        // A is idle now, so there is no tween for either call to end. Each one reports the state
        // it found instead of running a completion again.
        a->EndTweenIn();
        EXPECT_TRUE(log.Contains(LogType::Error, "[ScreenBase] EndTweenIn - Tween state = Idle"));
        a->EndTweenOut();
        EXPECT_TRUE(log.Contains(LogType::Error, "[ScreenBase] EndTweenOut - Tween state = Idle"));
    }

    // Out: the state behaviour on "Out" ends the tween when the state is left (0.5 s).
    facade->ShowScreen("B");
    EXPECT_EQ(a->_pCurrentTweenType(), ScreenTweenType::TweenOut);
    // 20 frames are 0.3125 s of the 0.5 s Out clip. B stays hidden because the animator's
    // out-tween is blocking by default in Animated.
    Frames(20, kDt);
    EXPECT_FALSE(Find("B")->_pIsShowing());
    // The total is now 50 frames, or 0.78 s. That leaves room for the animator to leave Out, which
    // is the moment the behaviour reports.
    Frames(30, kDt);
    EXPECT_TRUE(Find("B")->_pIsShowing());
    EXPECT_FALSE(a->sceneObject().activeSelf());
}

TEST_F(ScreenTransitionTest, StateBehaviourWithoutAScreenAnimatorLogs) {
    WriteScreenController();
    WriteAsset("scenes/Bare.json", R"({"objects": [{"name": "Bare", "components": [
        {"type": "Animator", "_controller": {"asset": "anim/Screen.json"}}]}]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Bare"), nullptr);
    auto* animator = FindObjectOfType<Animator>();
    // The animator is driven by hand here, since no screen component sets SHOW on this object.
    animator->SetBool("SHOW", true);
    // 30 frames are 0.47 s, enough for Off, In and the change to Shown. SHOW can only lead to Out
    // from Shown, so clearing it too early would miss that state.
    Frames(30, kDt);
    // Opened after the way in, so anything logged by In's animation event is not part of what is
    // checked.
    LogCapture log;
    animator->SetBool("SHOW", false);
    // Out lasts 0.5 s and the behaviour acts when the state is left, so the 0.625 s here must
    // outlast the clip.
    Frames(40, kDt);
    EXPECT_TRUE(log.Contains(LogType::Error, "[ScreenAnimatorStateBehaviour] Expected ScreenAnimator component"));
}

TEST_F(ScreenTransitionTest, LoaderCreatesOneScreenAFrameAndShowsTheFirstMarkedOne) {
    // The templates have a scale of 2, which makes the reset to 1 visible when the copy is checked
    // under the facade.
    for (const char* name : {"Menu", "Shop", "Settings"})
        WriteAsset(std::string("templates/") + name + ".json",
                   R"({"root": {"name": ")" + std::string(name) + R"(", "scale": [2, 2, 2],
                       "components": [{"type": "ScreenAlpha"}]}})");
    // The second entry is marked but has no screen, so it must be passed over. Shop and Settings
    // are both marked, and the earlier one wins.
    WriteAsset("scenes/Boot.json", R"({"objects": [
        {"name": "Init", "components": [{"type": "InitialisationFacade"}], "children": [
            {"name": "Loader", "components": [{"type": "ScreenLoader", "screensToLoad": [
                {"screenBase": {"asset": "templates/Menu.json"}},
                {"screenBase": null, "immediatelyShowOnLoad": true},
                {"screenBase": {"asset": "templates/Shop.json"}, "immediatelyShowOnLoad": true},
                {"screenBase": {"asset": "templates/Settings.json"}, "immediatelyShowOnLoad": true}]}]}]},
        {"name": "Facade", "components": [{"type": "ScreenFacade"}]}]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Boot"), nullptr);
    int batches = 0;
    ScreenFacade::_pOnRegisterScreen().Add([&](ScreenBase<>*) { ++batches; });
    auto* loader = FindObjectOfType<ScreenLoader>();
    ScreenFacade* facade = Facades<ScreenFacade>::Instance();
    ASSERT_TRUE(loader && facade);
    std::vector<std::size_t> counts;
    for (int i = 0; i < 6; ++i) {
        Frames(1, kDt);
        // Menu is registered in frame 1, the empty entry uses up frame 2, Shop follows in frame 3
        // and Settings in frame 4. The last two frames show that nothing more is added.
        counts.push_back(facade->_pScreens().size());
    }
    EXPECT_EQ(loader->_pInitialisationState(), InitialisationState::FINISHED);
    // The loader starts in the first frame: one entry a frame (the empty one creates nothing).
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 2, 3, 3, 3}));
    ScreenBase<>* shop = facade->FindScreen("Shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->transform().parent(), &facade->transform());
    EXPECT_EQ(shop->transform().localScale(), Vector3(1, 1, 1));
    EXPECT_FALSE(facade->FindScreen("Menu")->sceneObject().activeSelf()) << "copies start inactive";
    EXPECT_EQ(facade->_pCurrentScreen(), shop) << "the first marked entry with a screen";
    // The event is raised for each registered screen, and the empty entry raises none.
    EXPECT_EQ(batches, 3);
}

TEST_F(ScreenTransitionTest, FirstScreenJobShowsItsScreenUnlessDisabled) {
    struct Case {
        const char* label;
        bool disable;
        bool withFacade;
        const char* shown;
        InitialisationState state;
    };
    // A disabled job still finishes, so start-up can go on without it. With no facade the job logs
    // an error and stays in INITIALISING.
    const Case cases[] = {
        {"shows", false, true, "Title", InitialisationState::FINISHED},
        {"disabled", true, true, "", InitialisationState::FINISHED},
        {"no facade", false, false, "", InitialisationState::INITIALISING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine::Reset();
        WriteAsset(
            "scenes/First.json", std::string(R"({"objects": [
            {"name": "Init", "components": [{"type": "InitialisationFacade"}], "children": [
                {"name": "FirstScreen", "components": [{"type": "ScreenFlowInit", "_screenName": "Title"}]}]})") +
                                     (c.withFacade ? R"(, {"name": "Facade", "components": [{"type": "ScreenFacade"}],
                "children": [)" + ScreenJson("Title") + "]}"
                                                   : std::string()) +
                                     "]}");
        SceneObject* requester = SceneObject::Create("Level loader");
        // Keeps the requester alive through the scene load, since the same object is needed
        // afterwards to lift the block.
        DontDestroyOnLoad(requester);
        // The block has to stand before the scene is loaded, because the job runs during the first
        // frames after that.
        if (c.disable) ScreenFlowInit::DisableAll(requester);
        LogCapture log;
        ASSERT_NE(SceneManager::LoadSceneImmediate("First"), nullptr);
        Frames(3, kDt);
        auto* job = FindObjectOfType<ScreenFlowInit>();
        EXPECT_EQ(job->_pInitialisationState(), c.state);
        ScreenFacade* facade = Facades<ScreenFacade>::Instance();
        // The facade can be absent and the current screen can be null. Both cases read as an empty
        // name, which is what the table expects for them.
        const std::string current =
            facade && facade->_pCurrentScreen() ? facade->_pCurrentScreen()->_pScreenName() : "";
        EXPECT_EQ(current, c.shown);
        EXPECT_EQ(log.Contains(LogType::Error, "[ScreenFlowInit] Screen Facade not found!"), !c.withFacade);
        if (c.disable) {
            EXPECT_TRUE(ScreenFlowInit::_pIsDisableAll());
            // The block is lifted by the object that set it, and the flag is read back to show
            // that no other request holds it.
            ScreenFlowInit::ReenableAll(requester);
            EXPECT_FALSE(ScreenFlowInit::_pIsDisableAll());
        }
    }
}

TEST_F(ScreenTransitionTest, OverlayRequestsOpenAndEndTheOverlayOnlyOnAChange) {
    ScreenFacade* facade =
        LoadFacade(ScreenJson("Game") + "," + ScreenJson("Busy", "ScreenAlpha", "", Tweener(0.1f, 0.1f)));
    facade->ShowScreen("Game");
    ScreenBase<>* busy = Find("Busy");
    QuarroEngine::ScreenOverlayRequests requests(busy);
    SceneObject* saving = SceneObject::Create("Saving");
    SceneObject* loading = SceneObject::Create("Loading");
    // The screen counts as showing from the start of its 0.1 s in-tween, so the check below needs
    // no frame.
    requests.RequestState(true, saving, 0, true);
    EXPECT_TRUE(busy->_pIsShowing());
    EXPECT_EQ(facade->_pActiveScreenFlows().size(), 2u);
    requests.RequestState(true, loading, 0, true);
    EXPECT_EQ(facade->_pActiveScreenFlows().size(), 2u) << "already showing: no second flow";
    // Loading still asks for the overlay, so withdrawing one of two equal requests must not end
    // it.
    requests.RequestState(false, saving, 0, true);
    EXPECT_TRUE(busy->_pIsShowing());
    requests.RequestState(false, loading, 0, true);
    // No frame has run since the overlay opened, so it is asked to end while barely begun. Ten
    // frames are 0.156 s, longer than either of its 0.1 s tweens.
    Frames(10, kDt);
    EXPECT_FALSE(busy->_pIsShowing());
    EXPECT_EQ(facade->_pActiveScreenFlows().size(), 1u) << "its flow went back to the pool";
    EXPECT_FALSE(QuarroEngine::ScreenOverlayRequests::GetOverlayState(busy));
    EXPECT_FALSE(QuarroEngine::ScreenOverlayRequests::GetOverlayState(nullptr));
}

TEST_F(ScreenTransitionTest, SafeRectFollowsTheScreensSafeArea) {
    Screen::SetVirtualSize(1000, 2000);
    // The anchors are fractions of the 2000 px height: 100 / 2000 gives 0.05 for the bottom and
    // (100 + 1700) / 2000 gives 0.9 for the top. The width is fully usable, so x runs from 0 to 1.
    Screen::SetVirtualSafeArea(Rect(0, 100, 1000, 1700));  // 100 px at the bottom, 200 px at the top
    ScreenFacade* facade = LoadFacade(R"({"name": "Hud", "active": false, "components": [
        {"type": "ScreenAlpha", "_screenSafeRect": {"ref": "safe"}}],
        "children": [{"name": "Safe", "id": "safe", "transform": {"type": "RectTransform"}}]})");
    facade->ShowScreen("Hud");
    // The cast gives null if the child was built with a plain Transform, which the next check
    // catches before the anchors are read.
    auto* safe = dynamic_cast<RectTransform*>(&Find("Hud")->transform().children()[0]->sceneObject().transform());
    ASSERT_NE(safe, nullptr);
    EXPECT_EQ(safe->anchorMin(), Vector2(0, 0.05f));
    EXPECT_EQ(safe->anchorMax(), Vector2(1, 0.9f));
    // An empty Rect stands for the whole screen, so the top anchor must return to 1 without the
    // screen being shown again.
    Screen::SetVirtualSafeArea(Rect());
    Frames(1, kDt);
    EXPECT_EQ(safe->anchorMax(), Vector2(1, 1)) << "refreshed every frame";
}

TEST_F(ScreenTransitionTest, ScreenPointsProjectOntoTheCanvasThroughTheUICamera) {
    // Headless cameras and screens are 540x960.
    ScreenFacade* facade = LoadFacade("", R"(, "_uguiMainCanvas": {"ref": "canvas"}, "_uguiUICamera": {"ref": "cam"})",
                                      R"(, {"name": "UI Camera", "id": "cam", "position": [0, 0, -10],
           "components": [{"type": "Camera", "_orthographic": true, "_orthographicSize": 5}]},
         {"name": "Canvas", "transform": {"type": "RectTransform"},
          "components": [{"type": "Canvas", "id": "canvas", "_renderMode": "ScreenSpaceCamera",
                          "_worldCamera": {"ref": "cam"}, "_planeDistance": 5}]})");
    Frames(1, kDt);
    // Starts away from the origin, so an output that was never written cannot pass as the expected
    // 0, 0.
    Vector3 world(1, 1, 1);
    ASSERT_TRUE(facade->ScreenToCanvasWorldPoint(Vector2(270, 480), world));
    EXPECT_NEAR(world.x, 0, 1e-4);
    EXPECT_NEAR(world.y, 0, 1e-4);
    // The camera stands at z = -10 and the canvas plane lies 5 in front of it, so points land on z
    // = -5.
    EXPECT_NEAR(world.z, -5, 1e-4);
    ASSERT_TRUE(facade->ScreenToCanvasWorldPoint(Vector2(540, 960), world));
    // The orthographic size of 5 is half the visible height. Half the width follows from the
    // aspect ratio, 5 * 540 / 960 = 2.8125, which is where the top right corner lands.
    EXPECT_NEAR(world.x, 5.0f * 540 / 960, 1e-3);
    EXPECT_NEAR(world.y, 5, 1e-3);
    EXPECT_FALSE(facade->ScreenToCanvasWorldPoint(Vector2(1, 1), nullptr, world));
    // A failed projection also resets the output to zero, so the corner point from the call before
    // does not survive.
    EXPECT_EQ(world, Vector3(0, 0, 0));
}

TEST(ScreenHelpers, ColourRampBlendsSegmentsAndWrapsToTheFirst) {
    const std::vector<Color> rgb = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    struct Case {
        float progress;
        Color expected;
    };
    // Progress is scaled by the number of colours. 0.5 * 3 = 1.5 is half-way through segment 1,
    // and 0.9 * 3 = 2.7 is 0.7 of the way from blue back to red. 1.0 gives 3, past the last
    // segment, and white is returned.
    const Case cases[] = {
        {0.0f, Color(1, 0, 0, 1)},
        {0.5f, Color(0, 0.5f, 0.5f, 1)},  // segment 1, half-way from green to blue
        {0.9f, Color(0.7f, 0, 0.3f, 1)},  // last segment, back towards red
        {1.0f, Color::white()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        const Color got = ScreenBase<>::getColourFromArray(rgb, c.progress);
        EXPECT_NEAR(got.r, c.expected.r, 1e-4);
        EXPECT_NEAR(got.g, c.expected.g, 1e-4);
        EXPECT_NEAR(got.b, c.expected.b, 1e-4);
        EXPECT_NEAR(got.a, c.expected.a, 1e-4);
    }
    LogCapture log;
    // A single colour gives nothing to blend with, so white is returned and a plain log line, not
    // an error, says why.
    EXPECT_EQ(ScreenBase<>::getColourFromArray({Color(0, 0, 0, 1)}, 0.2f), Color::white());
    EXPECT_TRUE(
        log.Contains(LogType::Log, "ScreenBase: Must have at least 2 colours in order to use 'getColourFromArray'!"));
}

TEST(ScreenHelpers, CamelCaseFormatterSpacesWordsAndDigits) {
    // A space goes in before each later capital and before a digit that follows a letter, and the
    // first letter is raised. Runs of capitals are split as well, so "ABC" becomes three words.
    // Empty text stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"screenFrontEnd", "Screen Front End"}, {"level2Win", "Level 2 Win"}, {"x", "X"}, {"", ""}, {"ABC", "A B C"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(ScreenBase<>::formatCamelCaseForDebug(in), out) << in;
    }
}

}  // namespace
