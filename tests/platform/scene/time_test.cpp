// Game, unscaled and fixed-step time as the frame loop advances them.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

using namespace platform;

namespace {

class StepCounter : public Component {
public:
    int fixedSteps = 0;
    float lastFixedDelta = 0;
    void OnFixedUpdate() override {
        ++fixedSteps;
        lastFixedDelta = Time::deltaTime();
    }
};

class TimeTest : public testsupport::EngineTest {};

TEST_F(TimeTest, ScaledAndUnscaledClocksAndFixedStepsFollowTheTimeScale) {
    auto* counter = SceneObject::Create("C")->AddComponent<StepCounter>();
    Frames(1);  // first-frame steps; the counter joins the fixed steps from here
    counter->fixedSteps = 0;
    const double t0 = Time::time(), u0 = Time::unscaledTime();

    Frames(50, 0.02);  // one second at the default 0.02 s step
    EXPECT_EQ(counter->fixedSteps, 50);
    EXPECT_FLOAT_EQ(counter->lastFixedDelta, 0.02f);
    EXPECT_NEAR(Time::time() - t0, 1.0, 1e-4);

    Time::timeScale(0.5f);
    Frames(50, 0.02);
    EXPECT_EQ(counter->fixedSteps, 75);  // half the game time, half the steps
    EXPECT_NEAR(Time::time() - t0, 1.5, 1e-4);
    EXPECT_NEAR(Time::unscaledTime() - u0, 2.0, 1e-4);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.01f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.02f);

    Time::timeScale(0);
    Frames(10, 0.02);
    EXPECT_EQ(counter->fixedSteps, 75);                                           // paused: no physics steps
    EXPECT_NEAR(Time::realtimeSinceStartup() - Time::unscaledTime(), 0.0, 1e-6);  // deterministic real time

    // A stall is clamped to the longest accepted frame.
    Time::timeScale(1);
    const double before = Time::time();
    Frames(1, 5.0);
    EXPECT_NEAR(Time::time() - before, Time::maximumDeltaTime(), 1e-6);
}

}  // namespace
