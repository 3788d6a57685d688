// The action queue driven the way its owners drive it: actions added in every start mode,
// started by the DoActions forms, completed, cancelled and grouped, with the order of its
// events recorded; and the one-shot listeners of AutoEvent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/util/action_queue.h"
#include "framework/util/auto_event.h"
#include "framework/util/simple_integer_id_generator.h"
#include "platform/core/log.h"

using platform::LogCapture;
using EActionStart = ActionQueue::EActionStart;
using EActionState = ActionQueue::EActionState;
using EActionRemovePolicy = ActionQueue::EActionRemovePolicy;

namespace {

// A queue whose events and actions write into one journal.
struct JournalQueue {
    // The name shows up in the queue's log lines as "[ActionQueue:test]", which the remove policy
    // test looks for.
    ActionQueue queue{"test"};
    std::vector<std::string> journal;
    JournalQueue() {
        // The listeners keep a pointer to this object, so a JournalQueue has to stay where it was
        // built and must not be copied or moved.
        queue._pOnActionStarted().Add([this](int id) { journal.push_back("started " + std::to_string(id)); });
        queue._pOnActionEnded().Add([this](int id) { journal.push_back("ended " + std::to_string(id)); });
        queue._pOnAllActionsEnded().Add([this] { journal.push_back("all ended"); });
    }
    int Add(const std::string& name, bool isAsync = false, const std::string& group = "",
            EActionStart start = EActionStart::LAST) {
        // Returns the id the queue gave, which the tests use to complete or cancel the action. The
        // body only writes its name, so an asynchronous action stays active until the test calls
        // OnActionComplete.
        return queue.AddAction([this, name] { journal.push_back("run " + name); }, {}, isAsync, name, group, start);
    }
};

}  // namespace

TEST(ActionQueue, SynchronousBatchEndsWithAllEndedAndEmptiesItself) {
    JournalQueue q;
    const int a = q.Add("A");
    const int b = q.Add("B");
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(q.queue._pTotalCount(), 2);
    // Without a limit the whole batch runs inside this call. A synchronous action ends as soon as
    // its body returns, so A's "ended" comes before B's "started".
    q.queue.DoActions();
    const std::string sa = std::to_string(a), sb = std::to_string(b);
    EXPECT_EQ(q.journal, (std::vector<std::string>{"started " + sa, "run A", "ended " + sa, "started " + sb, "run B",
                                                   "ended " + sb, "all ended"}));
    EXPECT_EQ(q.queue._pTotalCount(), 0);
    EXPECT_TRUE(q.queue._pIsAllActionsEnded());
    // Ids go on increasing after the reset, and across queues.
    ActionQueue other;
    EXPECT_GT(other.AddAction([] {}), b);
    EXPECT_EQ(other._pName(), "unnamed queue");
    // An action without a function is refused, and -1 stands in for the id.
    EXPECT_EQ(q.queue.AddAction({}), -1);
}

TEST(ActionQueue, NextInsertsBeforeWaitingActionsAndNowStartsAtOnce) {
    JournalQueue q;
    q.Add("A");
    q.Add("B", false, "", EActionStart::NEXT);
    q.Add("C", false, "", EActionStart::NEXT);
    // Each NEXT goes to the front of the waiting actions: A, then B A, then C B A. The limit of 1
    // lets only C run, although C has already ended when the call returns.
    q.queue.DoActions(1);
    q.Add("N", false, "", EActionStart::NOW);  // runs inside AddAction, before the remaining waiting ones
    q.queue.DoActions();
    std::vector<std::string> runs;
    for (const auto& line : q.journal)
        if (line.rfind("run ", 0) == 0) runs.push_back(line.substr(4));
    EXPECT_EQ(runs, (std::vector<std::string>{"C", "N", "B", "A"}));
}

TEST(ActionQueue, AsynchronousActionsCountAgainstTheLimit) {
    JournalQueue q;
    // Being asynchronous, these stay active after their bodies return and so use up the limit.
    const int a = q.Add("A", true);
    q.Add("B", true);
    q.Add("C", true);
    q.queue.DoActions(1);
    EXPECT_EQ(q.queue._pActiveCount(), 1);
    q.queue.DoActions(2);  // one is running: exactly one more starts
    EXPECT_EQ(q.queue._pActiveCount(), 2);
    // Completing an action frees its place but starts nothing: the count stays at 1 until
    // DoActions is called again.
    q.queue.OnActionComplete(a);
    EXPECT_EQ(q.queue._pActiveCount(), 1);
    EXPECT_EQ(q.journal.back(), "ended " + std::to_string(a));
    // B is still running, so there is room for one more. C takes it and nothing is left waiting.
    q.queue.DoActions(2);
    EXPECT_EQ(q.queue._pActiveCount(), 2);
    EXPECT_FALSE(q.queue._pIsNextAction());
}

TEST(ActionQueue, TimeBudgetStartsAtLeastOneAction) {
    JournalQueue q;
    q.Add("A");
    q.Add("B");
    // The first question comes at once; by the second a second has passed.
    std::vector<double> readings = {0.0, 0.0, 1.0, 2.0};
    // The index stops at the last reading, so the test does not depend on how often the queue asks
    // for the time.
    std::size_t reading = 0;
    q.queue.DoActions(0.5, [&] { return readings[std::min(reading++, readings.size() - 1)]; });
    // Three lines are A's "started", "run" and "ended", so B was not begun.
    ASSERT_EQ(q.journal.size(), 3u);
    EXPECT_EQ(q.journal[1], "run A");
    // A has ended but is still counted: by default, ended actions stay in the queue until all have
    // ended.
    EXPECT_EQ(q.queue._pTotalCount(), 2);
    EXPECT_TRUE(q.queue._pIsNextAction());
}

TEST(ActionQueue, CancellingAWaitingActionEndsItThenSkipsIt) {
    JournalQueue q;
    const int a = q.Add("A");
    const int b = q.Add("B");
    // A waiting action that is cancelled reports "ended" at once, without ever having reported
    // "started". Listeners must not expect the two in pairs.
    q.queue.CancelAction(a);
    EXPECT_EQ(q.journal, (std::vector<std::string>{"ended " + std::to_string(a)}));
    q.queue.DoActions();
    EXPECT_EQ(q.journal, (std::vector<std::string>{"ended " + std::to_string(a), "started " + std::to_string(b),
                                                   "run B", "ended " + std::to_string(b), "all ended"}));
}

TEST(ActionQueue, CancellingTheLastWaitingActionEndsTheQueue) {
    // Nothing is left that could ever run: the queue says so and empties itself at once.
    JournalQueue q;
    const int a = q.Add("A", true);
    const int b = q.Add("B");
    q.queue.DoActions(1);
    q.queue.CancelAction(b);
    // B was cancelled while A was still running, so A's completion is what ends the queue, with no
    // further DoActions.
    q.queue.OnActionComplete(a);
    EXPECT_EQ(q.journal.back(), "all ended");
    EXPECT_EQ(q.queue._pTotalCount(), 0);
}

TEST(ActionQueue, GroupsAreCancelledAndAskedAboutTogether) {
    JournalQueue q;
    const int a = q.Add("A", true, "net");
    q.Add("B", true, "net");
    const int c = q.Add("C", true, "ui");
    // Starts A only, so the cancel below meets one running and one waiting action of "net" and has
    // to end both.
    q.queue.DoActions(1);
    EXPECT_FALSE(q.queue.IsAllActionsEnded("net"));
    // A group with no actions counts as ended.
    EXPECT_TRUE(q.queue.IsAllActionsEnded("unknown"));
    q.queue.CancelActions("net");
    EXPECT_TRUE(q.queue.IsAllActionsEnded("net"));
    EXPECT_FALSE(q.queue.IsAllActionsEnded("ui"));
    EXPECT_EQ(q.queue._pActiveCount(), 0);
    q.queue.OnActionComplete(a);  // a result after the cancel is ignored
    q.queue.DoActions();
    // C has run but is not complete, so no "ended" follows yet. B, cancelled while waiting, is
    // passed over.
    EXPECT_EQ(q.journal.back(), "run C");
    q.queue.OnActionComplete(c);
    EXPECT_EQ(q.journal.back(), "all ended");
    EXPECT_TRUE(q.queue.IsAllActionsEnded());
}

TEST(ActionQueue, OneEndedPolicyRemovesEachActionAndForgetsItsId) {
    LogCapture log;
    JournalQueue q;
    q.queue.SetActionRemovePolicy(EActionRemovePolicy::ON_ONE_ENDED);
    const int a = q.Add("A");
    q.Add("B", true);
    q.queue.DoActions();
    // A was removed as soon as it ended, which leaves the running B. Under the default policy both
    // would still be counted.
    EXPECT_EQ(q.queue._pTotalCount(), 1);
    EXPECT_EQ(q.queue.FindNode(a), nullptr);
    // The id no longer leads to a node, so a late completion is logged as a warning and otherwise
    // does nothing here.
    q.queue.OnActionComplete(a);
    EXPECT_TRUE(
        log.Contains(platform::LogType::Warning, "[ActionQueue:test] Failed to find action " + std::to_string(a)));
}

TEST(ActionQueue, AnActionMayCompleteItselfWhileItRuns) {
    // As a request that fails at once reports its result from inside Send().
    ActionQueue queue;
    int endedEvents = 0;
    queue._pOnActionEnded().Add([&](int) { ++endedEvents; });
    int id = -1;
    // The action captures id by reference because the id does not exist yet when the lambda is
    // made. It has to be set before DoActions runs the body, or the action would complete -1.
    id = queue.AddAction([&] { queue.OnActionComplete(id); }, [&](int added) { id = added; }, true);
    queue.DoActions();
    // The completion from inside the body must be the only one: returning from the body must not
    // end the action a second time.
    EXPECT_EQ(endedEvents, 1);
    EXPECT_EQ(queue._pTotalCount(), 0);
}

TEST(AutoEvent, OneShotListenersRunOnTheNextRaiseOnlyAfterThePermanentOnes) {
    AutoEvent<int, std::string> event;
    std::vector<std::string> calls;
    event.AddListener([&](int n, std::string s) { calls.push_back("permanent " + std::to_string(n) + s); });
    event.AddNextListener([&](int n, std::string) {
        calls.push_back("once " + std::to_string(n));
        // Subscribed during the raise: waits for the next one.
        event.AddNextListener([&](int m, std::string) { calls.push_back("later " + std::to_string(m)); });
    });
    event.OnEvent(1, "a");
    // The first one-shot is gone by now. The one it added during raise 1 runs here and is used up,
    // so raise 3 reaches just the permanent listener.
    event.OnEvent(2, "b");
    event.OnEvent(3, "c");
    EXPECT_EQ(calls, (std::vector<std::string>{"permanent 1a", "once 1", "permanent 2b", "later 2", "permanent 3c"}));

    AutoEvent<> none;
    int count = 0;
    const auto token = none.AddNextListener([&] { ++count; });
    // The token takes back a one-shot listener before any raise has used it.
    none.RemoveNextListener(token);
    none.OnEvent();
    EXPECT_EQ(count, 0);
}

TEST(SimpleIntegerIdGenerator, CountsFromZeroAndResets) {
    SimpleIntegerIdGenerator ids;
    EXPECT_EQ(ids._pNew(), 0);
    EXPECT_EQ(ids._pNew(), 1);
    // Numbers repeat after a reset, so ids from before and after it must not be mixed.
    ids.Reset();
    EXPECT_EQ(ids._pNew(), 0);
}
