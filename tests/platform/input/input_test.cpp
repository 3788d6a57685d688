// Input: per-frame pointer, touch and key states from simulated and SDL events, and axes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/app/screen.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/input_simulator.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Input without a window: a 540x960 virtual screen.
class InputTest : public testsupport::EngineTest {
protected:
    // A window left open by an earlier test is closed first, because with a window the screen
    // takes its size from that window and not from the virtual size. InputWindowTest runs this too
    // and then opens its own window.
    void SetUp() override {
        Window::Close();
        EngineTest::SetUp();
        Screen::SetVirtualSize(540, 960);
    }

public:
    // One frame's view of the primary pointer, compared as a whole so that a failure shows the
    // edges, the held state and the position together. It is public because the stream operator
    // outside the class has to name it. Positions compare exactly, which works because the tests
    // send whole numbers.
    struct PointerFrame {
        bool down, held, up;
        float x, y;
        bool operator==(const PointerFrame& o) const {
            return down == o.down && held == o.held && up == o.up && x == o.x && y == o.y;
        }
    };
    // Reads the state of the current frame and consumes nothing, so it can be called again before
    // the next Frames. The z check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    static PointerFrame Pointer() {
        const Vector3 p = Input::mousePosition();
        EXPECT_EQ(p.z, 0.0f);
        return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0), p.x, p.y};
    }

protected:
};

// GoogleTest finds this through the type's namespace and uses it to print both sides of a failed
// comparison.
std::ostream& operator<<(std::ostream& os, const InputTest::PointerFrame& f) {
    return os << "{down " << f.down << " held " << f.held << " up " << f.up << " at " << f.x << "," << f.y << "}";
}

TEST_F(InputTest, PressHoldMoveReleaseGiveOneFrameEdges) {
    // The simulator only queues events; Frames(1) runs the frame that applies them. Each step
    // below therefore queues first, advances one frame and then compares.
    InputSimulator::PointerDown({100, 200});
    EXPECT_FALSE(Input::GetMouseButton(0)) << "nothing applies before the next Input phase";
    Frames(1);
    EXPECT_EQ(Pointer(), (PointerFrame{true, true, false, 100, 200}));
    Frames(1);
    EXPECT_EQ(Pointer(), (PointerFrame{false, true, false, 100, 200}));
    InputSimulator::PointerMove({130, 250});
    Frames(1);
    EXPECT_EQ(Pointer(), (PointerFrame{false, true, false, 130, 250}));
    InputSimulator::PointerUp({140, 260});
    Frames(1);
    EXPECT_EQ(Pointer(), (PointerFrame{false, false, true, 140, 260}));
    Frames(1);
    // With nothing new queued the up edge is gone, while the position stays where the release left
    // it.
    EXPECT_EQ(Pointer(), (PointerFrame{false, false, false, 140, 260}));
    EXPECT_EQ(Input::touchCount(), 0) << "the mouse makes no touches";
}

// A press and a release of the same button or key are never merged into one frame, or a quick
// click would be lost to code that polls once per frame. The release waits in the queue for the
// next frame.
TEST_F(InputTest, PressAndReleaseInOneFrameAreSeenInConsecutiveFrames) {
    InputSimulator::Click({10, 20});
    InputSimulator::KeyPress(KeyCode::Space);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    // The two waiting events are the releases of the mouse button and of Space. Both presses were
    // applied in the same frame, since different keys do not hold each other back.
    EXPECT_EQ(Input::pendingEventCount(), 2);
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_EQ(Input::pendingEventCount(), 0);
}

TEST_F(InputTest, OtherMouseButtonsAreSeparateFromThePrimaryPointer) {
    InputSimulator::MouseButtonDown(1, {5, 5});
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // anyKeyDown counts mouse buttons as well as keys.
    EXPECT_TRUE(Input::anyKeyDown());
    // Button numbers out of range read as not held.
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FALSE(Input::GetMouseButton(-1));
}

TEST_F(InputTest, TwoFingersByIdWithPhasesAndThePrimaryPointer) {
    InputSimulator::TouchDown(3, {100, 100});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    Touch a = Input::GetTouch(0);
    EXPECT_EQ(a.fingerId, 3);
    EXPECT_EQ(a.phase, TouchPhase::Began);
    EXPECT_EQ(a.deltaPosition, Vector2::zero());
    EXPECT_TRUE(Input::GetMouseButtonDown(0)) << "the first finger is the primary pointer";

    // Finger 7 is queued before finger 3 moves, yet finger 3 keeps index 0: the list follows the
    // order of landing, and fingerId is what identifies a finger.
    InputSimulator::TouchDown(7, {300, 400});
    InputSimulator::TouchMove(3, {110, 95});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    a = Input::GetTouch(0);
    const Touch b = Input::GetTouch(1);
    EXPECT_EQ(a.fingerId, 3);
    EXPECT_EQ(a.phase, TouchPhase::Moved);
    // The delta is measured from the last frame's position: (110, 95) minus (100, 100) is (10,
    // -5).
    EXPECT_EQ(a.deltaPosition, Vector2(10, -5));
    EXPECT_EQ(b.fingerId, 7);
    EXPECT_EQ(b.phase, TouchPhase::Began);
    EXPECT_EQ(Input::mousePosition(), Vector3(110, 95, 0)) << "the second finger does not move the pointer";

    // A frame without events for a finger makes it Stationary and clears its delta, so an old
    // movement is not read twice.
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2::zero());
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);

    // The primary finger lifts: the pointer is released, the other finger stays a touch only.
    InputSimulator::TouchUp(3, {112, 96});
    InputSimulator::TouchCancel(7, {300, 400});
    Frames(1);
    // Both fingers stay in the list for the frame in which they end, so that code can still see
    // Ended or Canceled. Finger 3 also carries its last movement, from (110, 95) to (112, 96).
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(2, 1));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0) << "ended touches last one frame";
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// The touch version of the same rule: the lift waits one frame, so Began and Ended each get a
// frame of their own before the touch disappears.
TEST_F(InputTest, AFingerThatLandsAndLiftsInOneFrameIsSeenBeganThenEnded) {
    InputSimulator::TouchDown(0, {50, 50});
    InputSimulator::TouchUp(0, {50, 50});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, QuickTapsAtOnePlaceCountUp) {
    // Reads tapCount while the finger is down, then runs two frames after the lift: one shows
    // Ended, the next removes the touch. Each tap thus starts with no touch left over and index 0
    // is the new finger.
    auto tap = [](Vector2 at) {
        InputSimulator::TouchDown(0, at);
        Frames(1);
        const int count = Input::GetTouch(0).tapCount;
        InputSimulator::TouchUp(0, at);
        Frames(2);
        return count;
    };
    EXPECT_EQ(tap({200, 200}), 1);
    // A shift of (3, -2), under four pixels, still counts as the same place. The later jump to
    // (450, 800) does not, and starts again at 1.
    EXPECT_EQ(tap({203, 198}), 2);
    EXPECT_EQ(tap({200, 200}), 3);
    EXPECT_EQ(tap({450, 800}), 1) << "far away";
    // The next tap is at the same place as the last, so only the time between them can reset the
    // count.
    Frames(60);  // a second later
    EXPECT_EQ(tap({450, 800}), 1) << "too late";
}

TEST_F(InputTest, BackKeyIsEscapeFromBothKeys) {
    InputSimulator::KeyDown(KeyCode::Escape);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    InputSimulator::KeyUp(KeyCode::Escape);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));

    // A phone's back button arrives from SDL as AC_BACK; auto-repeats are not presses.
    SDL_Event e{};
    // The event is zeroed, so repeat is 0 and this first one counts as a real press.
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_AC_BACK;
    Input::HandleSdlEvent(e);
    // The same event marked as a repeat is dropped before it reaches the queue, which is why one
    // event is pending and not two.
    e.key.repeat = 1;
    Input::HandleSdlEvent(e);
    EXPECT_EQ(Input::pendingEventCount(), 1);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::None));
}

TEST_F(InputTest, KeyboardAxesAreSmoothedAndRawAxesAreNot) {
    InputSimulator::KeyDown(KeyCode::D);
    // Smoothing adds 3 per second: 10 frames of 1/60 s give 0.5. Twenty more would reach 1.5, so
    // the clamp holds the value at 1.
    Frames(10);  // 10/60 s at 3 per second
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-4);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    Frames(20);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f) << "clamped to 1";

    // Reversing snaps to 0 first, then moves towards -1.
    InputSimulator::KeyUp(KeyCode::D);
    // The release of D and the press of the left arrow apply in the same frame. The value drops
    // from 1 to 0 at once and then moves 2/60 s * 3 = 0.1 the other way. Without the snap it would
    // still be near 0.9.
    InputSimulator::KeyDown(KeyCode::LeftArrow);
    Frames(2);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.1f, 1e-4);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);

    // Released: back to 0 at the gravity rate.
    InputSimulator::KeyUp(KeyCode::LeftArrow);
    // Two frames are enough to bring -0.1 back to 0, and the value must stop there without passing
    // it.
    Frames(2);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.0f, 1e-4);

    InputSimulator::KeyDown(KeyCode::UpArrow);
    // Up and S drive the same axis in opposite directions, from different key pairs. The sum
    // counts, not the key pressed last.
    InputSimulator::KeyDown(KeyCode::S);  // both directions: they cancel
    Frames(5);
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
}

// Stick values up to 0.19 read as 0, and the rest is stretched to fill 0 to 1 as (v - 0.19) /
// 0.81. So 0.595 gives 0.405 / 0.81 = 0.5, and the axis starts from 0 at the edge instead of
// jumping. One frame is enough for GetAxis, as stick input is not smoothed like keys.
TEST_F(InputTest, StickAxesUseADeadZoneAndTheLargerSourceWins) {
    struct Case {
        Vector2 stick;
        float horizontal, vertical;
    };
    const Case cases[] = {
        {{0.1f, -0.15f}, 0, 0},                      // inside the dead zone
        {{1.0f, -1.0f}, 1, -1},                      // full deflection
        {{0.595f, 0}, (0.595f - 0.19f) / 0.81f, 0},  // rescaled past the dead zone
        {{-0.19f, 0.5f}, 0, (0.5f - 0.19f) / 0.81f},
    };
    for (const Case& c : cases) {
        InputSimulator::Stick(c.stick);
        Frames(1);
        EXPECT_NEAR(Input::GetAxis("Horizontal"), c.horizontal, 1e-5) << c.stick.x;
        EXPECT_NEAR(Input::GetAxisRaw("Vertical"), c.vertical, 1e-5) << c.stick.y;
    }
    // After rescaling the stick gives about 0.14 to the right and the key gives -1. The one
    // further from 0 is taken whole; adding them would give about -0.86.
    InputSimulator::Stick({0.3f, 0});
    InputSimulator::KeyDown(KeyCode::A);
    Frames(1);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f) << "the key is further from 0 than the stick";
}

TEST_F(InputTest, BadQueriesLogAndReadNeutral) {
    LogCapture log;
    EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw("Jump"), 0.0f);
    // The two queries share one record of reported names, so a bad name asked for every frame does
    // not flood the log. The count is checked before GetTouch, which logs an error of its own.
    EXPECT_EQ(log.Count(LogType::Error), 1) << "reported once per name";
    EXPECT_TRUE(log.Contains("Jump"));
    // No finger is down, so index 0 does not exist. The touch returned has fingerId -1, which
    // tells it from a real finger.
    EXPECT_EQ(Input::GetTouch(0).fingerId, -1);
    EXPECT_TRUE(log.Contains(LogType::Error, "GetTouch"));
    EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(200)));
}

TEST_F(InputTest, TextTypedThisFrame) {
    // SDL's text event holds 32 bytes, fewer than this string. The pieces must join again within
    // one frame with the two-byte é intact, and the text is gone a frame later.
    InputSimulator::Text("héllo, a text longer than one SDL text event can carry");
    Frames(1);
    EXPECT_EQ(Input::inputString(), "héllo, a text longer than one SDL text event can carry");
    Frames(1);
    EXPECT_EQ(Input::inputString(), "");
}

TEST_F(InputTest, EngineResetDropsHeldStateAndQueuedEvents) {
    InputSimulator::PointerDown({1, 1});
    InputSimulator::TouchDown(1, {2, 2});
    Frames(1);
    // This key press is still queued when the reset comes, while the button and the touch are
    // already applied. The frame after the reset shows that the press was dropped and not merely
    // delayed.
    InputSimulator::KeyDown(KeyCode::W);
    Engine::Reset();
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::pendingEventCount(), 0);
    Frames(1);
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
}

// SDL events from a real (offscreen) window reach Input through the window's event poll.
class InputWindowTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        WindowSettings s;
        s.width = 160;
        s.height = 120;
        s.headless = true;
        s.vsync = false;
        window = Window::Open(s);
        // A skip here leaves out the test body but still runs TearDown, so closing must also work
        // when no window was opened.
        if (!window) GTEST_SKIP() << "no offscreen GL ES window on this machine";
    }
    void TearDown() override {
        Window::Close();
        InputTest::TearDown();
    }
    // SDL copies the event into its queue, so a caller may change its own and push it again. A
    // result of 1 means queued. The ASSERT leaves only this helper, not the test that called it.
    void Push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Set by SetUp and not owned here: Window::Close ends the window's life.
    Window* window = nullptr;
};

TEST_F(InputWindowTest, MouseEventsInWindowPointsBecomePixelsFromTheBottomLeft) {
    // With a window open the screen follows its pixel size, not the 540x960 set by the base
    // fixture.
    ASSERT_EQ(Screen::width(), window->pixelWidth());
    const float h = static_cast<float>(window->pixelHeight());
    Frames(1);  // attached at the first frame
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(window->sdlWindow());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 40;
    e.button.y = 30;
    Push(e);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0)) << "seen in the frame its poll ran";
    // SDL counts y down from the top and Input counts it up from the bottom, so 30 becomes h - 30.
    EXPECT_EQ(Input::mousePosition(), Vector3(40, h - 30, 0));

    // Mouse events SDL makes up from fingers are ignored: fingers report themselves.
    e.type = SDL_MOUSEBUTTONUP;
    // The release is marked as made up from a touch. Were it not ignored, it would end the real
    // press, which is checked as still held below.
    e.button.which = SDL_TOUCH_MOUSEID;
    Push(e);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 991;
    // SDL gives finger positions as fractions of the window from its top left, so 0.75 down is
    // 0.25 up from the bottom.
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.75f;
    Push(f);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(0.25f * window->pixelWidth(), 0.25f * h));
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0) << "SDL's finger ids become small ids";
}

}  // namespace
