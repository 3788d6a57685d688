// PlayerInput over the engine's real pointer input: per-frame deltas and short vertical swipes.
#include "game/player_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input_simulator.h"
#include "support/engine_fixture.h"

namespace {

using platform::InputSimulator;
using platform::Vector2;

class PlayerInputTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlayerInput::ResetForTests();
        input._OnSwipeUp.Add([this] { ++swipesUp; });
        input._OnSwipeDown.Add([this] { ++swipesDown; });
        input._OnMouseDown.Add([this] { ++downs; });
        input._OnMouseUp.Add([this] { ++ups; });
    }
    void TearDown() override {
        PlayerInput::ResetForTests();
        EngineTest::TearDown();
    }
    // One frame, then the reading the player would take in it.
    void Step() {
        Frames(1);
        input.Update();
    }

    PlayerInput input;
    int swipesUp = 0, swipesDown = 0, downs = 0, ups = 0;
};

TEST_F(PlayerInputTest, DeltasFollowTheFingerAndReleaseResetsThem) {
    Vector2 at(300, 500);
    InputSimulator::PointerDown(at);
    Step();
    EXPECT_EQ(downs, 1);
    // The first frame of a press never jumps.
    EXPECT_FLOAT_EQ(PlayerInput::_pDeltaTouchX(), 0.0f);
    EXPECT_FLOAT_EQ(PlayerInput::_pDeltatouchY(), 0.0f);

    // Held still: nothing moves, frame after frame.
    for (int i = 0; i < 5; ++i) {
        Step();
        EXPECT_FLOAT_EQ(PlayerInput::_pDeltaTouchX(), 0.0f);
        EXPECT_FLOAT_EQ(PlayerInput::_pDeltatouchY(), 0.0f);
    }

    const Vector2 moves[] = {{7, -3}, {-12, 4}, {0, 25}};
    for (const Vector2 m : moves) {
        at = at + m;
        InputSimulator::PointerMove(at);
        Step();
        EXPECT_FLOAT_EQ(PlayerInput::_pDeltaTouchX(), m.x);
        EXPECT_FLOAT_EQ(PlayerInput::_pDeltatouchY(), m.y);
    }

    // Releasing after a move: both deltas are 0 in the release frame and stay 0.
    at = at + Vector2(9, 9);
    InputSimulator::PointerMove(at);
    Step();
    ASSERT_FLOAT_EQ(PlayerInput::_pDeltaTouchX(), 9.0f);
    InputSimulator::PointerUp(at);
    Step();
    EXPECT_EQ(ups, 1);
    EXPECT_FLOAT_EQ(PlayerInput::_pDeltaTouchX(), 0.0f);
    EXPECT_FLOAT_EQ(PlayerInput::_pDeltatouchY(), 0.0f);
    Step();
    EXPECT_FLOAT_EQ(PlayerInput::_pDeltaTouchX(), 0.0f);

    // The next press starts from its own position, not from where the last one ended.
    InputSimulator::PointerDown({900, 100});
    Step();
    EXPECT_FLOAT_EQ(PlayerInput::_pDeltaTouchX(), 0.0f);
    EXPECT_FLOAT_EQ(PlayerInput::_pDeltatouchY(), 0.0f);
}

// A press moved by (dx, dy) over `frames` frames of 1/60 s, then released.
TEST_F(PlayerInputTest, OnlyShortMostlyVerticalDragsOverTwentyPixelsAreSwipes) {
    struct Case {
        const char* what;
        float dx, dy;
        int frames;
        int up, down;
    };
    const Case cases[] = {
        {"30 up in 0.3 s, 10 sideways", 10, 30, 18, 1, 0},
        {"30 down in 0.3 s", -5, -30, 18, 0, 1},
        {"exactly 20 up", 0, 20, 12, 0, 0},
        {"21 up", 0, 21, 12, 1, 0},
        {"30 up held 0.6 s", 0, 30, 36, 0, 0},
        {"30 up and 40 sideways", 40, 30, 18, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        swipesUp = swipesDown = 0;
        const Vector2 from(500, 800);
        InputSimulator::PointerDown(from);
        Step();
        for (int i = 1; i <= c.frames; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(c.frames);
            InputSimulator::PointerMove(from + Vector2(c.dx * t, c.dy * t));
            Step();
        }
        InputSimulator::PointerUp(from + Vector2(c.dx, c.dy));
        Step();
        EXPECT_EQ(swipesUp, c.up);
        EXPECT_EQ(swipesDown, c.down);
        Step();
    }
}

// The readings are class-wide: a new reader (after a scene reload) sees the same values.
TEST_F(PlayerInputTest, ReadingsAreSharedByEveryReaderAndANewOneStartsAtRest) {
    InputSimulator::PointerDown({100, 100});
    Step();
    InputSimulator::PointerMove({115, 100});
    Step();
    EXPECT_FLOAT_EQ(PlayerInput::_pDeltaTouchX(), 15.0f);

    // The next scene's reader, with the finger still down: no leftover movement, and no
    // jump from where the last reader saw the finger.
    PlayerInput other;
    EXPECT_FLOAT_EQ(PlayerInput::_pDeltaTouchX(), 0.0f);
    InputSimulator::PointerMove({120, 100});
    Frames(1);
    other.Update();
    EXPECT_FLOAT_EQ(PlayerInput::_pDeltaTouchX(), 0.0f);
    InputSimulator::PointerMove({130, 100});
    Frames(1);
    other.Update();
    EXPECT_FLOAT_EQ(PlayerInput::_pDeltaTouchX(), 10.0f);
}

}  // namespace
