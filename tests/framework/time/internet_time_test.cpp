// Internet time against a real local HTTP server answering with the Date headers the
// tests choose, slowly, with errors or not at all, over the platform's movable device
// clock: the cache and internet now, the device-time switch, the syncs (periodic, on
// resume, requested), start-up with and without the wait limit, and every bad answer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "framework/startup/initialisation_facade.h"
#include "framework/time/internet_time.h"
#include "platform/app/device_clock.h"
#include "platform/core/log.h"
#include "platform/services/http.h"
#include "support/engine_fixture.h"
#include "time_server.h"

using platform::DateTime;
using platform::DateTimeKind;
using platform::Engine;
using platform::LogCapture;
using platform::LogType;
using timetest::TimeServer;

namespace {

class InternetTimeTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The hook reads now through this at each call, so a test moves the device clock by
        // assigning to now. It captures the fixture, so TearDown must remove it before the fixture
        // goes.
        platform::DeviceClock::SetForTests([this] { return now; });
    }
    // Held answers are let go first so that no request is left hanging on the server, and the
    // engine is reset while the clock hook still works. The URL override belongs to the class, not
    // to an instance, and would otherwise reach the next test.
    void TearDown() override {
        server.Release();
        Engine::Reset();
        InternetTime::OverrideTimeServerUrl(std::nullopt);
        platform::DeviceClock::SetForTests({});
        EngineTest::TearDown();
    }

    // A scene holding one InternetTime with these authored fields (JSON members).
    InternetTime* Load(const std::string& fields, const std::string& url = {}) {
        // The fields are JSON members without a leading comma; the ", " is added here when there
        // are any. For "_useDeviceTime": true the component ends in the URL, a comma and that
        // member; with no fields it ends after the URL.
        WriteAsset("scenes/Time.json", R"({"objects": [{"name": "InternetTime", "components": [
            {"type": "InternetTime", "_timeServerUrl": ")" +
                                           (url.empty() ? server.Url() : url) + "\"" +
                                           (fields.empty() ? "" : ", " + fields) + "}]}]}");
        EXPECT_NE(platform::SceneManager::LoadSceneImmediate("Time"), nullptr);
        return InternetTime::_pInstance();
    }

    // Steps frames of 1/60 s until `done` holds; the deadline only keeps a broken test
    // from hanging.
    void FramesUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Frames(1);
            // The answer comes over a real socket, while frames pass in simulated time, so the
            // loop has to give the network some real time.
            platform::Http::WaitForActivity(5);
        }
        // A fatal assertion leaves this helper alone; the calling test runs on, with the failure
        // recorded.
        ASSERT_TRUE(done());
    }
    // The count is the server's total since the fixture was built, so callers add up earlier
    // requests. One request too many fails as well, as the final check is for equality.
    void WaitForRequests(int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (server.Requests() < count && std::chrono::steady_clock::now() < deadline) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(server.Requests(), count);
    }
    // Until no request of ours is in flight.
    void FramesUntilIdle() {
        FramesUntil([] { return platform::Http::ActiveRequestCount() == 0; });
        Frames(2);  // the routine sees the end at the next frame
    }

    // Date headers are in GMT, while InternetTime reports local time; converting the expectation
    // keeps the tests independent of the machine's time zone.
    static DateTime Local(int y, int mo, int d, int h, int mi, int s) {
        return DateTime(y, mo, d, h, mi, s, DateTimeKind::Utc).ToLocalTime();
    }

    TimeServer server;
    // The device starts more than two years ahead of the 2024 dates the server sends, so the two
    // clocks cannot be confused.
    DateTime now = DateTime(2026, 3, 14, 12, 0, 0, DateTimeKind::Local);
};

TEST_F(InternetTimeTest, CachesTheServerTimeAtTheRoundTripsMidpointAndRunsOnFromIt) {
    LogCapture log;
    server.Hold();
    InternetTime* time = Load(R"("_initType": "AWAKE")");
    ASSERT_NE(time, nullptr);
    WaitForRequests(1);  // sent at 12:00:00.000
    EXPECT_TRUE(log.Contains(LogType::Log, "[InternetTime] GetInternetTime: " + server.Url()));
    EXPECT_FALSE(InternetTime::_pHasInternetTime());
    EXPECT_EQ(InternetTime::_pFallbackNow(), now) << "the device clock until an answer arrives";

    now = now.AddSeconds(2);  // the answer arrives at 12:00:02.000
    server.Release();
    FramesUntil([time] { return time->_pIsInitialised(); });
    EXPECT_TRUE(log.Contains("[InternetTime] GetInternetTime: Date from header: Mon, 01 Jan 2024 10:00:00 GMT"));
    EXPECT_TRUE(InternetTime::_pHasInternetTime());
    // The request left at 12:00:00 and the answer came at 12:00:02, so the header's 10:00:00 is
    // paired with the midpoint, 12:00:01.
    EXPECT_EQ(time->_pCachedDeviceTime(), DateTime(2026, 3, 14, 12, 0, 1));
    EXPECT_EQ(time->_pCachedServerTime(), Local(2024, 1, 1, 10, 0, 0));

    now = now.AddSeconds(5);
    // The device now reads 12:00:07, six seconds past the cached 12:00:01, so internet time is
    // 10:00:00 plus 6 s.
    EXPECT_EQ(InternetTime::_pInternetNow(), Local(2024, 1, 1, 10, 0, 6));
    EXPECT_EQ(InternetTime::_pFallbackNow(), Local(2024, 1, 1, 10, 0, 6));
    EXPECT_EQ(InternetTime::_pInternetToday(), Local(2024, 1, 1, 10, 0, 6).Date());
    EXPECT_EQ(InternetTime::_pDeviceNow(), now);
    EXPECT_EQ(log.Count(LogType::Warning) + log.Count(LogType::Error), 0);
}

TEST_F(InternetTimeTest, DeviceTimeSwitchWinsOverTheServer) {
    server.Hold();
    InternetTime* time = Load(R"("_useDeviceTime": true)");
    EXPECT_TRUE(InternetTime::_pHasInternetTime()) << "without any answer";
    EXPECT_EQ(InternetTime::_pInternetNow(), now);
    server.Release();
    FramesUntil([time] { return time->_pIsInitialised(); });
    EXPECT_TRUE(time->_pHasValidCachedTimeData());
    EXPECT_EQ(time->GetNow(false), now) << "even with a server time cached";
    // Turning the switch off uncovers the cached server time at once, with no frame in between.
    time->_pUseDeviceTime(false);
    EXPECT_EQ(time->GetNow(false).Year(), 2024);
}

// One bad answer and the text its warning must contain. A date of nullopt sends no Date header.
// The name becomes part of the test name, so it is limited to letters, digits and underscores.
struct BadAnswer {
    const char* name;
    int status;
    std::optional<std::string> date;
    const char* warning;
};

class InternetTimeBadAnswerTest : public InternetTimeTest, public ::testing::WithParamInterface<BadAnswer> {};

// A bad answer is a warning: the request still completes (start-up goes on), the sync
// timer restarts, and the fall-back clock stays the device's. A server time cached before
// survives a bad answer after it.
TEST_P(InternetTimeBadAnswerTest, WarnsKeepsTheCacheAndGoesOn) {
    const BadAnswer& bad = GetParam();
    server.Answers({bad.status, bad.date});
    LogCapture log;
    // The long period keeps periodic syncs out of the request count checked below.
    InternetTime* time = Load(R"("_serverTimeSyncPeriodSecs": 100)");
    FramesUntil([time] { return time->_pIsInitialised(); });
    EXPECT_TRUE(log.Contains(LogType::Warning, std::string("[InternetTime] GetInternetTime: Error: ") + bad.warning))
        << bad.name;
    EXPECT_FALSE(InternetTime::_pHasInternetTime());
    EXPECT_EQ(InternetTime::_pFallbackNow(), now);
    EXPECT_NEAR(time->_pServerTimeSyncTimer(), 100.0f, 1.0f);
    log.Clear();
    // Unlike the fall-back clock, internet now has no substitute: without data it gives MinValue
    // and logs an error.
    EXPECT_EQ(InternetTime::_pInternetNow(), DateTime::MinValue());
    EXPECT_TRUE(log.Contains(LogType::Error, "[InternetTime] GetNow: No valid time data"));

    server.Answers({200, "Tue, 02 Jan 2024 03:04:05 GMT"});
    time->RequestServerTimeSync();
    FramesUntil([time] { return time->_pHasValidCachedTimeData(); });
    const DateTime cached = time->_pCachedServerTime();
    EXPECT_EQ(cached, Local(2024, 1, 2, 3, 4, 5));
    server.Answers({bad.status, bad.date});
    log.Clear();
    time->RequestServerTimeSync();
    // Three in all: the bad one at load, the good one and the bad one just asked for.
    WaitForRequests(3);
    FramesUntilIdle();
    EXPECT_TRUE(log.Contains(LogType::Warning, bad.warning));
    EXPECT_EQ(time->_pCachedServerTime(), cached);
    EXPECT_EQ(InternetTime::_pInternetNow(), cached + (now - time->_pCachedDeviceTime()));
}

// NotFound carries a usable date, so the status alone rejects it. 1 January 2024 was a Monday,
// which makes "Fri" wrong. The epoch date is well formed, so a check on plausibility has to catch
// it.
INSTANTIATE_TEST_SUITE_P(
    Answers, InternetTimeBadAnswerTest,
    ::testing::Values(BadAnswer{"NotFound", 404, "Mon, 01 Jan 2024 10:00:00 GMT", "HTTP/1.1 404 Not Found"},
                      BadAnswer{"ServerError", 500, std::nullopt, "HTTP/1.1 500 Internal Server Error"},
                      BadAnswer{"NoDateHeader", 200, std::nullopt, "The answer has no Date header"},
                      BadAnswer{"MalformedDate", 200, "2024-01-01T10:00:00Z",
                                "The Date header '2024-01-01T10:00:00Z' is not of the form"},
                      BadAnswer{"WrongDayName", 200, "Fri, 01 Jan 2024 10:00:00 GMT",
                                "The Date header 'Fri, 01 Jan 2024 10:00:00 GMT' is not of the form"},
                      BadAnswer{"Epoch", 200, "Thu, 01 Jan 1970 00:00:00 GMT",
                                "The Date header 'Thu, 01 Jan 1970 00:00:00 GMT' is not a plausible time"}),
    [](const ::testing::TestParamInfo<BadAnswer>& instance) { return std::string(instance.param.name); });

TEST_F(InternetTimeTest, NobodyListeningAndNoAnswerInTimeAreNetworkErrors) {
    LogCapture log;
    // Nothing listens on this port, so the connection is refused and the failure arrives without
    // waiting for a time-out.
    InternetTime* refused = Load("", "http://127.0.0.1:" + std::to_string(timetest::ClosedPort()) + "/");
    FramesUntil([refused] { return refused->_pIsInitialised(); });
    EXPECT_TRUE(log.Contains(LogType::Warning, "[InternetTime] GetInternetTime: Error: "));
    EXPECT_FALSE(log.Contains("timed out")) << "refused at once";
    EXPECT_EQ(InternetTime::_pFallbackNow(), now);

    Engine::Reset();
    log.Clear();
    server.Hold();
    InternetTime* slow = Load(R"("_requestTimeoutSecs": 0.3)");
    FramesUntil([slow] { return slow->_pIsInitialised(); });
    EXPECT_TRUE(log.Contains(LogType::Warning, "timed out")) << "curl's time-out message";
    EXPECT_FALSE(slow->_pHasValidCachedTimeData());
}

TEST_F(InternetTimeTest, SyncsPeriodicallyOnResumeAndOnRequestButNotAtPeriodZero) {
    InternetTime* time = Load(R"("_serverTimeSyncPeriodSecs": 10)");
    WaitForRequests(1);
    FramesUntil([time] { return time->_pIsInitialised(); });
    // 540 frames are 9 s, one short of the period. The 62 after that bring the total to 602, just
    // over 10 s, and the second request is due.
    Frames(60 * 9);
    EXPECT_EQ(server.Requests(), 1);
    Frames(60 * 1 + 2);
    WaitForRequests(2);
    FramesUntilIdle();

    Engine::Reset();
    // The server's count survives the engine reset, so the expectations below are relative.
    const int before = server.Requests();
    time = Load(R"("_serverTimeSyncPeriodSecs": 0)");
    WaitForRequests(before + 1);
    FramesUntil([time] { return time->_pIsInitialised(); });
    Frames(60 * 30);
    EXPECT_EQ(server.Requests(), before + 1) << "no periodic sync at period 0";
    time->RequestServerTimeSync();
    WaitForRequests(before + 2);
    FramesUntilIdle();
    // A pause and a resume with one frame between them; the resume asks for a sync even though the
    // period is 0.
    Engine::SendApplicationPause(true);
    Frames(1);
    Engine::SendApplicationPause(false);
    WaitForRequests(before + 3);
    FramesUntilIdle();
    Frames(60 * 30);
    EXPECT_EQ(server.Requests(), before + 3);
}

// Internet time as a start-up job behind a proxy: the facade's jobs wait for the first
// answer, or for the wait limit, whichever comes first.
class InternetTimeStartUpTest : public InternetTimeTest {
protected:
    // Builds an Init object with the facade and, below it, a Proxy child that points by id to the
    // InternetTime. Unlike Load it puts the comma before the fields unconditionally, so they must
    // not be empty.
    InitialisationFacade* LoadJob(const std::string& fields, const std::string& url = {}) {
        WriteAsset("scenes/Start.json",
                   R"({"objects": [{"name": "Init", "components": [{"type": "InitialisationFacade"}],
            "children": [
              {"name": "Time", "components": [{"type": "InternetTime", "id": "t", "_initType": "INIT_FACADE",
                "_timeServerUrl": ")" +
                       (url.empty() ? server.Url() : url) + "\", " + fields + R"(}]},
              {"name": "Proxy", "components": [{"type": "InitialisationProxy", "_targetScript": {"ref": "t"}}]}]}]})");
        EXPECT_NE(platform::SceneManager::LoadSceneImmediate("Start"), nullptr);
        return platform::FindObjectOfType<InitialisationFacade>();
    }
};

TEST_F(InternetTimeStartUpTest, GivesUpWaitingAfterTheTimeOut) {
    server.Hold();
    LogCapture log;
    InitialisationFacade* facade = LoadJob(R"("_initWaitTimeout": 0.5)");
    ASSERT_NE(facade, nullptr);
    Frames(2);
    EXPECT_EQ(InternetTime::_pInstance()->_pInitialisationState(), InitialisationState::INITIALISING);
    Frames(25);  // 0.45 s since the start
    EXPECT_FALSE(facade->_pHasFinished());
    // 33 frames in all, 0.55 s, which is past the limit of 0.5 s.
    Frames(6);
    EXPECT_TRUE(facade->_pHasFinished());
    EXPECT_TRUE(log.Contains(LogType::Warning, "[InternetTime] Initialization timed out after 0.5 seconds"));
    EXPECT_FALSE(InternetTime::_pInstance()->_pIsInitialised()) << "the request goes on";
    server.Release();
    // The time-out ends the waiting, not the request, so the late answer still fills the cache.
    FramesUntil([] { return InternetTime::_pHasInternetTime(); });
}

TEST_F(InternetTimeStartUpTest, WithoutATimeOutEndsWhenTheRequestFailsNotBefore) {
    server.Hold();
    server.Answers({500, std::nullopt});
    InitialisationFacade* facade = LoadJob(R"("_initWaitTimeout": 0)");
    WaitForRequests(1);
    // 20 s of game time with a limit of 0, which means no limit and not an immediate time-out.
    Frames(60 * 20);
    EXPECT_FALSE(facade->_pHasFinished()) << "still waiting for the answer";
    server.Release();
    FramesUntil([facade] { return facade->_pHasFinished(); });
    EXPECT_FALSE(InternetTime::_pHasInternetTime());
    // A failed request counts as finished initialising; internet time is simply absent.
    EXPECT_TRUE(InternetTime::_pInstance()->_pIsInitialised());
}

TEST_F(InternetTimeTest, SwitchedOffItAsksNobodyAndTheDeviceClockStandsIn) {
    InternetTime::OverrideTimeServerUrl("");
    LogCapture log;
    InternetTime* time = Load(R"("_serverTimeSyncPeriodSecs": 1)");
    EXPECT_TRUE(time->_pIsInitialised()) << "nothing to wait for";
    EXPECT_TRUE(log.Contains("[InternetTime] GetInternetTime: No time server: the device clock stands in"));
    // 120 frames are 2 s, twice the sync period, so a periodic request would have shown up by now.
    Frames(120);
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_EQ(InternetTime::_pFallbackNow(), now);
    EXPECT_FALSE(InternetTime::_pHasInternetTime());

    // The override also points an authored instance elsewhere.
    InternetTime::OverrideTimeServerUrl(server.Url());
    // The new URL is taken up at the next request, with no reload of the scene.
    time->RequestServerTimeSync();
    WaitForRequests(1);
}

TEST_F(InternetTimeTest, WithoutAnInstanceTheFallBackClockWarnsAndUsesTheDevice) {
    LogCapture log;
    EXPECT_EQ(InternetTime::_pFallbackNow(), now);
    EXPECT_TRUE(log.Contains(LogType::Warning, "[InternetTime] No InternetTime instance"));
    EXPECT_FALSE(InternetTime::_pHasInternetTime());
    EXPECT_EQ(InternetTime::_pFallbackToday(), now.Date());
}

}  // namespace
