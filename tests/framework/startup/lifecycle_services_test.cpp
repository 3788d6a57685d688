// App open/close events, sessions and first launch over a real store file and a movable
// clock: first and next runs, short and long backgrounds, the pairing of focus and pause
// notifications, the save on every close, and damaged saved times.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/savedata/save_data_facade.h"
#include "framework/savedata/save_data_test_support.h"
#include "framework/startup/app_open_close_events.h"
#include "framework/startup/first_launch_checker.h"
#include "framework/startup/session_facade.h"
#include "platform/app/device_clock.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using platform::DateTime;
using platform::Engine;
using platform::LogCapture;
using platform::LogType;
using platform::SceneObject;
using QuarroEngine::SaveData::SaveDataFacade;

namespace {

// Drives the app's open/close events, sessions, first-launch flag and saving through engine
// notifications, against a store file and a clock that moves only when a test calls Advance. The
// fixture counts begins, resumes and ends through listeners added in SetUp, while WatchAppEvents
// adds counters for opens and closes. A typical test calls StartApp, advances the clock, sends
// focus, pause or quit, and then compares the counters with the store in memory and with the file.
// Restart stands for a new process: the fixture's counters and session listeners carry over it, so
// a test clears the counts it wants to start afresh.
class LifecycleTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        temp = std::make_unique<savedatatest::TempStore>();
        // The clock reads `now` through this fixture at every call, so TearDown has to take it
        // away before the fixture dies.
        platform::DeviceClock::SetForTests([this] { return now; });
        // TearDown removes these tokens by position: 0 is begin, 1 is resume, 2 is end. Keep both
        // places in the same order.
        _tokens.push_back(SessionFacade::_OnBeginSession.Add([this] { ++begins; }));
        _tokens.push_back(SessionFacade::_OnResumeSession.Add([this] { ++resumes; }));
        _tokens.push_back(SessionFacade::_OnEndSession.Add([this] {
            ++ends;
            endedLength = SessionFacade::_pEndSessionLength();
        }));
    }
    void TearDown() override {
        // Listeners go before the reset, so the close that the reset causes no longer changes the
        // counters.
        SessionFacade::_OnBeginSession.Remove(_tokens[0]);
        SessionFacade::_OnResumeSession.Remove(_tokens[1]);
        SessionFacade::_OnEndSession.Remove(_tokens[2]);
        for (platform::ListenerToken t : _openTokens) AppOpenCloseEvents::_pOnAppOpen().Remove(t);
        for (platform::ListenerToken t : _closeTokens) AppOpenCloseEvents::_pOnAppClose().Remove(t);
        Engine::Reset();  // closes the app while the test's store is still in place
        platform::DeviceClock::SetForTests({});
        temp.reset();
        EngineTest::TearDown();
    }

    // The main scene's services, then the first frames (the first open).
    void StartApp() {
        SceneObject* services = SceneObject::Create("Services");
        // SessionFacade brings in AppOpenCloseEvents by itself, so tests that never call
        // WatchAppEvents still get app opens and closes.
        services->AddComponent<SessionFacade>();
        services->AddComponent<FirstLaunchChecker>();
        Frames(2);
    }
    // A new process on the same store file: what was not saved is gone.
    void Restart() {
        // The reset comes first because it closes an app that is still open, and that close saves.
        // Only then does the store restart from its file. After a quit the app is already closed,
        // so the saved closed time stays as the quit left it.
        Engine::Reset();
        temp->Restart();
    }
    // Counts the app events (subscribing creates the events component).
    void WatchAppEvents() {
        // Call this before StartApp if the first open is to be counted.
        _openTokens.push_back(AppOpenCloseEvents::_pOnAppOpen().Add([this] { ++opens; }));
        _closeTokens.push_back(AppOpenCloseEvents::_pOnAppClose().Add([this] { ++closes; }));
    }
    void Advance(double seconds) { now = now.AddSeconds(seconds); }
    static platform::PreferenceStore& Store() { return savedatatest::TempStore::Store(); }

    std::unique_ptr<savedatatest::TempStore> temp;
    DateTime now = DateTime(2026, 12, 23, 10, 0, 0);
    int begins = 0, resumes = 0, ends = 0, opens = 0, closes = 0;
    // Set only inside the end event; -1 means that no session has ended yet.
    float endedLength = -1;

private:
    std::vector<platform::ListenerToken> _tokens;
    std::vector<platform::ListenerToken> _openTokens;
    std::vector<platform::ListenerToken> _closeTokens;
};

TEST_F(LifecycleTest, FirstRunBeginsASessionAndTheNextRunKnowsItIsNotTheFirst) {
    LogCapture log;
    StartApp();
    EXPECT_TRUE(log.Contains("[AppOpenCloseEvents] OnAppOpened"));
    EXPECT_TRUE(log.Contains("[SessionFacade] OnAppOpened: No app-closed time"));
    EXPECT_FALSE(AppOpenCloseEvents::_pHasAppClosedTime());
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(SessionFacade::_pHasAlreadyBegunNewSession());
    EXPECT_FALSE(SessionFacade::_pHasAlreadyResumedOldSession());
    // The default of -1 tells a missing key from a stored 0. INS is 1 after a session has begun
    // and 0 after one has been resumed.
    EXPECT_EQ(Store().GetInt("INS", -1), 1);
    EXPECT_EQ(Store().GetFloat("SLN", -1), 0.0f);
    EXPECT_TRUE(FirstLaunchChecker::_pIsFirstLaunch());
    EXPECT_EQ(Store().GetInt("HDFL", -1), 1);
    EXPECT_TRUE(log.Contains("[FirstLaunchChecker] SetFirstLaunchValue: _isFirstLaunch=True"));

    // Quitting saves everything, with the closed time to the second.
    Advance(90.4);
    // The clock now stands at 10:01:30.4. The session length keeps the fraction (90.4), but the
    // closed time is written as text and loses it (10:01:30).
    Engine::SendApplicationQuit();
    {
        // Reads the file instead of the live store, so a value that was set but never saved fails
        // here.
        auto file = temp->OpenFile();
        EXPECT_EQ(file->GetString("ACT"), "12/23/2026 10:01:30");
        EXPECT_EQ(file->GetFloat("SLN", -1), 90.4f);
        EXPECT_EQ(file->GetInt("INS", -1), 1);
        EXPECT_EQ(file->GetInt("HDFL", -1), 1);
    }

    Advance(30);
    Restart();
    log.Clear();
    // The first run already counted one begin, and the listeners are still subscribed. Resumes
    // needs no clearing, as a first run has none.
    begins = 0;
    StartApp();
    EXPECT_FALSE(FirstLaunchChecker::_pIsFirstLaunch());
    EXPECT_TRUE(log.Contains("_isFirstLaunch=False"));
    EXPECT_TRUE(AppOpenCloseEvents::_pHasAppClosedTime());
    // Closed for 30 s by the clock; the saved text keeps whole seconds, so 30.4 by the save.
    EXPECT_TRUE(log.Contains("[AppOpenCloseEvents] OnAppOpened: Closed for 30.4 secs"));
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(begins, 0);
    EXPECT_TRUE(SessionFacade::_pHasAlreadyResumedOldSession());
    EXPECT_EQ(Store().GetInt("INS", -1), 0);
    // The new process has measured nothing yet; this length comes from the previous run's save.
    EXPECT_EQ(SessionFacade::_pEndSessionLength(), 90.4f);
}

// ---- backgrounds of different lengths ---------------------------------------------------------

struct BackgroundCase {
    // Time between the pause and its release, on the device clock.
    double closedSecs;
    bool newSession;
};

class BackgroundTest : public LifecycleTest, public ::testing::WithParamInterface<BackgroundCase> {};

// A session of 120 s goes to the background for the case's span. On return it either ends and a
// new one begins, or it carries on with its length kept.
TEST_P(BackgroundTest, ALongBackgroundEndsTheSessionAndAShortOneResumesIt) {
    const BackgroundCase c = GetParam();
    StartApp();
    ASSERT_EQ(begins, 1);
    Advance(120);
    Engine::SendApplicationPause(true);
    EXPECT_EQ(Store().GetFloat("SLN", -1), 120.0f);

    Advance(c.closedSecs);
    Engine::SendApplicationPause(false);
    if (c.newSession) {
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(endedLength, 120.0f);  // read during the end event: the ended session's length
        EXPECT_EQ(begins, 2);
        EXPECT_EQ(resumes, 0);
        EXPECT_EQ(Store().GetInt("INS", -1), 1);
        // Beginning a session writes its length back to zero, while resuming leaves the stored 120
        // in place.
        EXPECT_EQ(Store().GetFloat("SLN", -1), 0.0f);
    } else {
        EXPECT_EQ(ends, 0);
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(resumes, 1);
        EXPECT_EQ(Store().GetInt("INS", -1), 0);
        EXPECT_EQ(Store().GetFloat("SLN", -1), 120.0f);
    }
    Advance(30);
    Engine::SendApplicationFocus(false);
    // Only foreground time counts. After a 300 s background the resumed session has 120 + 30 = 150
    // s, not 450; a new session has just its own 30 s.
    EXPECT_EQ(Store().GetFloat("SLN", -1), c.newSession ? 30.0f : 150.0f);
    EXPECT_EQ(temp->OpenFile()->GetFloat("SLN", -1), c.newSession ? 30.0f : 150.0f);
}

// The limit lies at 600 s and is inclusive: 600 still resumes, 601 begins a new session.
INSTANTIATE_TEST_SUITE_P(Spans, BackgroundTest,
                         ::testing::Values(BackgroundCase{300, false}, BackgroundCase{600, false},
                                           BackgroundCase{601, true}, BackgroundCase{660, true}),
                         [](const ::testing::TestParamInfo<BackgroundCase>& instance) {
                             // Test names must be unique and free of punctuation, so the seconds
                             // are cut to a whole number, as in "601s". Two cases within the same
                             // second would clash.
                             return std::to_string(static_cast<int>(instance.param.closedSecs)) + "s";
                         });

// ---- the alternation of open and close ---------------------------------------------------------

TEST_F(LifecycleTest, PairedNotificationsRaiseOneEventEach) {
    WatchAppEvents();
    StartApp();
    ASSERT_EQ(opens, 1);
    struct Step {
        const char* what;
        std::function<void()> send;
        // Running totals after the step, not what the step adds.
        int opens, closes;
    };
    // The first notification of a pair raises the event and the second changes nothing: focus lost
    // makes closes 1, and the pause after it leaves it at 1. Each row builds on the state left by
    // the row before, so rows can't be reordered or removed without recounting the rest.
    const std::vector<Step> steps = {
        {"focus lost", [] { Engine::SendApplicationFocus(false); }, 1, 1},
        {"then pause", [] { Engine::SendApplicationPause(true); }, 1, 1},
        {"pause released", [] { Engine::SendApplicationPause(false); }, 2, 1},
        {"then focus gained", [] { Engine::SendApplicationFocus(true); }, 2, 1},
        {"pause first", [] { Engine::SendApplicationPause(true); }, 2, 2},
        {"then focus lost", [] { Engine::SendApplicationFocus(false); }, 2, 2},
        {"quit while closed", [] { Engine::SendApplicationQuit(); }, 2, 2},
        {"focus gained first", [] { Engine::SendApplicationFocus(true); }, 3, 2},
        {"then pause released", [] { Engine::SendApplicationPause(false); }, 3, 2},
        {"quit", [] { Engine::SendApplicationQuit(); }, 3, 3},
        {"back", [] { Engine::SendApplicationFocus(true); }, 4, 3},
        {"shut down", [] { platform::DestroyImmediate(&AppOpenCloseEvents::_pInstance()->sceneObject()); }, 4, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.send();
        EXPECT_EQ(opens, step.opens);
        EXPECT_EQ(closes, step.closes);
        // Opens and closes alternate, starting with an open. Totals of 2 and 1 therefore mean
        // open, and 2 and 2 mean closed.
        EXPECT_EQ(AppOpenCloseEvents::_pHasHandledAppOpen(), opens > closes);
        EXPECT_EQ(AppOpenCloseEvents::_pHasHandledAppClose(), closes == opens);
    }
    EXPECT_EQ(AppOpenCloseEvents::_pInstance(), nullptr);
}

// A close can arrive before any open, when there is no open time to measure from. It must count as
// 0 s and must not disturb the next session.
TEST_F(LifecycleTest, ACloseBeforeTheFirstOpenCountsNoOpenTime) {
    SceneObject::Create("Services")->AddComponent<SessionFacade>();
    LogCapture log;
    Engine::SendApplicationFocus(false);  // before the first frame: nothing has started
    EXPECT_TRUE(log.Contains("[AppOpenCloseEvents] OnAppClosed: Open for 0 secs"));
    EXPECT_EQ(SessionFacade::_pEndSessionLength(), 0.0f);
    Advance(5);
    Engine::SendApplicationFocus(true);
    Frames(2);
    Advance(10);
    Engine::SendApplicationFocus(false);
    // Only the 10 s after the open count; the 5 s spent closed are left out, so the result is not
    // 15.
    EXPECT_EQ(SessionFacade::_pEndSessionLength(), 10.0f);
}

// ---- instances ---------------------------------------------------------------------------------

TEST_F(LifecycleTest, SubscribingCreatesTheEventsComponentAndDuplicatesAreRefused) {
    EXPECT_EQ(AppOpenCloseEvents::_pInstance(), nullptr);
    WatchAppEvents();
    AppOpenCloseEvents* events = AppOpenCloseEvents::_pInstance();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->sceneObject().name(), "AppOpenCloseEvents");
    StartApp();

    struct Case {
        std::function<platform::Component*(SceneObject*)> add;
        const char* error;
    };
    const Case cases[] = {
        {[](SceneObject* o) -> platform::Component* { return o->AddComponent<AppOpenCloseEvents>(); },
         "[AppOpenCloseEvents] Singleton instance already exists"},
        {[](SceneObject* o) -> platform::Component* { return o->AddComponent<SessionFacade>(); },
         "[SessionFacade] Singleton instance already exists"},
        {[](SceneObject* o) -> platform::Component* { return o->AddComponent<FirstLaunchChecker>(); },
         "[FirstLaunchChecker] Instance already exists"},
    };
    // Kept to prove after the loop that the first instances are still the registered ones.
    SessionFacade* session = SessionFacade::_pInstance();
    FirstLaunchChecker* checker = FirstLaunchChecker::_pInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        LogCapture log;
        // The error is logged during AddComponent, but the component goes away only within the
        // next frame. The Ref turns null at that point, where a raw pointer would dangle.
        platform::Ref<platform::Component> duplicate(c.add(SceneObject::Create("Duplicate")));
        EXPECT_TRUE(log.Contains(LogType::Error, c.error));
        Frames(1);
        EXPECT_EQ(duplicate.get(), nullptr);
    }
    EXPECT_EQ(AppOpenCloseEvents::_pInstance(), events);
    EXPECT_EQ(SessionFacade::_pInstance(), session);
    EXPECT_EQ(FirstLaunchChecker::_pInstance(), checker);
    // The refused duplicates raised no events of their own: one open and one begin, both from
    // StartApp.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(begins, 1);
}

// The session facade may be there before the app opens or may arrive after the open was handled.
// Either way it must begin exactly one session.
TEST_F(LifecycleTest, TheSessionIsDecidedOnceWhicheverStartsFirst) {
    for (bool sessionFirst : {true, false}) {
        SCOPED_TRACE(sessionFirst ? "session facade first" : "events first");
        Restart();
        // The restart closes the previous pass's app, which saves a closed time. Left in the
        // store, it would make this pass resume a session instead of beginning one.
        Store().DeleteAll();
        begins = 0;
        if (!sessionFirst) {
            SceneObject::Create("Events")->AddComponent<AppOpenCloseEvents>();
            Frames(2);
            ASSERT_TRUE(AppOpenCloseEvents::_pHasHandledAppOpen());
        }
        SessionFacade* session = SceneObject::Create("Services")->AddComponent<SessionFacade>();
        // A start-up job that finishes once the session is decided.
        EXPECT_NE(session->_pInitialisationState(), InitialisationState::FINISHED);
        Frames(3);
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(session->_pInitialisationState(), InitialisationState::FINISHED);
    }
}

// ---- first launch --------------------------------------------------------------------------------

TEST_F(LifecycleTest, FirstLaunchHonoursTheSavedFlagAndTheAlternativeKey) {
    struct Case {
        const char* altKey;
        bool storeHasAltKey;
        bool flagSaved;
        // The expected answer. A stored "oldSave" counts only if the checker is told to look for
        // that key, so the second case is still a first launch.
        bool first;
    };
    const Case cases[] = {
        {"", false, false, true},        {"", true, false, true},  {"oldSave", true, false, false},
        {"oldSave", false, false, true}, {"", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("alt '") + c.altKey + "' present " + (c.storeHasAltKey ? "yes" : "no") + " flag " +
                     (c.flagSaved ? "yes" : "no"));
        Restart();
        // Restart keeps the file, so a flag saved by the previous case would otherwise decide this
        // one.
        Store().DeleteAll();
        if (c.storeHasAltKey) Store().SetInt("oldSave", 1);
        if (c.flagSaved) SaveDataFacade::SetBool("HDFL", true);
        WriteAsset("scenes/Main.json", std::string(R"({"objects": [{"name": "Checker", "components": [)") +
                                           R"({"type": "FirstLaunchChecker", "_altCheckPlayerPrefsKey": ")" + c.altKey +
                                           R"("}]}]})");
        ASSERT_NE(platform::SceneManager::LoadSceneImmediate("Main"), nullptr);
        EXPECT_EQ(FirstLaunchChecker::_pIsFirstLaunch(), c.first);
        // When the alternative key rules out a first launch, the flag is not written: the third
        // case expects 0 here.
        EXPECT_EQ(Store().GetInt("HDFL", 0), c.first || c.flagSaved ? 1 : 0);
        // Decided once per run.
        Store().DeleteAll();
        EXPECT_EQ(FirstLaunchChecker::_pIsFirstLaunch(), c.first);
    }

    // Without an instance the answer still comes, with an error; as a start-up target the
    // checker finishes at once.
    Restart();
    LogCapture log;
    EXPECT_TRUE(FirstLaunchChecker::_pIsFirstLaunch());
    EXPECT_TRUE(log.Contains(
        LogType::Error, "[FirstLaunchChecker] Missing singleton instance.  Please ensure placement in Main scene."));
    auto* checker = SceneObject::Create("Checker")->AddComponent<FirstLaunchChecker>();
    // Until it is told to start, the checker reports that it is waiting; after that, the first
    // update finishes.
    EXPECT_EQ(checker->OnUpdateInitialising(), InitialisationState::WAITING_TO_START);
    checker->OnStartInitialising();
    EXPECT_EQ(checker->OnUpdateInitialising(), InitialisationState::FINISHED);
}

// ---- saving on close ----------------------------------------------------------------------------

TEST_F(LifecycleTest, EveryAppCloseSavesEverythingWrittenUpToIt) {
    int preSaves = 0;
    // This listener outlives Engine::Reset, so the count runs on through all the runs below.
    SaveDataFacade::_pOnPreSave().Add([&] { ++preSaves; });
    SaveDataFacade::SetInt("level", 3);  // the first use of save data in this run
    EXPECT_EQ(AppOpenCloseEvents::_pInstance(), nullptr);
    Frames(1);  // binds the save to the app close
    ASSERT_NE(AppOpenCloseEvents::_pInstance(), nullptr);

    // A close listener added later still has its value flushed by the same close.
    // So does the rest when a listener fails.
    const platform::ListenerToken gemsWriter =
        AppOpenCloseEvents::_pOnAppClose().Add([] { SaveDataFacade::SetInt("gems", 5); });
    // This key is rejected. The failure must be logged and must not stop the save or undo what the
    // other listener wrote.
    const platform::ListenerToken failing =
        AppOpenCloseEvents::_pOnAppClose().Add([] { SaveDataFacade::SetInt("bad:key", 1); });
    Frames(1);
    LogCapture log;
    Engine::SendApplicationFocus(false);
    Engine::SendApplicationPause(true);
    EXPECT_TRUE(log.Contains(LogType::Error,
                             "[AppOpenCloseEvents] OnAppClosed: A listener failed: Invalid save data key: bad:key"));
    // Focus loss and pause together are one close, hence one save.
    EXPECT_EQ(preSaves, 1);
    {
        auto file = temp->OpenFile();
        EXPECT_EQ(file->GetInt("level", 0), 3);
        EXPECT_EQ(file->GetInt("gems", 0), 5);
        EXPECT_EQ(file->GetString("ACT"), "12/23/2026 10:00:00");
    }
    AppOpenCloseEvents::_pOnAppClose().Remove(gemsWriter);
    AppOpenCloseEvents::_pOnAppClose().Remove(failing);

    // The next run binds once again (not twice), and a run without save data makes nothing.
    Engine::Reset();
    Frames(2);
    EXPECT_EQ(AppOpenCloseEvents::_pInstance(), nullptr);
    SaveDataFacade::SetInt("level", 4);
    Frames(2);
    Engine::SendApplicationPause(true);
    // One more than before: a save bound twice would have made it 3.
    EXPECT_EQ(preSaves, 2);
    EXPECT_EQ(temp->OpenFile()->GetInt("level", 0), 4);

    // Shutting down saves too.
    Engine::SendApplicationPause(false);
    SaveDataFacade::SetInt("level", 5);
    Engine::Reset();
    EXPECT_EQ(preSaves, 3);
    EXPECT_EQ(temp->OpenFile()->GetInt("level", 0), 5);
}

TEST_F(LifecycleTest, AnUnreadableClosedTimeStartsANewSession) {
    Store().SetString("ACT", "not a date");
    Store().SetString("SDGKLK", "ACT:DATE_TIME");
    // Starts at 0 so that the 1 expected below can only come from a session begun in this run.
    Store().SetInt("INS", 0);
    LogCapture log;
    StartApp();
    EXPECT_FALSE(AppOpenCloseEvents::_pHasAppClosedTime());
    EXPECT_TRUE(log.Contains("[SessionFacade] OnAppOpened: No app-closed time"));
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(Store().GetInt("INS", -1), 1);
    Engine::SendApplicationQuit();
    // The next close replaces the unreadable text with a proper time; the clock has not moved, so
    // it is still 10:00:00.
    EXPECT_EQ(temp->OpenFile()->GetString("ACT"), "12/23/2026 10:00:00");
}

}  // namespace
