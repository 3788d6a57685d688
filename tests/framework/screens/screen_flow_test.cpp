// Screen navigation driven through the facade on screens loaded from a scene file: names,
// requests during a running transition, history rules, back navigation, ending a flow,
// overlay flows and their limit, the current screen and location, registration of two
// screens of one class, and the back key reaching the current screen.
#include <gtest/gtest.h>

#include "framework/screens/back_button_handler.h"
#include "platform/input/input_simulator.h"
#include "screens_test_support.h"

using namespace platform;
using namespace screentest;

// Scene files name their components by type, so these classes have to be registered before the
// first scene is loaded. Initialising a namespace-scope constant does this before the tests run;
// the stored result itself is not read.
[[maybe_unused]] const bool kScreenAlphaRegistered = platform::RegisterComponent<ScreenAlpha>();
[[maybe_unused]] const bool kScreenBetaRegistered = platform::RegisterComponent<ScreenBeta>();
[[maybe_unused]] const bool kTimedTweenerRegistered = platform::RegisterComponent<TimedTweener>();

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ScreenFlowTest : public ScreensTest {};

TEST_F(ScreenFlowTest, ShowScreenByNameIgnoresEmptyAndLogsUnknownNames) {
    ScreenFacade* facade = LoadFacade(ScreenJson("A"));
    ASSERT_NE(facade, nullptr);
    struct Case {
        const char* name;
        bool logs;
    };
    // The three names part the cases: an empty name is ignored silently, an unknown one is logged,
    // and "a" differs from the loaded "A" in case alone, so the lookup must be case-sensitive. The
    // completion runs in none of them.
    for (const Case& c : {Case{"", false}, Case{"Nowhere", true}, Case{"a", true}}) {
        SCOPED_TRACE(std::string("name '") + c.name + "'");
        LogCapture log;
        Counter done;
        facade->ShowScreen(std::string(c.name), false, true, done.Fn());
        EXPECT_EQ(done.calls, 0);
        EXPECT_EQ(facade->_pCurrentScreen(), nullptr);
        if (c.logs) {
            EXPECT_TRUE(log.Contains(LogType::Error, std::string("ScreenFacade: Failed to find screen: ") + c.name));
        } else {
            EXPECT_TRUE(log.Entries().empty());
        }
    }
}

TEST_F(ScreenFlowTest, ScreenWithoutTweenersShowsAndLeavesInsideTheCalls) {
    ScreenFacade* facade = LoadFacade(ScreenJson("A") + "," + ScreenJson("B"));
    ScreenBase<>* a = Find("A");
    ASSERT_TRUE(a);
    Counter done;
    facade->ShowScreen("A", false, true, done.Fn());
    // No frame has been run, so the completion must have come from inside ShowScreen.
    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(a->sceneObject().activeSelf());
    EXPECT_EQ(facade->_pCurrentScreen(), a);
    EXPECT_EQ(facade->_pMainScreenFlow()->_pCurrentScreen(), a);
    EXPECT_EQ(facade->_pCurrentLocation(), "A");

    facade->ShowScreen("B");
    EXPECT_FALSE(a->sceneObject().activeSelf());
    EXPECT_FALSE(a->_pIsShowing());
    // The two flow pointers part ways here: the one that says where the screen is shown is
    // cleared, while the one used for navigation survives the exit.
    EXPECT_EQ(a->_pScreenFlow(), nullptr);
    EXPECT_EQ(a->_pScreenFlowForNavigateEndFlow(), facade->_pMainScreenFlow()) << "kept for navigation";
    // A has to be completely gone before B is shown. With an out-tween on A, "A.gone" could come
    // later.
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.show", "A.shown", "A.exit", "A.gone", "B.show", "B.shown"}));
    EXPECT_EQ(facade->_pPreviousLocation(), "A");
    EXPECT_EQ(facade->_pCurrentLocation(), "B");
    // Showing B pushed the screen it replaced; B itself is current and so not in the history.
    EXPECT_EQ(Names(facade->_pMainScreenFlow()->_pScreenHistory()), (std::vector<std::string>{"A"}));
}

TEST_F(ScreenFlowTest, RequestWhileAScreenComesInCancelsIt) {
    ScreenFacade* facade = LoadFacade(ScreenJson("A") + "," + ScreenJson("B", "ScreenAlpha", "", Tweener(0.5f, 0.5f)) +
                                      "," + ScreenJson("C", "ScreenAlpha", "", Tweener(0.5f, 0.5f)) + "," +
                                      ScreenJson("D", "ScreenAlpha", "", Tweener(0.5f, 0.5f)));
    ScreenFlow* flow = facade->_pMainScreenFlow();
    ScreenBase<>* a = Find("A");
    ScreenBase<>* b = Find("B");
    ScreenBase<>* c = Find("C");

    // From an empty flow: D is removed at once, without its out-tween, never in the history.
    Counter dDone, bDone;
    // D needs 0.5 s to come in. The frame step is 1/64 s, so the four frames below cover 0.0625 s
    // and leave it well short of done.
    facade->ShowScreen("D", false, true, dDone.Fn());
    Frames(4, kDt);
    ASSERT_TRUE(flow->_pIsTransitioningIn());
    // A has no tweener, so once D is cancelled it becomes current within this call, and the checks
    // below need no frames.
    facade->ShowScreen("A");
    EXPECT_FALSE(Find("D")->sceneObject().activeSelf());
    EXPECT_EQ(flow->_pCurrentScreen(), a);
    EXPECT_TRUE(flow->_pScreenHistory().empty());

    // A is pushed when B is asked for; C replaces B while B is coming in.
    facade->ShowScreen("B", false, true, bDone.Fn());
    ASSERT_TRUE(flow->_pIsTransitioningIn());
    ASSERT_EQ(flow->_pTransition()._pScreenIn(), b);
    Frames(4, kDt);
    // Each request gets its own counter, which shows whose completion ran: C's once, and those of
    // the cancelled B and D not at all.
    Counter cDone;
    facade->ShowScreen("C", false, true, cDone.Fn());
    EXPECT_FALSE(b->sceneObject().activeSelf()) << "cancelled at once";
    EXPECT_EQ(b->_pCurrentTweenType(), ScreenTweenType::Idle);
    EXPECT_TRUE(flow->_pIsTransitioningIn());
    EXPECT_EQ(flow->_pTransition()._pScreenIn(), c);
    // 40 frames make 0.625 s, enough for C's 0.5 s in-tween.
    Frames(40, kDt);
    EXPECT_EQ(flow->_pCurrentScreen(), c);
    EXPECT_EQ(cDone.calls, 1);
    EXPECT_EQ(bDone.calls, 0);
    EXPECT_EQ(dDone.calls, 0);
    // A was pushed when B was requested. Replacing B with C neither pushes A a second time nor
    // records B, which never finished coming in.
    EXPECT_EQ(Names(flow->_pScreenHistory()), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(b->_pIsShowing());
}

TEST_F(ScreenFlowTest, RequestWhileAScreenGoesOutRetargetsIt) {
    // The first tweener value is the time to come in and the second the time to go out, so A
    // appears at once but takes 0.5 s to leave.
    ScreenFacade* facade = LoadFacade(ScreenJson("A", "ScreenAlpha", "", Tweener(0, 0.5f)) + "," + ScreenJson("B") +
                                      "," + ScreenJson("C"));
    ScreenFlow* flow = facade->_pMainScreenFlow();
    facade->ShowScreen("A");
    Frames(2, kDt);
    ASSERT_EQ(flow->_pCurrentScreen(), Find("A"));
    Counter bDone, cDone;
    facade->ShowScreen("B", false, true, bDone.Fn());
    ASSERT_TRUE(flow->_pIsTransitioningOut());
    // Eight frames are 0.125 s, a quarter of A's out-tween, so C is requested while A is still on
    // its way out.
    Frames(8, kDt);
    facade->ShowScreen("C", false, true, cDone.Fn());
    EXPECT_TRUE(flow->_pIsTransitioningOut()) << "A keeps leaving";
    // A second request must not restart or cut short the running out-tween; only the screen that
    // follows it changes.
    EXPECT_EQ(Find("A")->_pCurrentTweenType(), ScreenTweenType::TweenOut);
    // Together with the first eight frames this makes 0.75 s, past the end of A's 0.5 s.
    Frames(40, kDt);
    EXPECT_EQ(flow->_pCurrentScreen(), Find("C"));
    // B was replaced before it was ever shown, so its completion is dropped rather than run late.
    EXPECT_EQ(bDone.calls, 0);
    EXPECT_EQ(cDone.calls, 1);
    EXPECT_FALSE(Find("B")->_pIsShowing());
    EXPECT_EQ(Names(flow->_pScreenHistory()), (std::vector<std::string>{"A"})) << "the history is touched once";
}

TEST_F(ScreenFlowTest, HistoryRulesOfShowAndBack) {
    struct Case {
        const char* label;
        bool clear, add;
        std::vector<std::string> history;  // after A, B, then C with these flags
    };
    // By the time C is requested the history holds A, and B is current. Adding pushes B behind A;
    // clearing empties the list and also keeps B out, whatever the add flag says.
    const Case cases[] = {
        {"add", false, true, {"A", "B"}},
        {"no add", false, false, {"A"}},
        {"clear beats add", true, true, {}},
        {"clear", true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts each case with a fresh engine, so neither screens nor history from the case
        // before can leak into the expected lists.
        Engine::Reset();
        ScreenFacade* facade = LoadFacade(ScreenJson("A") + "," + ScreenJson("B") + "," + ScreenJson("C"));
        facade->ShowScreen("A");
        facade->ShowScreen("B");
        facade->ShowScreen("C", c.clear, c.add);
        EXPECT_EQ(Names(facade->_pMainScreenFlow()->_pScreenHistory()), c.history);
    }
}

TEST_F(ScreenFlowTest, BackPopsWithoutPushingAndOnlyCompletesWhenThereIsNothingToGoBackTo) {
    ScreenFacade* facade = LoadFacade(ScreenJson("A") + "," + ScreenJson("B"));
    ScreenFlow* flow = facade->_pMainScreenFlow();
    Counter done;
    // Having nowhere to go back to counts as done, so the completion still runs. Callers that wait
    // for it are not left hanging.
    facade->ShowPreviousScreen(done.Fn());
    EXPECT_EQ(done.calls, 1) << "a flow showing nothing";
    facade->ShowScreen("A");
    facade->ShowPreviousScreen(done.Fn());
    EXPECT_EQ(done.calls, 2) << "an empty history";
    EXPECT_EQ(flow->_pCurrentScreen(), Find("A"));

    // This pushes A, so the next call has exactly one entry to pop.
    facade->ShowScreen("B");
    facade->ShowPreviousScreen(done.Fn());
    EXPECT_EQ(done.calls, 3);
    EXPECT_EQ(flow->_pCurrentScreen(), Find("A"));
    EXPECT_TRUE(flow->_pScreenHistory().empty()) << "going back never pushes the screen left";

    // A destroyed history entry is dropped with an error and nothing else happens.
    facade->ShowScreen("B");
    // The history holds A at this point. Destroying it immediately makes that entry dead before
    // the next call, with no frame in between.
    DestroyImmediate(&Find("A")->sceneObject());
    LogCapture log;
    facade->ShowPreviousScreen(done.Fn());
    EXPECT_TRUE(log.Contains(LogType::Error, "[ScreenFlow] Null prevScreen"));
    // Unlike with an empty history, the completion is not run here, so the count stays at 3 and B
    // stays current.
    EXPECT_EQ(done.calls, 3);
    EXPECT_TRUE(flow->_pScreenHistory().empty());
    EXPECT_EQ(flow->_pCurrentScreen(), Find("B"));
}

TEST_F(ScreenFlowTest, EndPushesTheScreenAndFiresEndBeforeTheCompletion) {
    // A comes in at once and takes 0.25 s, or 16 frames, to go out; the 20 frames below cover
    // that.
    ScreenFacade* facade = LoadFacade(ScreenJson("A", "ScreenAlpha", "", Tweener(0, 0.25f)));
    ScreenFlow* flow = facade->_pMainScreenFlow();
    facade->ShowScreen("A");
    Frames(1, kDt);
    std::vector<std::string> order;
    // The two listeners and the completion write to one list, so the check below fixes their order
    // relative to each other and not just that each ran.
    flow->_pOnScreenChanged().Add([&] { order.push_back("changed"); });
    flow->_pOnEnd().Add([&] { order.push_back("end"); });
    Find("A")->EndFlow([&] { order.push_back("complete"); });
    EXPECT_TRUE(order.empty()) << "A tweens out first";
    Frames(20, kDt);
    EXPECT_EQ(order, (std::vector<std::string>{"changed", "end", "complete"}));
    EXPECT_EQ(flow->_pCurrentScreen(), nullptr);
    // Ending a flow also records the screen it leaves, although no other screen takes its place.
    EXPECT_EQ(Names(flow->_pScreenHistory()), (std::vector<std::string>{"A"}));
}

// The popups are opened in the order 30, 10, 20, which differs from their depth order. Sorted by
// depth, Game at 0 is followed by P2, P3 and P1, so a location that merely followed opening order
// would fail.
TEST_F(ScreenFlowTest, OverlayFlowsStackByDepthUpToThePoolSize) {
    ScreenFacade* facade = LoadFacade(ScreenJson("Game", "ScreenAlpha", R"(, "_uguiScreenDepth": 0)") + "," +
                                      ScreenJson("P1", "ScreenAlpha", R"(, "_uguiScreenDepth": 30)") + "," +
                                      ScreenJson("P2", "ScreenAlpha", R"(, "_uguiScreenDepth": 10)") + "," +
                                      ScreenJson("P3", "ScreenAlpha", R"(, "_uguiScreenDepth": 20)") + "," +
                                      ScreenJson("P4", "ScreenAlpha", R"(, "_uguiScreenDepth": 40)"));
    facade->ShowScreen("Game");
    int locationChanges = 0;
    // Added after Game is shown, so its change is not counted: the three overlays account for the
    // 3 expected below.
    ScreenFacade::_pOnCurrentLocationChanged().Add([&] { ++locationChanges; });
    Counter shown, ended;
    facade->ShowPopupOverlay(Find("P1"), shown.Fn(), ended.Fn());
    EXPECT_EQ(shown.calls, 1);
    EXPECT_EQ(facade->_pCurrentLocation(), "Game.P1");
    EXPECT_EQ(facade->_pPreviousLocation(), "Game");
    EXPECT_TRUE(facade->_pMoreThanOneFlowActive());
    facade->ShowPopupOverlay(Find("P2"));
    facade->ShowPopupOverlay(Find("P3"));
    EXPECT_EQ(facade->_pCurrentLocation(), "Game.P2.P3.P1") << "flows sorted by their screens' depth";
    // P1 was opened first but has the greatest depth, 30, so it stays the current screen when P2
    // and P3 are opened after it.
    EXPECT_EQ(facade->_pCurrentScreen(), Find("P1"));
    EXPECT_TRUE(facade->IsScreenOnTop(Find("P1")));
    EXPECT_EQ(locationChanges, 3);

    LogCapture log;
    // Three overlays are already open beside the main flow, so no flow is free for this one. The
    // screen stays hidden and the shown callback does not run, which leaves the count at 1.
    facade->ShowPopupOverlay(Find("P4"), shown.Fn());
    EXPECT_TRUE(log.Contains(LogType::Error, "ScreenFacade: ShowScreenInNewFlow: Failed to create new flow"));
    EXPECT_FALSE(Find("P4")->_pIsShowing());
    EXPECT_EQ(shown.calls, 1);

    // Ending an overlay returns its flow to the pool: the fourth one fits now.
    Find("P1")->EndFlow();
    // The second callback of ShowPopupOverlay belongs to the end of the flow. P1 has no out-tween,
    // so it runs inside EndFlow.
    EXPECT_EQ(ended.calls, 1);
    // The main flow and those of P2 and P3 remain.
    EXPECT_EQ(facade->_pActiveScreenFlows().size(), 3u);
    EXPECT_EQ(facade->_pCurrentLocation(), "Game.P2.P3");
    facade->ShowPopupOverlay(Find("P4"));
    EXPECT_TRUE(Find("P4")->_pIsShowing());
    EXPECT_EQ(facade->_pCurrentScreen(), Find("P4"));
}

TEST_F(ScreenFlowTest, LayerOverlayNeverBecomesTheCurrentScreen) {
    ScreenFacade* facade = LoadFacade(ScreenJson("Game") + "," +
                                      ScreenJson("Hud", "ScreenAlpha", R"(, "_isLayer": true, "_uguiScreenDepth": 5)"));
    facade->ShowScreen("Game");
    int changes = 0;
    ScreenFacade::_pOnCurrentScreenChanged().Add([&] { ++changes; });
    facade->ShowPopupOverlay(Find("Hud"));
    // Layers are passed over when the current screen is chosen, so opening Hud neither replaces
    // Game nor raises the change event.
    EXPECT_EQ(facade->_pCurrentScreen(), Find("Game"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(facade->_pCurrentLocation(), "Game.Hud") << "the location still lists it";
    // Both screens are of class ScreenAlpha, so the class alone could match either; the layer must
    // not be the one returned.
    EXPECT_EQ(facade->FindActiveScreenOfType<ScreenAlpha>(), Find("Game"));
}

TEST_F(ScreenFlowTest, ScreenShownInAnotherFlowIsRefused) {
    ScreenFacade* facade = LoadFacade(ScreenJson("A") + "," + ScreenJson("B"));
    facade->ShowScreen("A");
    // Taken before the refused call, so the comparison below shows that the attempt left no
    // additional flow active.
    const std::size_t flows = facade->_pActiveScreenFlows().size();
    LogCapture log;
    Counter done;
    facade->ShowPopupOverlay(Find("A"), done.Fn());
    EXPECT_TRUE(
        log.Contains(LogType::Error,
                     "ShowScreen: 'A' already has a different screen flow set, ie already shown in a different flow!"));
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(facade->_pActiveScreenFlows().size(), flows) << "no flow is taken for it";

    // The same refusal inside a flow: its completion never runs.
    facade->ShowPopupOverlay(Find("B"));
    // Drops the first refusal's message, which would otherwise satisfy the next check by itself.
    log.Clear();
    // The last active flow is the one just opened for B, while A still belongs to the main flow.
    // Calling the flow directly leaves out the facade's overlay path.
    facade->_pActiveScreenFlows().back()->ShowScreen(Find("A"), false, true, done.Fn());
    EXPECT_TRUE(log.Contains(LogType::Error, "already shown in a different flow!"));
    EXPECT_EQ(done.calls, 0);
}

TEST_F(ScreenFlowTest, TwoScreensOfOneClassAreBothRegisteredAndTheFirstIsTheInstance) {
    // Registration happens while the scene loads, so the capture has to be open before LoadFacade.
    LogCapture log;
    ScreenFacade* facade = LoadFacade(ScreenJson("First", "ScreenBeta") + "," + ScreenJson("Second", "ScreenBeta") +
                                      "," + ScreenJson("Other", "ScreenAlpha"));
    EXPECT_TRUE(log.Contains(LogType::Error, "[ScreenFacade] Different ScreenBeta singleton already registered!"));
    ASSERT_NE(facade->FindScreen("First"), nullptr);
    ASSERT_NE(facade->FindScreen("Second"), nullptr);
    // A clash does not displace the registered instance: Second remains findable by name and is
    // counted below, but lookups by class give First.
    EXPECT_EQ(facade->GetScreenInstance<ScreenBeta>(), facade->FindScreen("First"));
    EXPECT_EQ(facade->GetScreenInstance<ScreenAlpha>(), facade->FindScreen("Other"));
    EXPECT_EQ(ScreenAlpha::_pInstance(), facade->FindScreen("Other"));
    EXPECT_EQ(facade->_pScreens().size(), 3u);
}

TEST_F(ScreenFlowTest, RegistrationOrdersScreensByDepthAndADepthChangeReorders) {
    ScreenFacade* facade = LoadFacade(ScreenJson("Top", "ScreenAlpha", R"(, "_uguiScreenDepth": 9)") + "," +
                                      ScreenJson("Bottom", "ScreenAlpha", R"(, "_uguiScreenDepth": -1)") + "," +
                                      ScreenJson("Middle", "ScreenAlpha", R"(, "_uguiScreenDepth": 3)"));
    // Reads the names in child order under the facade, which is where the sorting by depth becomes
    // visible. The scene lists the depths as 9, -1 and 3.
    auto order = [&] {
        std::vector<std::string> names;
        for (Transform* t : facade->transform().children()) names.push_back(t->sceneObject().name());
        return names;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"Bottom", "Middle", "Top"}));
    // Depth 20 passes Top's 9, so Bottom moves from first to last within the call. The cast is
    // valid because the scene creates this screen as a ScreenAlpha.
    static_cast<ScreenAlpha*>(Find("Bottom"))->SetDepth(20);
    EXPECT_EQ(order(), (std::vector<std::string>{"Middle", "Top", "Bottom"}));
}

// The press count lives in the two test classes, not in their common base, so the class has to be
// found first. A null or otherwise typed screen gives -1, which cannot pass for a screen with 0
// presses.
int BackPresses(ScreenBase<>* s) {
    if (auto* a = dynamic_cast<ScreenAlpha*>(s)) return a->_backPresses;
    if (auto* b = dynamic_cast<ScreenBeta*>(s)) return b->_backPresses;
    return -1;
}

TEST_F(ScreenFlowTest, BackKeyReachesTheCurrentScreenAndItsLayersUntilHandled) {
    ScreenFacade* facade =
        LoadFacade(ScreenJson("Menu", "ScreenAlpha", R"(, "_layers": [{"ref": "Bar"}, {"ref": "Panel"}])") + "," +
                   ScreenJson("Bar", "ScreenBeta", R"(, "_isLayer": true)") + "," +
                   ScreenJson("Panel", "ScreenBeta", R"(, "_isLayer": true, "_handlesBack": true)") + "," +
                   ScreenJson("Late", "ScreenBeta", R"(, "_isLayer": true)") + "," + ScreenJson("Other"));
    facade->ShowScreen("Menu");
    // Added at run time, Late comes after Bar and Panel from the scene. That order matters below:
    // Panel handles the key before Late gets its turn.
    Find("Menu")->AddLayer(Find("Late"));
    EXPECT_TRUE(Find("Late")->_pIsShowing()) << "a layer added to a showing screen is shown";

    InputSimulator::KeyPress(KeyCode::Escape);
    // The simulated key press is acted on during a frame, so one has to run before the counts are
    // read.
    Frames(1, kDt);
    EXPECT_EQ(BackPresses(Find("Menu")), 1);
    // Bar sees the key but does not handle it, so the key travels on to Panel.
    EXPECT_EQ(BackPresses(Find("Bar")), 1);
    EXPECT_EQ(BackPresses(Find("Panel")), 1);
    EXPECT_EQ(BackPresses(Find("Late")), 0) << "Panel handled it";
    EXPECT_EQ(BackPresses(Find("Other")), 0);
}

TEST_F(ScreenFlowTest, BackKeyTakenByAnEarlierHandlerNeverReachesTheScreens) {
    // Registered before the facade is loaded, so this handler comes first. Setting the flag marks
    // the press as handled.
    auto token = BackButtonHandler::_pOnDeviceBackButtonPressed().Add([](bool& handled) { handled = true; });
    ScreenFacade* facade = LoadFacade(ScreenJson("Menu"));
    facade->ShowScreen("Menu");
    InputSimulator::KeyPress(KeyCode::Escape);
    Frames(1, kDt);
    // The event is static and would keep this handler after the test. Left in place, it would
    // swallow the back key in later tests.
    BackButtonHandler::_pOnDeviceBackButtonPressed().Remove(token);
    EXPECT_EQ(BackPresses(Find("Menu")), 0);
}

}  // namespace
