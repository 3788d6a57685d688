// Application events: focus, pause and quit reach components in the AppEvents phase, once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/app/app_events.h"
#include "platform/app/application.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Every recorder writes here and every test reads from here, so a leftover entry would show up in
// the next expectation. SetUp clears it and Take() empties it.
std::vector<std::string> g_events;

// Records application events, and each frame's update, so their order is visible.
class AppRecorder : public Component {
public:
    // The frame number in each entry lets a test prove that an event and an update ran in the same
    // frame, not just in the right order.
    void OnUpdate() override { g_events.push_back("Update" + std::to_string(Time::frameCount())); }
    void OnApplicationFocus(bool focused) override {
        g_events.push_back(std::string("Focus(") + (focused ? "true" : "false") + ")" +
                           std::to_string(Time::frameCount()));
    }
    void OnApplicationPause(bool paused) override {
        g_events.push_back(std::string("Pause(") + (paused ? "true" : "false") + ")" +
                           std::to_string(Time::frameCount()));
    }
    void OnApplicationQuit() override { g_events.push_back("Quit" + std::to_string(Time::frameCount())); }
};

using Events = std::vector<std::string>;

// Swapping leaves g_events empty, so each call returns only what was recorded since the previous
// one.
Events Take() {
    Events out;
    out.swap(g_events);
    return out;
}

class AppEventsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Window::Close();
        EngineTest::SetUp();
        g_events.clear();
        SceneObject::Create("App")->AddComponent<AppRecorder>();
        Frames(1);  // the recorder's first frame
        Take();
    }
};

TEST_F(AppEventsTest, BackgroundingGivesFocusLostAndOnePauseBeforeTheFramesUpdates) {
    // Frames(1) moves the counter on by one before components run, so the expected entries carry
    // the current count plus one.
    const auto frame = std::to_string(Time::frameCount() + 1);
    // A phone sends all of these when it goes to the background.
    AppEvents::Simulate(AppEventKind::FocusLost);
    AppEvents::Simulate(AppEventKind::EnterBackground);
    AppEvents::Simulate(AppEventKind::EnterBackground);
    EXPECT_TRUE(g_events.empty()) << "nothing is delivered outside the frame";
    // Duplicates still count while they wait. They are merged on delivery, where the second
    // EnterBackground finds the application already paused.
    EXPECT_EQ(AppEvents::pendingCount(), 3);
    Frames(1);
    EXPECT_EQ(Take(), (Events{"Focus(false)" + frame, "Pause(true)" + frame, "Update" + frame}));
    EXPECT_TRUE(AppEvents::paused());
    EXPECT_FALSE(Application::isFocused());

    AppEvents::Simulate(AppEventKind::EnterBackground);  // minimised while in the background
    Frames(1);
    EXPECT_EQ(Take().size(), 1u) << "only the update";

    const auto next = std::to_string(Time::frameCount() + 1);
    // Delivery keeps the order of arrival: the first EnterForeground unpauses, FocusGained
    // follows, and the last EnterForeground changes nothing.
    AppEvents::Simulate(AppEventKind::EnterForeground);
    AppEvents::Simulate(AppEventKind::FocusGained);
    AppEvents::Simulate(AppEventKind::EnterForeground);
    Frames(1);
    EXPECT_EQ(Take(), (Events{"Pause(false)" + next, "Focus(true)" + next, "Update" + next}));
}

TEST_F(AppEventsTest, QuitIsDeliveredOnceAndRequestsTheQuit) {
    AppEvents::Simulate(AppEventKind::Quit);
    AppEvents::Simulate(AppEventKind::Quit);
    // Simulate only queues the event, so the engine learns of the quit when the frame delivers it.
    EXPECT_FALSE(Engine::quitRequested());
    Frames(1);
    const Events got = Take();
    // One Quit for the two queued events, plus the update, which still runs in the frame that
    // delivers the quit.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rfind("Quit", 0), 0u);
    EXPECT_TRUE(Engine::quitRequested());
    EXPECT_TRUE(AppEvents::quitDelivered());
    // Both other ways to quit are tried after delivery, and neither may reach the component a
    // second time.
    AppEvents::DeliverQuitNow();
    Application::Quit();
    Frames(1);
    EXPECT_EQ(Take().size(), 1u) << "only the update: the quit went out already";
}

TEST_F(AppEventsTest, QuitAtExitIsDeliveredAtOnceAndAResetStartsOver) {
    AppEvents::DeliverQuitNow();
    // No frame runs in between, so the entry carries the current frame number, not the next one.
    EXPECT_EQ(Take(), (Events{"Quit" + std::to_string(Time::frameCount())}));
    Engine::Reset();
    EXPECT_FALSE(AppEvents::quitDelivered());
    EXPECT_TRUE(AppEvents::focused());
    EXPECT_FALSE(AppEvents::paused());
}

// Window events from SDL become the same application events.
class AppWindowEventsTest : public AppEventsTest {
protected:
    void SetUp() override {
        WindowSettings s;
        s.width = 96;
        s.height = 96;
        s.headless = true;
        s.vsync = false;
        // The base SetUp closes any open window, so it has to run before Window::Open.
        AppEventsTest::SetUp();
        window = Window::Open(s);
        if (!window) GTEST_SKIP() << "no offscreen GL ES window on this machine";
        Frames(2);  // attached, and whatever the window itself reported is delivered
        Take();
    }
    void TearDown() override {
        Window::Close();
        AppEventsTest::TearDown();
    }
    // The event carries the open window's SDL id, as a real one would. SDL_PushEvent returns 1
    // when the event was queued, 0 when a filter dropped it and a negative value on error.
    void PushWindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window->sdlWindow());
        e.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // Stays null when no window could be opened. It is released through Window::Close, not deleted
    // here.
    Window* window = nullptr;
};

TEST_F(AppWindowEventsTest, MinimiseRestoreAndCloseFromSdl) {
    // An offscreen window may or may not hold focus. Losing focus is reported only if it was held,
    // so the frame gives three entries or two.
    const bool wasFocused = AppEvents::focused();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    SDL_Event bg{};
    bg.type = SDL_APP_DIDENTERBACKGROUND;
    SDL_PushEvent(&bg);
    Frames(1);
    Events got = Take();
    ASSERT_EQ(got.size(), wasFocused ? 3u : 2u);
    if (wasFocused) {
        EXPECT_EQ(got[0].rfind("Focus(false)", 0), 0u);
    }
    // The update is last, so the pause is second from the end: index 1 of three entries, or index
    // 0 of two. Minimising and SDL's background event together give this single pause.
    EXPECT_EQ(got[got.size() - 2].rfind("Pause(true)", 0), 0u);
    EXPECT_FALSE(AppEvents::focused());

    // Restoring ends the pause but does not bring focus back, which leaves the pause entry and the
    // update.
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    Frames(1);
    got = Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rfind("Pause(false)", 0), 0u);

    // The window's close event and SDL_QUIT both ask to quit, and arriving in one frame they are
    // delivered as one.
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Frames(1);
    got = Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rfind("Quit", 0), 0u);
    EXPECT_TRUE(Engine::quitRequested());
}

}  // namespace
