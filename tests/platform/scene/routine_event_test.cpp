// Routines with every kind of wait, and multicast events changed while they are raised.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

class Host : public Component {};

std::vector<std::string> g_trace;

Routine Waits(std::shared_ptr<AsyncOperation> op, bool* flag) {
    g_trace.push_back("start");
    co_await NextFrame{};
    g_trace.push_back("next@" + std::to_string(Time::frameCount()));
    co_await WaitForSeconds{0.5};
    g_trace.push_back("seconds");
    co_await WaitUntil{[flag] { return *flag; }};
    g_trace.push_back("until");
    co_await op;
    g_trace.push_back("op");
    co_await WaitForEndOfFrame{};
    g_trace.push_back("eof");
}

Routine Inner() {
    g_trace.push_back("inner-start");
    co_await NextFrame{};
    g_trace.push_back("inner-end");
}

Routine Outer() {
    co_await Inner();
    g_trace.push_back("outer-after");
}

Routine Forever(int* ticks) {
    for (;;) {
        ++*ticks;
        co_await NextFrame{};
    }
}

Routine ThrowsLater() {
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
}

class Routines : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_trace.clear();
        host = SceneObject::Create("Host")->AddComponent<Host>();
    }
    Host* host = nullptr;
};

TEST_F(Routines, EveryWaitKindResumesAtItsMoment) {
    auto op = std::make_shared<AsyncOperation>();
    bool flag = false;
    const std::int64_t startFrame = Time::frameCount();
    RoutineHandle h = host->StartRoutine(Waits(op, &flag));
    EXPECT_EQ(g_trace, (std::vector<std::string>{"start"}));  // ran at once to its first wait
    Frames(1);
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_EQ(g_trace[1], "next@" + std::to_string(startFrame + 1));
    Frames(29);  // 0.483 s of game time: not yet
    EXPECT_EQ(g_trace.size(), 2u);
    Frames(2);
    EXPECT_EQ(g_trace.back(), "seconds");
    Frames(3);
    EXPECT_EQ(g_trace.back(), "seconds");
    flag = true;
    Frames(1);
    EXPECT_EQ(g_trace.back(), "until");
    Frames(2);
    EXPECT_EQ(g_trace.back(), "until");
    op->Complete();
    Frames(1);
    // The operation's wait and the end-of-frame wait both end in this frame.
    EXPECT_EQ(g_trace.back(), "eof");
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, NestedRoutineRunsInsideItsCaller) {
    host->StartRoutine(Outer());
    EXPECT_EQ(g_trace, (std::vector<std::string>{"inner-start"}));
    Frames(1);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"inner-start", "inner-end", "outer-after"}));
}

TEST_F(Routines, StoppedRoutinesAndRoutinesOfDeadOrInactiveOwnersDoNotRun) {
    int a = 0, b = 0, c = 0;
    RoutineHandle ha = host->StartRoutine(Forever(&a));
    auto* other = SceneObject::Create("Other")->AddComponent<Host>();
    other->StartRoutine(Forever(&b));
    auto* third = SceneObject::Create("Third")->AddComponent<Host>();
    third->StartRoutine(Forever(&c));
    Frames(2);
    EXPECT_EQ(a, 3);
    ha.Stop();
    EXPECT_FALSE(ha.IsRunning());
    Destroy(&other->sceneObject());
    third->sceneObject().SetActive(false);
    Frames(3);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);  // resumed once more in the frame that destroyed its owner
    EXPECT_EQ(c, 3);
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
    // Reactivating does not revive a routine; starting on an inactive object is refused.
    third->sceneObject().SetActive(true);
    Frames(1);
    EXPECT_EQ(c, 3);
    third->sceneObject().SetActive(false);
    LogCapture log;
    EXPECT_FALSE(third->StartRoutine(Forever(&c)).IsRunning());
    EXPECT_TRUE(log.Contains(LogType::Error, "inactive"));
}

// Stopping an owner's routines visits that owner's own: tearing down N owners costs a
// number of visits proportional to N, however many routines run in all.
TEST_F(Routines, TearingDownManyOwnersVisitsOnlyTheirOwnRoutines) {
    int ticks = 0;
    for (const int owners : {500, 4000}) {
        std::vector<SceneObject*> objects;
        for (int i = 0; i < owners; ++i) {
            SceneObject* o = SceneObject::Create("Owner");
            auto* h = o->AddComponent<Host>();
            h->StartRoutine(Forever(&ticks));
            h->StartRoutine(Forever(&ticks));
            objects.push_back(o);
        }
        Frames(1);
        ASSERT_EQ(RoutineScheduler::RunningCount(), static_cast<std::size_t>(2 * owners));
        // One owner stopped early leaves the others' routines running, in their order.
        objects[1]->GetComponent<Host>()->StopAllRoutines();
        EXPECT_EQ(RoutineScheduler::RunningCount(), static_cast<std::size_t>(2 * owners - 2));
        const int before = ticks;
        Frames(1);
        EXPECT_EQ(ticks - before, 2 * owners - 2);
        const std::uint64_t visits = RoutineScheduler::OwnerStopVisits();
        for (SceneObject* o : objects) DestroyImmediate(o);
        EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
        EXPECT_EQ(RoutineScheduler::OwnerStopVisits() - visits, static_cast<std::uint64_t>(2 * owners - 2));
        // The freed states serve the next routines.
        const int after = ticks;
        host->StartRoutine(Forever(&ticks));
        Frames(1);
        EXPECT_EQ(ticks - after, 2);
        host->StopAllRoutines();
    }
}

TEST_F(Routines, ExceptionEndsOnlyThatRoutineAndIsLoggedWithItsOwner) {
    LogCapture log;
    int ticks = 0;
    host->StartRoutine(ThrowsLater());
    host->StartRoutine(Forever(&ticks));
    Frames(3);
    EXPECT_TRUE(log.Contains(LogType::Exception, "routine failed"));
    EXPECT_TRUE(log.Contains("Host"));
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(RoutineScheduler::RunningCount(), 1u);
}

struct Listener {
    std::vector<int>* seen;
    int id;
    void On(int v) { seen->push_back(id * 100 + v); }
};

TEST(Event, OrderedSnapshotSemanticsWithMembersAndTokens) {
    Event<int> e;
    std::vector<int> seen;
    Listener one{&seen, 1}, two{&seen, 2};
    e.Add(&one, &Listener::On);
    ListenerToken late;
    ListenerToken self = e.Add([&](int v) {
        seen.push_back(v);
        // Changes during a raise act from the next raise.
        e.Remove(&one, &Listener::On);
        if (!late) late = e.Add([&](int x) { seen.push_back(1000 + x); });
    });
    e.Add(&two, &Listener::On);

    e.Raise(1);
    EXPECT_EQ(seen, (std::vector<int>{101, 1, 201}));
    seen.clear();
    e.Raise(2);
    EXPECT_EQ(seen, (std::vector<int>{2, 202, 1002}));

    seen.clear();
    e.Remove(self);
    e.Remove(self);                 // absent: harmless
    e.Remove(&one, &Listener::On);  // absent: harmless
    e.Remove(&two, &Listener::On);
    e.Raise(3);
    EXPECT_EQ(seen, (std::vector<int>{1003}));
    EXPECT_EQ(e.Count(), 1u);
}

}  // namespace
