// Downloads while the game runs: 100 small downloads through the global download queue
// (4 at a time) from a local HTTP server, stepping engine frames until all have ended.
// Reports the total time, and the time and heap allocations of the frames meanwhile.
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "bench_support.h"
#include "framework/net/download_request.h"
#include "framework/net/global_download_queue.h"
#include "platform/services/http.h"

namespace {

void BM_HundredDownloadsThroughTheGlobalQueue(benchmark::State& state) {
    httplib::Server server;
    server.Get(R"(/item/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("{\"item\": " + std::string(req.matches[1]) + ", \"pad\": \"" + std::string(200, 'x') + "\"}",
                        "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    double frameSeconds = 0, allocations = 0, frames = 0, slowest = 0, framesAllocatingNothing = 0;
    int finished = 0;
    for (auto _ : state) {
        bench::Fresh();
        GlobalDownloadQueue::_pInstance()->SetMaxConcurrentDownloads(4);
        int succeeded = 0;
        for (int i = 0; i < 100; ++i) {
            auto request = std::make_shared<DownloadRequest_RemoteOnly>("http://127.0.0.1:" + std::to_string(port) +
                                                                        "/item/" + std::to_string(i));
            request->onSuccessCallBack.Add([&succeeded](DownloadRequest&) { ++succeeded; });
            GlobalDownloadQueue::Download(request);
        }
        auto last = std::chrono::steady_clock::now();
        while (!GlobalDownloadQueue::IsAllDownloadsEnded()) {
            // Frames carry the real time between them, so the stall time-out means what it
            // does on a device; the frame itself is timed on its own.
            platform::Http::WaitForActivity(1);
            const std::uint64_t before = platform::AllocStats::Count();
            const auto start = std::chrono::steady_clock::now();
            platform::Engine::Step(std::chrono::duration<double>(start - last).count());
            last = start;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const auto allocated = static_cast<double>(platform::AllocStats::Count() - before);
            allocations += allocated;
            // Frames in which no download started or ended allocate nothing.
            if (allocated == 0) ++framesAllocatingNothing;
            frameSeconds += seconds;
            slowest = std::max(slowest, seconds);
            ++frames;
        }
        finished += succeeded;
    }
    server.stop();
    thread.join();
    state.counters["succeeded_per_run"] = finished / static_cast<double>(state.iterations());
    state.counters["frames_per_run"] = frames / static_cast<double>(state.iterations());
    state.counters["frame_ms_mean"] = frames ? 1000 * frameSeconds / frames : 0;
    state.counters["frame_ms_max"] = 1000 * slowest;
    state.counters["allocs_per_frame"] = frames ? allocations / frames : 0;
    state.counters["frames_allocating_nothing"] = frames ? framesAllocatingNothing / frames : 0;
    state.counters["hooked"] = platform::AllocStats::Hooked() ? 1 : 0;
}
BENCHMARK(BM_HundredDownloadsThroughTheGlobalQueue)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
