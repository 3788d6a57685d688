// Request queues: the concurrency limit, pausing by several requesters, groups cancelled
// and waited for, with requests that report when the test says; and the global download
// queue running real downloads against a local server.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 at -O3 reports overflows inside libstdc++'s inlined string copies in this file's
// request set-ups (false positives about code that is not ours).
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "download_server.h"
#include "framework/net/download_request.h"
#include "framework/net/global_download_queue.h"
#include "framework/net/web_request_queue.h"
#include "platform/services/files.h"
#include "platform/services/http.h"
#include "support/engine_fixture.h"

namespace {

// A request whose result comes when the test calls Finish().
class ManualRequest : public IWebRequest {
public:
    // Sending only raises a counter, so the request stays in flight from the queue's point of view
    // until the test finishes it. That makes the order of sends and results exact, with no network
    // or timing involved.
    explicit ManualRequest(std::string name) : _name(std::move(name)) {}
    void Send() override { ++sent; }
    void Add_pOnResult(ResultListener listener) override { _listeners.push_back(std::move(listener)); }
    // Removing does nothing here, so a queue that has dropped a request may still hear from it
    // through Finish() and has to ignore that result itself.
    void Remove_pOnResult(const ResultListener&) override {}
    std::string ToString() const override { return _name; }
    // Calls the listeners in the order they were added, on the caller's stack. A listener must not
    // add another to the same request meanwhile, because the vector may move under the loop.
    void Finish() {
        for (auto& l : _listeners) l(*this);
    }
    int sent = 0;

private:
    std::string _name;
    std::vector<ResultListener> _listeners;
};

std::vector<std::shared_ptr<ManualRequest>> Requests(int n) {
    std::vector<std::shared_ptr<ManualRequest>> list;
    for (int i = 0; i < n; ++i) list.push_back(std::make_shared<ManualRequest>("r" + std::to_string(i)));
    return list;
}

// Adds up sends rather than requests, so a request sent twice raises the total as well.
int SentCount(const std::vector<std::shared_ptr<ManualRequest>>& list) {
    int n = 0;
    for (const auto& r : list) n += r->sent;
    return n;
}

TEST(WebRequestQueue, TheDefaultLimitSendsOneAfterAnother) {
    WebRequestQueue queue("q");
    auto list = Requests(3);
    std::vector<int> received;
    queue._pOnResponseReceived().Add([&](int id) { received.push_back(id); });
    std::vector<int> ids;
    for (auto& r : list) ids.push_back(queue.SendRequest(r));
    EXPECT_EQ(SentCount(list), 0);  // nothing before the first update
    queue.Update();
    EXPECT_EQ(list[0]->sent, 1);
    EXPECT_EQ(list[1]->sent, 0);
    list[0]->Finish();
    // The response event fires within Finish(), before any further update, and carries the id that
    // SendRequest returned.
    EXPECT_EQ(received, std::vector<int>{ids[0]});
    EXPECT_EQ(list[1]->sent, 0);  // the next one goes at the next update
    queue.Update();
    EXPECT_EQ(list[1]->sent, 1);
    list[1]->Finish();
    queue.Update();
    list[2]->Finish();
    // Comparing the whole lists checks both that each id was reported once and that results
    // followed the order of sending.
    EXPECT_EQ(received, ids);
    EXPECT_TRUE(queue.IsAllResponsesReceived());
}

TEST(WebRequestQueue, NoLimitSendsEverythingAtOnceAndNowIgnoresLimitAndPause) {
    WebRequestQueue queue("q");
    // A limit of -1 stands for no limit, so a single update sends whatever is waiting.
    queue.SetMaxConcurrentDownloads(-1);
    auto list = Requests(4);
    for (int i = 0; i < 3; ++i) queue.SendRequest(list[static_cast<std::size_t>(i)]);
    queue.Update();
    EXPECT_EQ(SentCount(list), 3);

    WebRequestQueue paused("p");
    BooleanStateRequests::Context requester("test");
    paused.PauseRequests(true, &requester);
    auto now = Requests(1);
    // Sent within the call itself: there is no Update here, and the queue is paused.
    paused.SendRequestNow(now[0]);
    EXPECT_EQ(now[0]->sent, 1);
}

TEST(WebRequestQueue, StaysPausedWhileAnyRequesterWantsIt) {
    WebRequestQueue queue("q");
    queue.SetMaxConcurrentDownloads(-1);
    BooleanStateRequests::Context a("a"), b("b");
    auto list = Requests(2);
    queue.SendRequest(list[0]);
    queue.PauseRequests(true, &a);
    queue.PauseRequests(true, &b);
    // Pausing is tracked per requester: a withdraws its wish, but b still holds the queue. Sending
    // resumes once b lets go too, and then at the next update.
    queue.PauseRequests(false, &a);
    EXPECT_TRUE(queue._pIsPaused());
    queue.Update();
    EXPECT_EQ(SentCount(list), 0);
    queue.PauseRequests(false, &b);
    EXPECT_FALSE(queue._pIsPaused());
    queue.Update();
    EXPECT_EQ(list[0]->sent, 1);
}

TEST(WebRequestQueue, GroupsAreCancelledAndWaitedForTogether) {
    WebRequestQueue queue("q");
    auto list = Requests(3);
    queue.SendRequest(list[0], "level");
    queue.SendRequest(list[1], "level");
    queue.SendRequest(list[2], "shop");
    // With the default limit of one, this update sends only the first request; the other two wait
    // behind it.
    queue.Update();
    EXPECT_FALSE(queue.IsAllResponsesReceived("level"));
    queue.CancelRequests("level");
    EXPECT_TRUE(queue.IsAllResponsesReceived("level"));
    list[0]->Finish();  // already sent: runs on, its result is ignored
    // The second request was cancelled while waiting and is passed over, so the free place goes to
    // the shop request.
    queue.Update();
    EXPECT_EQ(list[1]->sent, 0);
    EXPECT_EQ(list[2]->sent, 1);
    EXPECT_FALSE(queue.IsAllResponsesReceived("shop"));

    // Without a group everything is forgotten, and late results go nowhere.
    int events = 0;
    queue._pOnResponseReceived().Add([&](int) { ++events; });
    queue.CancelRequests();
    // The shop request was in flight when everything was cancelled. Its listener still runs, but
    // the queue must raise no event for it.
    list[2]->Finish();
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(queue.IsAllResponsesReceived());
}

TEST(WebRequestQueue, ARequestHandedOverIsKeptUntilItsResult) {
    WebRequestQueue queue("q");
    // A weak pointer observes the request without keeping it alive. Once the inner block ends,
    // only the queue's hold can keep it from expiring.
    std::weak_ptr<ManualRequest> watch;
    {
        auto request = std::make_shared<ManualRequest>("held");
        watch = request;
        queue.SendRequest(request);
    }
    queue.Update();
    ASSERT_FALSE(watch.expired());
    watch.lock()->Finish();
    // The release is checked after one more update, so the queue need not drop the request while
    // its result is still being delivered.
    queue.Update();
    EXPECT_TRUE(watch.expired());
}

class GlobalDownloadQueueTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::Files::SetPersistentDataPath((_dir / "data").string());
        server.SetFile("x.txt", "x");
    }
    void TearDown() override {
        // The engine is reset while the server still runs: as a fixture member the server is
        // destroyed only after TearDown, so downloads do not lose it first.
        platform::Engine::Reset();
        platform::Files::SetPersistentDataPath("");
        EngineTest::TearDown();
    }
    nettest::DownloadServer server;
};

TEST_F(GlobalDownloadQueueTest, ALimitOfTwoRunsFiveDownloadsTwoAtATime) {
    EXPECT_TRUE(GlobalDownloadQueue::IsAllDownloadsEnded());
    GlobalDownloadQueue* service = GlobalDownloadQueue::_pInstance();
    ASSERT_NE(service, nullptr);
    service->SetMaxConcurrentDownloads(2);
    int active = 0, most = 0, ended = 0, allEnded = 0;
    // Counts a start before comparing, so most holds the highest number of downloads that ever ran
    // together.
    GlobalDownloadQueue::_pOnDownloadStarted().Add([&](int) { most = std::max(most, ++active); });
    GlobalDownloadQueue::_pOnDownloadEnded().Add([&](int) {
        --active;
        ++ended;
    });
    GlobalDownloadQueue::_pOnAllDownloadsEnded().Add([&] { ++allEnded; });
    std::vector<std::weak_ptr<DownloadRequest>> requests;
    for (int i = 0; i < 5; ++i) {
        // The query makes five different addresses, yet the server counts them under one path,
        // which is why 5 is expected there below.
        auto request = std::make_shared<DownloadRequest_RemoteOnly>(server.Url("/file/x.txt?n=" + std::to_string(i)));
        requests.push_back(request);
        EXPECT_GE(GlobalDownloadQueue::Download(request, "batch"), 0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The downloads advance only through frames, so the test has to keep running them; the
    // deadline stops the wait if the group never ends.
    while (!GlobalDownloadQueue::IsAllDownloadsEnded("batch") && std::chrono::steady_clock::now() < deadline) {
        Frames(1);
        platform::Http::WaitForActivity(2);
    }
    EXPECT_EQ(ended, 5);
    // Equality checks both sides of the limit: never three at once, but really two in parallel and
    // not one after another.
    EXPECT_EQ(most, 2);
    // The closing event belongs to the queue as a whole: one for the five downloads, not one each.
    EXPECT_EQ(allEnded, 1);
    EXPECT_EQ(server.Requests("/file/x.txt"), 5);
    Frames(2);
    // A few frames after the end the queue must have let go of the requests; the list holds weak
    // pointers so that it does not keep them alive itself.
    for (const auto& r : requests) EXPECT_TRUE(r.expired());
}

TEST_F(GlobalDownloadQueueTest, ASecondServiceHandsItsLimitToTheFirstAndGoes) {
    GlobalDownloadQueue* first = GlobalDownloadQueue::_pInstance();
    // The scene brings a second service with a limit of 3. It is loaded additively, so the objects
    // already there, the first service among them, stay.
    WriteAsset("scenes/Net.json", R"({"objects": [{"name": "Other", "components": [
        {"type": "GlobalDownloadQueue", "_maxConcurrentDownloads": 3}]}]})");
    ASSERT_NE(platform::SceneManager::LoadSceneImmediate("Net", platform::LoadSceneMode::Additive), nullptr);
    Frames(1);
    EXPECT_EQ(GlobalDownloadQueue::_pInstance(), first);
    EXPECT_EQ(first->_pMaxConcurrentDownloads(), 3);
    // The limit must reach the inner queue as well as the service's own field, since the queue is
    // what sends the requests.
    EXPECT_EQ(first->_pDownloadQueue()->_pMaxConcurrent(), 3);
    std::vector<GlobalDownloadQueue*> services;
    platform::FindObjectsOfType(services);
    // Looks for services among the live objects, which shows that the second one is really gone
    // and not merely unused.
    EXPECT_EQ(services.size(), 1u);
}

}  // namespace
