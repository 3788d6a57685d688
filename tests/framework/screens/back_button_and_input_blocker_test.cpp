// The device back key as an event (subscription order, `isHandled` passed along, blocks),
// the one-instance rule, and UI input blocking over a real event system and canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/screens/back_button_handler.h"
#include "framework/screens/ugui_input_blocker.h"
#include "platform/core/log.h"
#include "platform/input/input_simulator.h"
#include "platform/ui/ui_fixture.h"

using platform::InputSimulator;
using platform::KeyCode;
using platform::LogCapture;
using platform::LogType;
using platform::SceneObject;
using QuarroEngine::UGUIInputBlocker;
using Context = BooleanStateRequests::Context;

namespace {

// Handlers go into an event reached through a static accessor, so they are not tied to any scene
// object a test creates. The fixture keeps the token of each one it adds and takes them all out
// again after the test.
class BackButtonTest : public testsupport::EngineTest {
protected:
    void TearDown() override {
        // The handlers capture locals of the test body by reference, and those are already gone
        // here. One left subscribed would write to dead variables at the next back press, possibly
        // in another test.
        for (platform::ListenerToken t : tokens) BackButtonHandler::_pOnDeviceBackButtonPressed().Remove(t);
        EngineTest::TearDown();
    }
    // Subscribe through this rather than on the event directly, or the token is not recorded and
    // TearDown cannot remove the handler.
    void Listen(std::function<void(bool&)> handler) {
        tokens.push_back(BackButtonHandler::_pOnDeviceBackButtonPressed().Add(std::move(handler)));
    }
    // The back key is simulated as Escape. Frames are run before returning, so callers can check
    // the results straight away.
    static void PressBack() {
        InputSimulator::KeyPress(KeyCode::Escape);
        Frames(2);
    }
    std::vector<platform::ListenerToken> tokens;
};

// One bool travels by reference through the handlers in the order they were added. The first sets
// it to true, so the second records "screens:handled" and returns before counting, which leaves
// screenBacks at 0.
TEST_F(BackButtonTest, HandlersRunInOrderAndALaterOneSeesThePressTaken) {
    SceneObject::Create("Services")->AddComponent<BackButtonHandler>();
    std::vector<std::string> calls;
    Listen([&](bool& isHandled) {
        calls.push_back(isHandled ? "first:handled" : "first:open");
        isHandled = true;
    });
    // Like the screen facade's handler: it checks the flag first.
    int screenBacks = 0;
    Listen([&](bool& isHandled) {
        calls.push_back(isHandled ? "screens:handled" : "screens:open");
        if (isHandled) return;
        ++screenBacks;
        isHandled = true;
    });
    PressBack();
    EXPECT_EQ(calls, (std::vector<std::string>{"first:open", "screens:handled"}));
    EXPECT_EQ(screenBacks, 0);
    PressBack();
    // Two handlers on two presses give four entries, so calls[2] is the first handler's view of
    // the second press. It would read "first:handled" if the flag carried over.
    EXPECT_EQ(calls.size(), 4u) << "each press starts unhandled: " << calls[2];
    EXPECT_EQ(calls[2], "first:open");
}

// Blocks are held per source, so a withdrawal lifts only the caller's own. Of the three presses
// here, just the last gets through, which is why presses ends at 1.
TEST_F(BackButtonTest, BlocksFromSeveralSourcesDisableTheKeyUntilTheLastIsWithdrawn) {
    auto* handler = SceneObject::Create("Services")->AddComponent<BackButtonHandler>();
    int presses = 0;
    Listen([&](bool&) { ++presses; });
    Context loader("Loader");
    SceneObject* popup = SceneObject::Create("Popup");
    LogCapture log;
    BackButtonHandler::BlockBackButton(true, &loader);
    EXPECT_TRUE(log.Contains(LogType::Log, "[BackButtonHandler] BlockBackButton: True, Loader"));
    BackButtonHandler::BlockBackButton(true, popup);
    EXPECT_TRUE(handler->_pIsBackButtonDisabled());
    PressBack();
    BackButtonHandler::BlockBackButton(false, &loader);
    EXPECT_TRUE(log.Contains("BlockBackButton: False, Loader"));
    PressBack();
    EXPECT_EQ(presses, 0) << "the popup still blocks";
    // The popup goes away without withdrawing: its block lapses at the next change.
    platform::Destroy(popup);
    Frames(1);
    // The loader's block was already withdrawn above, so this call changes no request and the
    // destroyed popup's block still counts.
    BackButtonHandler::BlockBackButton(false, &loader);
    EXPECT_TRUE(handler->_pIsBackButtonDisabled()) << "withdrawing nothing refreshes nothing";
    Context other("Other");
    // Adding and withdrawing an unrelated block is a real change, which makes the state be worked
    // out again without the destroyed popup.
    BackButtonHandler::BlockBackButton(true, &other);
    BackButtonHandler::BlockBackButton(false, &other);
    EXPECT_FALSE(handler->_pIsBackButtonDisabled());
    PressBack();
    EXPECT_EQ(presses, 1);
}

TEST_F(BackButtonTest, OneInstanceOnlyAndNoHandlerIsWarnedAbout) {
    Context c;
    LogCapture log;
    BackButtonHandler::BlockBackButton(true, &c);
    EXPECT_TRUE(log.Contains(LogType::Warning, "[BackButtonHandler] BlockBackButton: No handler"));

    auto* first = SceneObject::Create("First")->AddComponent<BackButtonHandler>();
    SceneObject* second = SceneObject::Create("Second");
    second->AddComponent<BackButtonHandler>();
    EXPECT_TRUE(log.Contains("[BackButtonHandler] Instance already exists"));
    // The duplicate is still attached when AddComponent returns, so a frame has to pass before its
    // absence can be checked.
    Frames(1);
    EXPECT_EQ(second->GetComponent<BackButtonHandler>(), nullptr) << "the duplicate removed itself";
    EXPECT_EQ(BackButtonHandler::_pInstance(), first);
    platform::Destroy(&first->sceneObject());
    Frames(1);
    EXPECT_EQ(BackButtonHandler::_pInstance(), nullptr);
}

class InputBlockerTest : public uitest::UiTest {};

// A failed block is logged as an error, but its request is kept.
TEST_F(InputBlockerTest, BlockingWithoutAnEventSystemLogsAndLeavesInputUnblocked) {
    Context loader("Loader");
    LogCapture log;
    UGUIInputBlocker::RequestInputBlocked(true, &loader);
    EXPECT_TRUE(log.Contains("[UGUIInputBlocker] RequestInputBlocked: True from: Loader, priority: 0"));
    EXPECT_TRUE(log.Contains(LogType::Error, "[UGUIInputBlocker] SetInputBlocked: No current EventSystem"));
    EXPECT_FALSE(UGUIInputBlocker::_pIsInputBlocked());

    // The request stands: the next change of requests tries again and finds one now.
    platform::EventSystem* es = MakeEventSystem();
    Context second("Second");
    UGUIInputBlocker::RequestInputBlocked(true, &second, 2);
    EXPECT_TRUE(UGUIInputBlocker::_pIsInputBlocked());
    // Blocking works by disabling the event system component itself.
    EXPECT_FALSE(es->enabled());
}

TEST_F(InputBlockerTest, ClicksAreBlockedWhileAnyRequestStands) {
    SceneObject* services = SceneObject::Create("Services");
    auto* es = services->AddComponent<platform::EventSystem>();
    auto* holder = SceneObject::Create("UI");
    holder->transform().SetParent(&services->transform(), false);
    // With the parent's event system off, the one on the child is the one to be blocked, hence the
    // path /Services/UI in the log.
    es->enabled(false);
    es = holder->AddComponent<platform::EventSystem>();
    platform::Canvas* canvas = MakeCanvas();
    int clicks = 0;
    auto* img = MakeImage("Button", *canvas->rectTransform(), {0, 0}, {40, 40}, platform::Color::white());
    img->sceneObject().AddComponent<platform::Button>()->onClick().Add([&] { ++clicks; });
    auto click = [&] {
        platform::InputSimulator::Click({10, 10});
        Frames(3);
    };

    Context a("A"), b("B");
    LogCapture log;
    UGUIInputBlocker::RequestInputBlocked(true, &a);
    EXPECT_TRUE(log.Contains("[UGUIInputBlocker] SetInputBlocked: Blocking EventSystem: /Services/UI"));
    UGUIInputBlocker::RequestInputBlocked(true, &b, 3);
    click();
    EXPECT_EQ(clicks, 0);
    UGUIInputBlocker::RequestInputBlocked(false, &a);
    click();
    EXPECT_EQ(clicks, 0) << "B still blocks";
    // B made its request with priority 3 and withdraws it with the same value.
    UGUIInputBlocker::RequestInputBlocked(false, &b, 3);
    EXPECT_TRUE(log.Contains("[UGUIInputBlocker] SetInputBlocked: Unblocking EventSystem: /Services/UI"));
    EXPECT_TRUE(es->enabled());
    EXPECT_FALSE(UGUIInputBlocker::_pIsInputBlocked());
    click();
    // Only the click after unblocking counts. The two made while blocked are lost, not delivered
    // late.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(InputBlockerTest, UnblockingWithNothingBlockedIsAnError) {
    LogCapture log;
    // This calls the switching step directly, with no request behind it, so there is no event
    // system to enable again.
    UGUIInputBlocker::SetInputBlocked(false);
    EXPECT_TRUE(log.Contains(LogType::Error, "[UGUIInputBlocker] SetInputBlocked: No blocked EventSystem"));
}

}  // namespace
