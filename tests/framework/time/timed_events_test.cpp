// Timed events and countdown timers over a real store file and the movable device clock,
// across simulated process restarts: expiry while the app was closed, the remaining-time
// texts, the saved forms, the closed time taken off the timers, and damaged saved texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/savedata/save_data_facade.h"
#include "framework/savedata/save_data_test_support.h"
#include "framework/startup/app_open_close_events.h"
#include "framework/startup/initialisation_facade.h"
#include "framework/time/internet_time.h"
#include "framework/time/timed_event_controller.h"
#include "framework/time/timed_event_manager.h"
#include "platform/app/device_clock.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using platform::DateTime;
using platform::Engine;
using platform::LogCapture;
using platform::LogType;
using QuarroEngine::SaveData::SaveDataFacade;

namespace {

// A named event whose three overrides hand the call on to the static TimedEventManager functions,
// so the tests go through the ITimedEvent interface and still reach the real manager. The
// overrides act on the event passed in as e, not on the object they are called on, which is why a
// test writes chest.StartTimedEvent(chest, 60).
struct NamedEvent : ITimedEvent {
    explicit NamedEvent(std::string id) : _id(std::move(id)) {}
    std::string _pTimedEventId() const override { return _id; }
    void StartTimedEvent(ITimedEvent& e, double duration) override { TimedEventManager::StartEvent(e, duration); }
    void RegisterTimedEventListener(ITimedEvent& e, std::function<void()> onComplete) override {
        TimedEventManager::RegisterListener(e, std::move(onComplete));
    }
    void UnRegisterTimedEventListener(ITimedEvent& e) override { TimedEventManager::UnRegisterListener(e); }
    std::string _id;
};

class TimedEventsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        temp = std::make_unique<savedatatest::TempStore>();
        // The function reads the member each time it is asked, so assigning to now moves the clock
        // at once. Running frames does not change now: the device clock stands still until a test
        // moves it.
        platform::DeviceClock::SetForTests([this] { return now; });
        InternetTime::OverrideTimeServerUrl("");  // the device clock is the fall-back clock
    }
    void TearDown() override {
        // The engine is reset while the test clock and the store are still in place. The clock
        // function holds a pointer to this fixture, so it has to be replaced before the fixture is
        // destroyed.
        Engine::Reset();
        InternetTime::OverrideTimeServerUrl(std::nullopt);
        platform::DeviceClock::SetForTests({});
        temp.reset();
        EngineTest::TearDown();
    }

    // The main scene's time services, then the first frames (the app-open event).
    void StartApp() {
        platform::SceneObject* services = platform::SceneObject::Create("Services");
        services->AddComponent<InternetTime>();
        platform::SceneObject* init = platform::SceneObject::Create("Init");
        init->AddComponent<InitialisationFacade>();
        platform::SceneObject* manager = platform::SceneObject::Create("TimedEvents");
        manager->transform().SetParent(&init->transform());
        manager->AddComponent<TimedEventManager>();
        services->AddComponent<TimedEventController>();
        // These two frames are game time as well: the timer tests below subtract 2/60 s for them.
        Frames(2);
    }
    // Quit, then a new process on the same store file.
    void QuitAndRestart(double closedSeconds) {
        // The quit and its frame come before the store restarts, so what is saved on quit is in
        // the file for the next start. The clock moves last, so the quit still sees the time
        // before the gap.
        Engine::SendApplicationQuit();
        Frames(1);
        Engine::Reset();
        temp->Restart();
        now = now.AddSeconds(closedSeconds);
    }

    // Held by pointer so that TearDown can end the store's life before the base class tears down.
    std::unique_ptr<savedatatest::TempStore> temp;
    // The half second is deliberate: 60 s from here is 10:01:00.500, but the saved expiry reads
    // 10:01:00.
    DateTime now = DateTime(2026, 5, 1, 10, 0, 0, 500);
};

// The event runs out at 10:01:00 and the app comes back at 10:02:00.500, so it is overdue when
// loaded. It completes only when a frame runs with a listener registered.
TEST_F(TimedEventsTest, AnEventThatExpiredWhileClosedCompletesOnTheFrameAfterItsListener) {
    StartApp();
    NamedEvent chest("chest");
    chest.StartTimedEvent(chest, 60);
    EXPECT_TRUE(TimedEventManager::_pEventSystem().IsEventActive("chest"));
    QuitAndRestart(120);
    // The expiry is written month first and in whole seconds. The flags still say active and not
    // expired, because the event had not completed when the app quit.
    EXPECT_EQ(savedatatest::TempStore::Store().GetString("tem_ed"),
              R"({"_eventItems":[{"_id":"chest","_expiryDateTimeStr":"05/01/2026 10:01:00","_hasExpired":false,)"
              R"("_isActive":true}]})");

    StartApp();
    const TimedEventSystem& events = TimedEventManager::_pEventSystem();
    EXPECT_TRUE(events.IsEventActive("chest")) << "loaded";
    EXPECT_EQ(events.GetEventExpiryDateTime("chest"), DateTime(2026, 5, 1, 10, 1, 0));
    // The clock is already past the expiry here, so "expired" means that the completion has been
    // delivered, not that the time is over.
    Frames(5);
    EXPECT_FALSE(events.HasEventExpired("chest")) << "no listener, no completion";
    int completions = 0;
    LogCapture log;
    // Registering must not call the listener itself: the count is still 0 right after it and
    // becomes 1 with the next frame.
    chest.RegisterTimedEventListener(chest, [&] { ++completions; });
    EXPECT_TRUE(log.Contains("[TimedEventManager]  RegisterEventOnCompleteListener - id:chest"));
    EXPECT_EQ(completions, 0);
    Frames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(events.HasEventExpired("chest"));
    EXPECT_FALSE(events.IsEventActive("chest"));
    // More frames with the listener still registered must not complete the event again.
    Frames(3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(TimedEventManager::GetEventTimeFormatted(chest), "0s");
}

TEST_F(TimedEventsTest, RemainingTimeTexts) {
    StartApp();
    struct Case {
        double seconds;
        const char* text;
    };
    // Started at 10:00:00.500: the saved expiry drops the half second.
    for (const Case& c : {Case{90, "1m 29s"}, Case{86400 + 5 * 60 + 30.5, "1d 5m 30s"}, Case{2 * 3600 + 0.5, "2h"},
                          Case{0.9, "0s"}, Case{-10, "0s"}}) {
        NamedEvent e("e");
        // Each pass uses the same id, so starting an event again has to replace its earlier
        // expiry.
        e.StartTimedEvent(e, c.seconds);
        // For 90 s the expiry 10:01:30.500 is cut to 10:01:30, which leaves 89.5 s, shown as "1m
        // 29s". Units that are zero are left out: the second case has no hours, and 7200.5 s reads
        // just "2h". Less than a second, or a time already past, gives "0s".
        EXPECT_EQ(TimedEventManager::GetEventTimeFormatted(e), c.text) << c.seconds;
    }
    NamedEvent unknown("unknown");
    EXPECT_EQ(TimedEventManager::GetEventTimeFormatted(unknown), "0s");
    EXPECT_EQ(TimedEventManager::_pEventSystem().GetEventExpiryDateTime("nobody"), DateTime::MinValue());

    // Forced to finish: completes at the next frame that has its listener.
    NamedEvent forced("forced");
    forced.StartTimedEvent(forced, 3600);
    bool done = false;
    forced.RegisterTimedEventListener(forced, [&] { done = true; });
    // An hour is left and the clock does not move, so the completion can come only from this call.
    TimedEventManager::ForceEventFinished("forced");
    Frames(1);
    EXPECT_TRUE(done);
}

TEST_F(TimedEventsTest, DamagedSavedEventsAreKeptAsideAndTheManagerStartsEmpty) {
    // Well-formed JSON, but the id is a number where the saved form has a string. It is stored
    // before StartApp so that the manager meets it while loading.
    savedatatest::TempStore::Store().SetString("tem_ed", R"({"_eventItems":[{"_id":7}]})");
    LogCapture log;
    StartApp();
    EXPECT_TRUE(log.Contains(LogType::Error, "[TimedEventManager] Load: The saved events are damaged"));
    EXPECT_TRUE(TimedEventManager::_pEventSystem()._eventItems.empty());
    EXPECT_EQ(SaveDataFacade::GetString("tem_ed_damaged").value_or(""), R"({"_eventItems":[{"_id":7}]})");
    NamedEvent e("after");
    e.StartTimedEvent(e, 10);
    // Quitting writes tem_ed again with the new event, so the damaged text survives only because
    // it was put under a key of its own.
    QuitAndRestart(1);
    auto file = temp->OpenFile();
    EXPECT_NE(file->GetString("tem_ed").find("\"after\""), std::string::npos);
    EXPECT_EQ(file->GetString("tem_ed_damaged"), R"({"_eventItems":[{"_id":7}]})");
}

TEST_F(TimedEventsTest, TimersLoseTheTimeTheAppWasClosed) {
    now = DateTime(2026, 5, 1, 10, 0, 0);  // the saved closed time keeps whole seconds
    StartApp();
    TimedEventController::AddEventTimer("shop", 100);
    QuitAndRestart(60);
    // No frame passes between adding the timer and quitting, so it is saved with its full 100 s.
    EXPECT_EQ(temp->OpenFile()->GetString("TEC_D"), "shop|100");

    StartApp();
    float remaining = 0;
    ASSERT_TRUE(TimedEventController::TryGetEventTime("shop", remaining));
    // 100 s less the 60 s closed leaves 40, and two frames of 1/60 s bring it to about 39.967.
    EXPECT_NEAR(remaining, 40.0f - 2.0f / 60.0f, 1e-4f) << "and the two frames since it loaded";
    EXPECT_FALSE(SaveDataFacade::FindOrCreateSaveDataGroup("TEC")->HasKey("D")) << "taken out once loaded";
    // Group "TEC" and key "D" form the file's key "TEC_D". Looking in the file as well shows that
    // the removal was written out, so a later start cannot load the same timers again.
    EXPECT_FALSE(temp->OpenFile()->HasKey("TEC_D"));

    // Game time runs them down, scaled; below zero they stay until removed.
    const float before = remaining;
    platform::Time::timeScale(0.5f);
    // Sixty frames are one second, which counts as 0.5 s at half scale. The scale is global, so it
    // is put back straight afterwards.
    Frames(60);
    platform::Time::timeScale(1.0f);
    ASSERT_TRUE(TimedEventController::TryGetEventTime("shop", remaining));
    EXPECT_NEAR(remaining, before - 0.5f, 1e-4f);
    // About 39.5 s less 100 falls below zero: the timer is expired and no longer active, yet its
    // id is still known.
    TimedEventController::ReduceEventTime("shop", 100, -1);
    EXPECT_TRUE(TimedEventController::IsTimedEventExpired("shop"));
    EXPECT_TRUE(TimedEventController::HasEventId("shop"));
    EXPECT_FALSE(TimedEventController::IsTimedEventActive("shop"));
}

TEST_F(TimedEventsTest, SavedTimersLeaveOutTheRunDownOnesAndAddingRestartsThem) {
    StartApp();
    TimedEventController::AddEventTimer("a", 5);
    TimedEventController::AddEventTimer("b", 0);
    TimedEventController::AddEventTimer("c", -1);
    // Timers at zero or below are not saved, so just "a" is left. An entry is the id, '|' and the
    // seconds; '~' separates entries.
    EXPECT_EQ(TimedEventController::_pSavedForm(), "a|5");

    TimedEventController::AddEventTimer("half", 12.5f);
    TimedEventController::AddEventTimer("tenth", 0.1f);
    EXPECT_EQ(TimedEventController::_pSavedForm(), "a|5~half|12.5~tenth|0.1") << "exact decimals";

    // On a run-down timer: replaced by the time added, whatever the limit.
    TimedEventController::ReduceEventTime("a", 8, -3);
    // 5 less 8 has left the timer below zero, so it becomes the full 20 although the limit is 10.
    TimedEventController::AddToEventTime("a", 20, 10);
    float remaining = 0;
    ASSERT_TRUE(TimedEventController::TryGetEventTime("a", remaining));
    EXPECT_FLOAT_EQ(remaining, 20.0f);
    // 20 + 20 would be 40, so the limit of 30 applies.
    TimedEventController::AddToEventTime("a", 20, 30);
    ASSERT_TRUE(TimedEventController::TryGetEventTime("a", remaining));
    EXPECT_FLOAT_EQ(remaining, 30.0f) << "a running timer is capped";
    EXPECT_FLOAT_EQ(TimedEventController::GetTimedEventNormalised("a", 60), 0.5f);
    // A failed lookup also writes the output: remaining goes from 30 to 0.
    EXPECT_FALSE(TimedEventController::TryGetEventTime("nobody", remaining));
    EXPECT_EQ(remaining, 0.0f);

    LogCapture log;
    // '|' divides id from seconds in the saved text, so such an id could not be read back. It is
    // refused with an error and no timer is made.
    TimedEventController::AddEventTimer("x|y", 5);
    EXPECT_TRUE(log.Contains(LogType::Error, "[TimedEventController] AddEventTimer: The id 'x|y'"));
    EXPECT_FALSE(TimedEventController::HasEventId("x|y"));
}

TEST_F(TimedEventsTest, DamagedSavedTimersLoadWhatReadsAndKeepTheText) {
    // Five entries: "b" has no readable number, "c" has no separator, and the second "a" repeats
    // an id. One bad entry does not stop the later ones, so "d" still loads.
    const std::string damaged = "a|5~b|five~c~a|7~d|2.25";
    savedatatest::TempStore::Store().SetString("TEC_D", damaged);
    LogCapture log;
    StartApp();
    EXPECT_TRUE(log.Contains(LogType::Error, "[TimedEventController] LoadEventTimers: An unreadable timer 'b|five'"));
    EXPECT_TRUE(log.Contains(LogType::Error, "An unreadable timer 'c'"));
    EXPECT_TRUE(log.Contains(LogType::Error, "A second timer for the same id 'a|7'"));
    float remaining = 0;
    EXPECT_TRUE(TimedEventController::TryGetEventTime("a", remaining));
    // The first "a" wins: 5 less 2/60 is about 4.967, nowhere near the 7 of the duplicate.
    EXPECT_NEAR(remaining, 5.0f - 2.0f / 60.0f, 1e-4f) << "the first, run down by two frames";
    EXPECT_TRUE(TimedEventController::TryGetEventTime("d", remaining));
    EXPECT_FALSE(TimedEventController::HasEventId("b"));
    EXPECT_EQ(temp->OpenFile()->GetString("TEC_D_damaged"), damaged) << "saved at once";
}

}  // namespace
