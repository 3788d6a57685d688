// Start-up jobs: the job manager's stepping rules on plain jobs, the facade running job
// components placed in scenes (dependency and number-prefix orders, one-shot finish
// listeners, proxies, destroyed dependencies) and the nesting counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/startup/initialisation_facade.h"
#include "framework/startup/initialisation_proxy.h"
#include "framework/startup/job_counter.h"
#include "framework/startup/job_manager.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// What happened, in order, across every job of a test.
std::vector<std::string> g_events;

// ---- plain jobs for the manager ---------------------------------------------------

struct FakeJob : JobManager::IJob {
    std::string name;
    int framesToRun = 0;  // Update calls before it reports finished
    // When false, Start refuses and the manager has to leave the job waiting.
    bool acceptStart = true;
    int startCalls = 0, updateCalls = 0;
    explicit FakeJob(std::string n, int frames = 0) : name(std::move(n)), framesToRun(frames) {}
    std::string _pName() const override { return name; }
    bool Start() override {
        // Counted before the decision so that refused starts are included, while the event below
        // is written for accepted ones alone.
        ++startCalls;
        if (acceptStart) g_events.push_back("start " + name);
        return acceptStart;
    }
    void Update() override { ++updateCalls; }
    // Strictly greater, so a job needs one update more than framesToRun: the default 0 finishes on
    // its first update, and 5 on its sixth.
    bool _pIsFinished() const override { return updateCalls > framesToRun; }
};

// Stands in for the manager's owner, which is asked whether jobs may start. The facade plays that
// part in the scene tests further down.
struct Gate : JobManager::IOwner {
    bool open = false;
    std::string _pName() const override { return "Gate"; }
    bool _pCanStartJobs() const override { return open; }
};

class JobManagerTest : public ::testing::Test {
protected:
    // g_events is shared by the whole file, so whatever an earlier test left in it has to go
    // first.
    void SetUp() override { g_events.clear(); }
    // Has to be called before the first Update, or early events are missed. The second listener
    // captures the fixture, which outlives the managers because they are locals of the test
    // bodies.
    void Watch(JobManager& m) {
        m._pOnJobFinished().Add([](JobManager::IJob* j) { g_events.push_back("finish " + j->_pName()); });
        m._pOnAllJobsFinished().Add([this] { ++allFinished; });
    }
    int allFinished = 0;
};

TEST_F(JobManagerTest, DependencyOrderDependsOnRegistrationOrder) {
    struct Case {
        bool dependentFirst;
        std::vector<std::string> afterFirstUpdate;
        int updatesToFinish;
    };
    const Case cases[] = {
        // A first: both start and finish in one update, A before B.
        {false, {"start A", "finish A", "start B", "finish B"}, 1},
        // B first: registering B's dependency puts A (not enabled) behind B; B waits a frame.
        {true, {"start A", "finish A"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dependentFirst ? "B registered first" : "A registered first");
        g_events.clear();
        allFinished = 0;
        // New jobs and a new manager for each case, since the counters and the registration order
        // must not carry over.
        FakeJob a("A"), b("B");
        JobManager m;
        Watch(m);
        if (c.dependentFirst) {
            // Registered without being enabled, so the job cannot start before its dependency has
            // been added.
            m.RegisterJob(&b, false);
            // A is not registered yet, and this call registers it as a side effect, behind B. The
            // later RegisterJob for A then just enables it and leaves its place unchanged.
            m.AddDependency(&b, &a);
            m.EnableJob(&b);
            m.RegisterJob(&a, true);
        } else {
            m.RegisterJob(&a, true);
            m.RegisterJob(&b, false);
            m.AddDependency(&b, &a);
            m.EnableJob(&b);
        }
        // One update walks the jobs in order. With A in front, A starts, gets its single update
        // and finishes, so B's dependency is already met when B's turn comes. With B in front, B
        // is passed over first and has to wait for the next update.
        m.Update();
        EXPECT_EQ(g_events, c.afterFirstUpdate);
        if (c.updatesToFinish == 2) {
            EXPECT_EQ(allFinished, 0);
            m.Update();
            EXPECT_EQ(g_events, (std::vector<std::string>{"start A", "finish A", "start B", "finish B"}));
        }
        EXPECT_EQ(allFinished, 1);
        EXPECT_TRUE(m._pHasAllJobsFinished());
        m.Update();
        EXPECT_EQ(allFinished, 1) << "the all-finished event fires on the transition only";
    }
}

TEST_F(JobManagerTest, RefusedStartIsRetriedEveryUpdateWithItsEvent) {
    FakeJob a("A");
    a.acceptStart = false;
    JobManager m;
    int starting = 0;
    m._pOnJobStarting().Add([&](JobManager::IJob*) { ++starting; });
    m.RegisterJob(&a, true);
    // Three updates give three Start calls and three starting events. The event therefore
    // announces an attempt, and a listener must not take it for a job that is running.
    for (int i = 0; i < 3; ++i) m.Update();
    EXPECT_EQ(a.startCalls, 3);
    EXPECT_EQ(starting, 3);
    EXPECT_EQ(m.GetJobState(&a), JobManager::EJobState::WAITING_TO_START);
    EXPECT_FALSE(m._pHasAllJobsFinished());
    a.acceptStart = true;
    m.Update();
    EXPECT_EQ(m.GetJobState(&a), JobManager::EJobState::FINISHED);
    EXPECT_EQ(starting, 4);
}

TEST_F(JobManagerTest, OwnerGatesStartsButNotRunningJobs) {
    Gate gate;
    // Five frames mean six updates before the job finishes, so it is still running at each check
    // below.
    FakeJob a("A", 5);
    JobManager m(&gate);
    m.RegisterJob(&a, true);
    m.Update();
    EXPECT_EQ(a.startCalls, 0);
    gate.open = true;
    // Starting and the first update happen in the same manager update, which makes the update
    // after the gate closes the second one.
    m.Update();
    EXPECT_EQ(m.GetJobState(&a), JobManager::EJobState::RUNNING);
    gate.open = false;
    m.Update();
    EXPECT_EQ(a.updateCalls, 2) << "a running job keeps being stepped";
}

TEST_F(JobManagerTest, JobReportingFinishedWaitsForALateDependency) {
    // H is running when it gains a dependency that is never enabled: it reports finished
    // but must wait, without further updates, until the dependency goes away.
    FakeJob h("H", 1), late("Late");
    JobManager m;
    Watch(m);
    m.RegisterJob(&h, true);
    m.Update();
    EXPECT_EQ(m.GetJobState(&h), JobManager::EJobState::RUNNING);
    m.AddDependency(&h, &late);
    // The first of these two calls gives H its second update, after which it reports finished and
    // is parked. The second call must leave the count at 2.
    m.Update();
    m.Update();
    EXPECT_EQ(m.GetJobState(&h), JobManager::EJobState::WAITING_TO_FINISH);
    EXPECT_EQ(h.updateCalls, 2) << "no updates while waiting to finish";
    EXPECT_EQ(allFinished, 0);
    // Unregistering a job also removes it as a dependency of others. H is then free, and the next
    // update finishes it.
    m.UnregisterJob(&late);
    m.Update();
    EXPECT_EQ(m.GetJobState(&h), JobManager::EJobState::FINISHED);
    EXPECT_EQ(allFinished, 1);
}

TEST_F(JobManagerTest, NeverEnabledDependencyKeepsItUnfinishedUntilUnregistered) {
    FakeJob a("A"), ghost("Ghost");
    JobManager m;
    Watch(m);
    m.RegisterJob(&a, false);
    m.AddDependency(&a, &ghost);
    // Enabling A does not enable its dependency. Ghost was registered by AddDependency alone and
    // stays disabled, so A cannot start.
    m.EnableJob(&a);
    for (int i = 0; i < 3; ++i) m.Update();
    EXPECT_EQ(a.startCalls, 0);
    // A and Ghost both count, so a dependency that is forgotten in this state keeps the
    // all-finished event from firing.
    EXPECT_EQ(m._pNumUnfinishedJobs(), 2) << "a registered, never-enabled job counts as unfinished";
    m.UnregisterJob(&ghost);
    m.Update();
    EXPECT_EQ(m.GetJobState(&a), JobManager::EJobState::FINISHED);
    EXPECT_EQ(allFinished, 1);
}

TEST_F(JobManagerTest, NullAndRepeatedCallsAreHarmless) {
    FakeJob a("A");
    JobManager m;
    m.RegisterJob(nullptr, true);
    m.AddDependency(nullptr, &a);
    m.AddDependency(&a, nullptr);
    m.AddDependency(&a, &a);  // unregistered job: ignored
    // The calls above must not have registered A as a side effect, as a dependency between two
    // proper jobs would have done.
    EXPECT_FALSE(m.IsRegistered(&a));
    m.RegisterJob(&a, true);
    // Registering or enabling a job again must not add a second entry, or it would be stepped
    // twice per update and counted twice.
    m.RegisterJob(&a, true);
    m.EnableJob(&a);
    EXPECT_EQ(m._pJobs().size(), 1u);
    EXPECT_EQ(m._pNumUnfinishedJobs(), 1);
    m.UnregisterJob(nullptr);
    m.RemoveDependency(&a, nullptr);
    m.Update();
    EXPECT_TRUE(m._pHasAllJobsFinished());
}

// A job that unregisters itself while it is being started must not be touched again.
struct SelfRemovingJob : FakeJob {
    // Not owned. It must be set before the manager's first update, because Start uses it without a
    // check.
    JobManager* manager = nullptr;
    using FakeJob::FakeJob;
    bool Start() override {
        // The job leaves the manager in the middle of the manager's own pass over its jobs, and
        // then still answers true. The manager has to look again at whether the job is registered
        // before it goes on to update it.
        manager->UnregisterJob(this);
        return true;
    }
};

TEST_F(JobManagerTest, JobUnregisteringItselfDuringStartIsDropped) {
    SelfRemovingJob a("A");
    FakeJob b("B");
    JobManager m;
    a.manager = &m;
    m.RegisterJob(&a, true);
    // B stands behind the job that removes itself, so the test also covers going on with the rest
    // of the list after an entry has vanished.
    m.RegisterJob(&b, true);
    m.Update();
    EXPECT_FALSE(m.IsRegistered(&a));
    EXPECT_EQ(a.updateCalls, 0);
    m.Update();
    EXPECT_TRUE(m._pHasAllJobsFinished());
}

// ---- JobCounter -------------------------------------------------------------------

TEST(JobCounterTest, NestingRunsBeginAndEndOncePerBurst) {
    int begins = 0, ends = 0;
    std::vector<std::string> order;
    // The first action runs when the count leaves zero and the second when it returns to zero.
    JobCounter counter([&] { ++begins; },
                       [&] {
                           ++ends;
                           order.push_back("end");
                       });
    // An unmatched EndJob must not take the count below zero. At -1 the next BeginJob would merely
    // bring it back to zero and the burst would go wrong.
    counter.EndJob();  // nothing open: nothing happens
    EXPECT_EQ(ends, 0);
    counter.BeginJob([&] { order.push_back("once 1"); });
    // The count goes from 1 to 2, so the begin action does not run again, but the one-shot is
    // still added to the list.
    counter.BeginJob([&] { order.push_back("once 2"); });
    EXPECT_TRUE(counter._pHasJobs());
    counter.EndJob();
    EXPECT_EQ(ends, 0);
    // The count reaches zero here: the one-shots run in the order they were added, and the
    // permanent end action comes after them.
    counter.EndJob();
    EXPECT_FALSE(counter._pHasJobs());
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"once 1", "once 2", "end"}));
    counter.EndJob();
    EXPECT_EQ(counter._pCount(), 0);

    // The one-shots are gone; the permanent end action runs again on the next burst.
    order.clear();
    counter.BeginJob();
    counter.EndJob();
    EXPECT_EQ(order, (std::vector<std::string>{"end"}));
    EXPECT_EQ(begins, 2);
}

TEST(JobCounterTest, OneShotMayOpenANewBurstWithItsOwnOneShot) {
    int inner = 0;
    // An empty action is a legal argument, and the counter has to skip it instead of calling it.
    JobCounter counter{JobCounter::Action{}};
    counter.BeginJob([&] {
        // Runs while the outer burst is being closed. The count is already back at zero, so this
        // begins a burst of its own, whose one-shot must run exactly once and not be mixed up with
        // the list being worked through.
        counter.BeginJob([&] { ++inner; });
        counter.EndJob();
    });
    counter.EndJob();
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(counter._pHasJobs());
}

// ---- job components in scenes -----------------------------------------------------

// Finishes after `_frames` updates (0: at once inside the start); `_refuse` leaves the
// state at WAITING_TO_START.
class StepJob : public InitialisationObject {
public:
    int _frames = 0;
    bool _refuse = false;
    int _starts = 0;
    int _updates = 0;
    void startInitialising() override {
        ++_starts;
        // Returns before the state is touched, so the job stays at WAITING_TO_START and will be
        // asked again. The count above still goes up.
        if (_refuse) return;
        g_events.push_back("start " + sceneObject().name());
        _currentState = _frames == 0 ? InitialisationState::FINISHED : InitialisationState::INITIALISING;
        if (_frames == 0) g_events.push_back("done " + sceneObject().name());
    }
    InitialisationState updateInitialisation() override {
        // A job with no frames has already written its "done" event inside the start, and this
        // keeps an update from writing it again.
        if (_currentState == InitialisationState::FINISHED) return _currentState;
        // With _frames at 2, the first update leaves the job initialising and the second finishes
        // it. The new state is handed back to the caller and not written to _currentState here.
        if (++_updates >= _frames) {
            g_events.push_back("done " + sceneObject().name());
            return InitialisationState::FINISHED;
        }
        return InitialisationState::INITIALISING;
    }
    static void Describe(TypeBuilder<StepJob>& t) {
        // Base makes _initDepends available, which the tests pass in through the extra text of
        // Job().
        t.Base<InitialisationObject>().Field("_frames", &StepJob::_frames).Field("_refuse", &StepJob::_refuse);
    }
};
[[maybe_unused]] const bool kStepJobRegistered = platform::RegisterComponent<StepJob>();

// No Describe of its own: the base's fields are still authored.
class InstantJob : public InitialisationObject {
public:
    // Finishes inside the start and overrides nothing else, so its updates are whatever the base
    // class does.
    void startInitialising() override {
        g_events.push_back("instant " + sceneObject().name());
        _currentState = InitialisationState::FINISHED;
    }
};
[[maybe_unused]] const bool kInstantJobRegistered = platform::RegisterComponent<InstantJob>();

// A service that takes part through the proxy.
class ProxiedService : public Component, public InitialisationProxy::ITarget {
public:
    // Deliberately not WAITING_TO_START: a test can then see that the proxy reset the state when
    // it was created.
    InitialisationState _state = InitialisationState::INITIALISING;
    int _frames = 1;
    int _updates = 0;
    InitialisationState _pInitialisationState() const override { return _state; }
    void _pInitialisationState(InitialisationState s) override { _state = s; }
    void OnStartInitialising() override {
        g_events.push_back("start service");
        _state = InitialisationState::INITIALISING;
    }
    InitialisationState OnUpdateInitialising() override {
        // The service keeps its own state and also returns it, and the proxy reads the progress
        // from there. With _frames at 2, the second update finishes it.
        if (++_updates >= _frames) _state = InitialisationState::FINISHED;
        return _state;
    }
    static void Describe(TypeBuilder<ProxiedService>& t) { t.Field("_frames", &ProxiedService::_frames); }
};
[[maybe_unused]] const bool kProxiedServiceRegistered = platform::RegisterComponent<ProxiedService>();

// A valid component that lacks the target interface, for the proxy's refusal.
class NotATarget : public Component {};
[[maybe_unused]] const bool kNotATargetRegistered = platform::RegisterComponent<NotATarget>();

class FacadeTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_events.clear();
    }
    // A facade object with the given children (JSON objects), loaded as scene "Jobs".
    InitialisationFacade* LoadFacade(const std::string& children, bool byNumber = false) {
        // The children text goes in unchecked between the brackets, so the caller has to put
        // commas between the objects. The jobs become children of the facade's object.
        WriteAsset("scenes/Jobs.json", R"({"objects": [{"name": "Init", "components": [{"type":
            "InitialisationFacade", "_orderByNumberPrefix": )" +
                                           std::string(byNumber ? "true" : "false") + R"(}], "children": [)" +
                                           children + "]}]}");
        EXPECT_NE(SceneManager::LoadSceneImmediate("Jobs"), nullptr);
        // The facade is looked up only if it exists. Otherwise the caller gets null and its own
        // ASSERT_NE stops the test.
        return InitialisationFacade::_pExists() ? InitialisationFacade::_pInstance() : nullptr;
    }
    static std::string Job(const std::string& name, int frames = 0, const std::string& extra = "") {
        // The name doubles as the id, so other jobs can refer to it by name. The extra text is
        // appended right after the frame count and therefore has to begin with a comma, as in ',
        // "_refuse": true'.
        return R"({"name": ")" + name + R"(", "id": ")" + name + R"(", "components": [{"type": "StepJob",
            "_frames": )" +
               std::to_string(frames) + extra + "}]}";
    }
    static StepJob* Find(const std::string& name) {
        StepJob* found = nullptr;
        ForEachSceneObject([&](SceneObject& o) {
            // An object that has the right name but no StepJob does not end the search, since
            // found stays null.
            if (o.name() == name && !found) found = o.GetComponent<StepJob>();
        });
        return found;
    }
};

TEST_F(FacadeTest, NoJobStartsBeforeTheFacadeHasStarted) {
    InitialisationFacade* facade = LoadFacade(Job("A"));
    ASSERT_NE(facade, nullptr);
    EXPECT_TRUE(g_events.empty());
    // The facade is the owner that the manager asks before it starts a job. It answers no until
    // its own start has run, which happens in the first frame.
    EXPECT_FALSE(facade->_pCanStartJobs());
    EXPECT_EQ(facade->_pObjects().size(), 1u) << "queued at creation, not yet started";
    Frames(1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"start A", "done A"}));
    EXPECT_TRUE(facade->_pHasFinished());
    EXPECT_GT(facade->_pQueueStartTime(), 0.0f);
}

TEST_F(FacadeTest, AuthoredDependenciesOrderTheJobs) {
    // C waits for A and B; B waits for A and takes two frames.
    InitialisationFacade* facade = LoadFacade(Job("C", 0, R"(, "_initDepends": [{"ref": "A"}, {"ref": "B"}])") + "," +
                                              Job("B", 2, R"(, "_initDepends": [{"ref": "A"}])") + "," + Job("A"));
    ASSERT_NE(facade, nullptr);
    int finished = 0;
    // Added before the first frame, because a listener added after the finish would have to wait
    // for another one.
    facade->_pOnFinished().Add([&] { ++finished; });
    Frames(1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"start A", "done A", "start B"}));
    // B had its first update in the frame it started, so its second update ends it in frame two. C
    // has then started and finished by frame three.
    Frames(2);
    EXPECT_EQ(g_events, (std::vector<std::string>{"start A", "done A", "start B", "done B", "start C", "done C"}));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(facade->_pHasFinished());
}

TEST_F(FacadeTest, JobClassWithoutItsOwnFieldsStillReadsDependencies) {
    InitialisationFacade* facade = LoadFacade(
        R"({"name": "I", "components": [{"type": "InstantJob", "_initDepends": [{"ref": "A"}]}]},)" + Job("A", 1));
    ASSERT_NE(facade, nullptr);
    Frames(1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"start A", "done A"})) << "I is stepped before A";
    Frames(1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"start A", "done A", "instant I"}));
}

TEST_F(FacadeTest, JobThatNeverLeavesWaitingToStartIsAskedEveryFrame) {
    InitialisationFacade* facade = LoadFacade(Job("Stuck", 0, R"(, "_refuse": true)"));
    ASSERT_NE(facade, nullptr);
    int starting = 0;
    // Listens on the manager inside the facade, to check that its starting event keeps step with
    // the job's own count: four frames, four attempts.
    facade->_pJobManager()->_pOnJobStarting().Add([&](JobManager::IJob*) { ++starting; });
    Frames(4);
    StepJob* stuck = Find("Stuck");
    ASSERT_NE(stuck, nullptr);
    EXPECT_EQ(stuck->_starts, 4);
    EXPECT_EQ(starting, 4);
    EXPECT_EQ(stuck->_pInitialisationState(), InitialisationState::WAITING_TO_START);
    EXPECT_FALSE(facade->_pHasFinished());
}

TEST_F(FacadeTest, NumberPrefixChainsNumberedJobsInNumericOrder) {
    // Each numbered job takes two frames, so a job that did not wait would overlap.
    InitialisationFacade* facade =
        LoadFacade(Job("10 Ten", 2) + "," + Job("2 Two", 2) + "," + Job("1 One", 2) + "," + Job("Free", 2), true);
    ASSERT_NE(facade, nullptr);
    Frames(1);
    // The unnumbered job runs alongside the first numbered one (jobs are stepped in
    // child order).
    EXPECT_EQ(g_events, (std::vector<std::string>{"start 1 One", "start Free"}));
    // Three chained jobs of two frames each would need six frames back to back. Eight more leave
    // room for a hand-over that costs an extra one.
    Frames(8);
    EXPECT_EQ(g_events, (std::vector<std::string>{"start 1 One", "start Free", "done 1 One", "done Free", "start 2 Two",
                                                  "done 2 Two", "start 10 Ten", "done 10 Ten"}));
    EXPECT_TRUE(facade->_pHasFinished());
    // The chain shows in the objects' dependencies.
    ASSERT_EQ(Find("10 Ten")->_pInitDepends().size(), 1u);
    // A job depends on its direct predecessor alone: 10 waits for 2, and through it for 1. Sorting
    // the names as text would have put "10 Ten" ahead of "2 Two".
    EXPECT_EQ(Find("10 Ten")->_pInitDepends()[0].get(), Find("2 Two"));
    EXPECT_TRUE(Find("1 One")->_pInitDepends().empty());
    EXPECT_TRUE(Find("Free")->_pInitDepends().empty());
}

TEST(NumberPrefixTest, NamesCompareAsDottedVersionNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Parts compare as numbers, so "1.2" comes before "1.10". A missing part counts as zero, text
    // after the number is ignored, and names without a number come first and equal each other. The
    // last pair is too long for a 64-bit integer and differs in its final digit, so converting the
    // digits to a machine number would not do.
    const Case cases[] = {
        {"2 b", "10 a", -1},  {"10", "2", 1},      {"1.2", "1.10", -1},
        {"1", "1.2", -1},     {"1.2", "1", 1},     {"1.0", "1", 0},
        {"1", "1.0", 0},      {"Alpha", "1", -1},  {"1", "Alpha", 1},
        {"Alpha", "Beta", 0}, {"", "3", -1},       {"007", "7", 0},
        {"3a", "3b", 0},      {"1..2", "1.2", -1}, {"99999999999999999999999", "99999999999999999999998", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InitialisationFacade::CompareNumberPrefix(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    }
}

TEST_F(FacadeTest, FinishListenersAreOneShot) {
    InitialisationFacade* facade = LoadFacade(Job("A"));
    ASSERT_NE(facade, nullptr);
    int first = 0, second = 0, resubscribed = 0;
    facade->_pOnFinished().Add([&] { ++first; });
    // Adds a listener while the list is being run. The facade must therefore not run what is added
    // during the pass, and must not lose it when it clears the one-shots.
    facade->_pOnFinished().Add([&] {
        // Subscribing again from inside waits for the next finish.
        facade->_pOnFinished().Add([&] { ++resubscribed; });
    });
    Frames(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(resubscribed, 0);
    EXPECT_TRUE(facade->_pHasFinished());

    // Added while everything has finished: not called until more jobs finish.
    facade->_pOnFinished().Add([&] { ++second; });
    Frames(1);
    EXPECT_EQ(second, 0);

    // A job added after the finish opens the queue again at once, before a frame has passed. When
    // it is done the finish fires a second time and reaches the two listeners that were still
    // waiting.
    SceneObject* late = SceneObject::Create("Late");
    late->AddComponent<StepJob>();
    EXPECT_FALSE(facade->_pHasFinished());
    Frames(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(resubscribed, 1);
    EXPECT_TRUE(facade->_pHasFinished());
}

TEST_F(FacadeTest, DestroyedDependencyReleasesItsWaiters) {
    // A hundred frames is far more than this test steps, so Slow cannot release its waiter by
    // finishing.
    InitialisationFacade* facade =
        LoadFacade(Job("Slow", 100) + "," + Job("Waiter", 0, R"(, "_initDepends": [{"ref": "Slow"}])"));
    ASSERT_NE(facade, nullptr);
    Frames(2);
    EXPECT_EQ(g_events, (std::vector<std::string>{"start Slow"}));
    StepJob* slow = Find("Slow");
    // Destroying the object takes the job out of the facade's queue and out of its waiters'
    // dependencies, which leaves Waiter as the single entry counted at the end.
    Destroy(&slow->sceneObject());
    Frames(2);
    EXPECT_EQ(g_events, (std::vector<std::string>{"start Slow", "start Waiter", "done Waiter"}));
    EXPECT_TRUE(facade->_pHasFinished());
    EXPECT_EQ(facade->_pObjects().size(), 1u);
}

TEST_F(FacadeTest, JobCreatedWithoutFacadeMakesOne) {
    SceneObject* o = SceneObject::Create("Solo");
    StepJob* job = o->AddComponent<StepJob>();
    // Adding the job was enough to create the facade, with no frame stepped in between.
    ASSERT_TRUE(InitialisationFacade::_pExists());
    InitialisationFacade* facade = InitialisationFacade::_pInstance();
    EXPECT_EQ(facade->sceneObject().name(), TypeOf<InitialisationFacade>().fullName);
    Frames(2);
    EXPECT_EQ(job->_pInitialisationState(), InitialisationState::FINISHED);
    EXPECT_TRUE(facade->_pHasFinished());
}

TEST_F(FacadeTest, LateDependencyOnFinishedJobWarns) {
    LoadFacade(Job("A") + "," + Job("B"));
    Frames(1);
    // Created after both jobs have finished, so what it catches comes from the late calls.
    LogCapture log;
    Find("A")->AddInitialisationDependency(Find("B"));
    EXPECT_TRUE(log.Contains(LogType::Warning,
                             "[InitialisationObject] Adding dependency: New dependency will have no effect because "
                             "initialisaion has already finished"));
    EXPECT_EQ(Find("A")->_pInitDepends().size(), 1u) << "still appended";
    // The same dependency a second time is dropped, and the list stays at one entry.
    Find("A")->AddInitialisationDependency(Find("B"));
    EXPECT_EQ(Find("A")->_pInitDepends().size(), 1u);
}

TEST_F(FacadeTest, ProxyRunsItsTargetThroughTheInterface) {
    InitialisationFacade* facade = LoadFacade(
        R"({"name": "Svc", "components": [{"type": "ProxiedService", "id": "svc", "_frames": 2}]},
           {"name": "Proxy", "components": [{"type": "InitialisationProxy", "_targetScript": {"ref": "svc"}}]},
           {"name": "After", "components": [{"type": "StepJob"}]})");
    ASSERT_NE(facade, nullptr);
    ProxiedService* service = FindObjectOfType<ProxiedService>();
    ASSERT_NE(service, nullptr);
    // The service's own default is INITIALISING, so this value can have come from the proxy alone,
    // before any frame ran.
    EXPECT_EQ(service->_state, InitialisationState::WAITING_TO_START) << "set when the proxy is created";
    // The first frame starts the service and gives it one of its two updates, so the facade is
    // still waiting. The second frame completes it.
    Frames(1);
    EXPECT_EQ(service->_state, InitialisationState::INITIALISING);
    EXPECT_FALSE(facade->_pHasFinished());
    Frames(1);
    EXPECT_EQ(service->_state, InitialisationState::FINISHED);
    EXPECT_TRUE(facade->_pHasFinished());
    EXPECT_EQ(FindObjectOfType<InitialisationProxy>()->_pInitialisationState(), InitialisationState::FINISHED);
}

TEST_F(FacadeTest, ProxyWithWrongTargetLogsAndIsNeverQueued) {
    // Has to exist before the scene loads, since the proxy reports the wrong target as it is
    // created.
    LogCapture log;
    InitialisationFacade* facade = LoadFacade(
        R"({"name": "Wrong", "components": [{"type": "NotATarget", "id": "w"}]},
           {"name": "Proxy", "components": [{"type": "InitialisationProxy", "_targetScript": {"ref": "w"}}]})");
    ASSERT_NE(facade, nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error,
                             "[InitialisationProxy] Target script 'Wrong (NotATarget)' does not "
                             "implement ITarget interface"));
    EXPECT_EQ(facade->_pObjects().size(), 0u) << "not queued when created";
    Frames(1);
    // The facade's start queues its children again; without a target there is nothing to
    // wait for, so it does not hold the start-up up.
    EXPECT_TRUE(facade->_pHasFinished());
    EXPECT_EQ(FindObjectOfType<InitialisationProxy>()->_pInitialisationState(), InitialisationState::FINISHED);
}

TEST_F(FacadeTest, ProxyWhoseTargetIsDestroyedHoldsNobodyUp) {
    InitialisationFacade* facade = LoadFacade(
        R"({"name": "Svc", "components": [{"type": "ProxiedService", "id": "svc", "_frames": 50}]},
           {"name": "Proxy", "components": [{"type": "InitialisationProxy", "_targetScript": {"ref": "svc"}}]})");
    Frames(2);
    EXPECT_FALSE(facade->_pHasFinished());
    // The proxy and its object stay alive. It has to notice by itself that its target has gone and
    // finish, although the service had most of its 50 updates still to go.
    Destroy(&FindObjectOfType<ProxiedService>()->sceneObject());
    Frames(2);
    EXPECT_TRUE(facade->_pHasFinished());
}

}  // namespace
