// The frame's slots run in the table's order, in their phase, whenever they joined.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Component callbacks and replacement slot functions append their names to one shared list, which
// the tests compare with the expected sequence. The fixture empties the list and saves the slots'
// current functions before each test, then puts them back afterwards, so a test may join or leave
// those slots freely.
std::vector<std::string> g_calls;

class StepRecorder : public Component {
public:
    void OnUpdate() override { g_calls.push_back("Update"); }
    void OnFixedUpdate() override { g_calls.push_back("FixedUpdate"); }
    void OnLateUpdate() override { g_calls.push_back("LateUpdate"); }
};

// Takes over some slots for one test and gives them back to their subsystems after it.
class FrameOrderTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_calls.clear();
        for (FrameSlot slot : kSlots) _saved.push_back(Engine::Joined(slot));
    }
    void TearDown() override {
        // Saved functions pair with slots by index, so both loops must walk the same list in the
        // same order.
        for (size_t i = 0; i < kSlots.size(); ++i) Engine::Join(kSlots[i], _saved[i]);
        EngineTest::TearDown();
    }

    // A test that joins or leaves a slot not listed here would carry its change into later tests.
    static inline const std::vector<FrameSlot> kSlots = {FrameSlot::WindowRender, FrameSlot::Tweens,
                                                         FrameSlot::PhysicsWorld, FrameSlot::UiCanvases,
                                                         FrameSlot::WindowEvents, FrameSlot::InputLatch};
    std::vector<Engine::SlotFunction> _saved;
};

TEST_F(FrameOrderTest, SlotsRunInTableOrderBetweenTheComponentSteps) {
    // Joined backwards, so that the order seen can only come from the table.
    Engine::Join(FrameSlot::WindowRender, [] { g_calls.push_back("WindowRender"); });
    Engine::Join(FrameSlot::UiCanvases, [] { g_calls.push_back("UiCanvases"); });
    Engine::Join(FrameSlot::Tweens, [] { g_calls.push_back("Tweens"); });
    Engine::Join(FrameSlot::PhysicsWorld, [] { g_calls.push_back("PhysicsWorld"); });
    Engine::Join(FrameSlot::InputLatch, [] { g_calls.push_back("InputLatch"); });
    Engine::Join(FrameSlot::WindowEvents, [] { g_calls.push_back("WindowEvents"); });
    SceneObject::Create("Recorder")->AddComponent<StepRecorder>();
    Frames(1);
    // Drops what the warm-up frame recorded, leaving only the single step below to compare.
    g_calls.clear();

    // Stepping by exactly one fixed delta is expected to give one FixedUpdate and one PhysicsWorld
    // entry.
    Engine::Step(Time::fixedDeltaTime());
    const std::vector<std::string> expected = {"WindowEvents", "InputLatch", "FixedUpdate", "PhysicsWorld", "Update",
                                               "Tweens",       "LateUpdate", "UiCanvases",  "WindowRender"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(FrameOrderTest, ALeftSlotNoLongerRunsAndJoiningAgainReplaces) {
    Engine::Join(FrameSlot::Tweens, [] { g_calls.push_back("first"); });
    Engine::Join(FrameSlot::Tweens, [] { g_calls.push_back("second"); });
    Engine::Leave(FrameSlot::UiCanvases);
    Frames(1);
    EXPECT_EQ(g_calls, std::vector<std::string>{"second"});
    Engine::Leave(FrameSlot::Tweens);
    EXPECT_EQ(Engine::Joined(FrameSlot::Tweens), nullptr);
    Frames(1);
    // The list was not cleared after the first frame, so its one entry is from then; had the slot
    // run again, there would be two.
    EXPECT_EQ(g_calls, std::vector<std::string>{"second"});
}

}  // namespace
