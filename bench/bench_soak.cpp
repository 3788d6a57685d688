// A long session's memory: the runner's session played in this process, headless without
// rendering, by the built-in player on the shipped game with 1/60 s frames (every run is won,
// so the levels go round), on fresh data. After 10, 100 and 500 runs it reads the heap in use
// (malloc's own count) and the resident set; a session that keeps nothing per run holds both
// flat from the first lap of the levels on.
//   BM_Soak_MemoryOverRuns   heap_MB_N and rss_MB_N after N runs, and the growth per run of
//                            both between run 100 and the last; stats:1 measures every frame
//                            as --stats does. The second session starts on the heap that the
//                            first one left behind in this process.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/runner.h"
#include "platform/engine/engine.h"

namespace {

namespace fs = std::filesystem;

double HeapInUseMB() { return static_cast<double>(mallinfo2().uordblks) / 1e6; }

// Resident pages, after the heap has given back what it can: what the phone would see.
double ResidentMB() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

void BM_Soak_MemoryOverRuns(benchmark::State& state) {
    const int runs = static_cast<int>(state.range(0));
    const fs::path data = fs::temp_directory_path() / ("evolve-bench-soak-" + std::to_string(::getpid()));
    for (auto _ : state) {
        fs::remove_all(data);
        app::RunnerOptions options;
        options.headless = true;
        options.autoplay = app::AutoplayMode::Good;
        options.runs = runs;
        options.fixedDt = 0.0166667;
        options.dataDir = data.string();
        options.stats = state.range(1) != 0;
        options.assetsDir = EVOLVE_SOURCE_DIR "/assets";
        app::Session session(options);
        if (session.Begin(EVOLVE_SOURCE_DIR)) {
            state.SkipWithError("the session did not start");
            break;
        }
        std::vector<int> marks;
        for (int n : {10, 100, 500})
            if (n <= runs) marks.push_back(n);
        if (marks.empty() || marks.back() != runs) marks.push_back(runs);
        std::size_t next = 0;
        double heapAt100 = 0, rssAt100 = 0;
        while (next < marks.size() && session.Step()) {
            if (session.runsFinished() < marks[next]) continue;
            const int n = marks[next++];
            const double heap = HeapInUseMB();
            const double rss = ResidentMB();
            state.counters["heap_MB_" + std::to_string(n)] = heap;
            state.counters["rss_MB_" + std::to_string(n)] = rss;
            if (n == 100) {
                heapAt100 = heap;
                rssAt100 = rss;
            }
            if (n > 100 && n == runs) {
                state.counters["heap_growth_bytes_per_run_after_100"] = (heap - heapAt100) * 1e6 / (n - 100);
                state.counters["rss_growth_bytes_per_run_after_100"] = (rss - rssAt100) * 1e6 / (n - 100);
            }
        }
        const int finished = session.runsFinished();
        // The summary line goes to stdout with the benchmark's report.
        std::fflush(stdout);
        if (session.End() != 0 || finished < runs) state.SkipWithError("the session did not finish its runs");
    }
    fs::remove_all(data);
}
BENCHMARK(BM_Soak_MemoryOverRuns)
    ->ArgNames({"runs", "stats"})
    ->Args({500, 0})
    ->Args({500, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
