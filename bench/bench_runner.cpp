// Wall time of the `evolve` runner as a user calls it, on the shipped game with the
// built-in player and 1/60 s frames, each iteration a fresh process on fresh data:
//   BM_Runner_ScreenshotAt5s   `--screenshot FILE --at 5`: the session stops at its picture,
//                              and only that frame is drawn (software GL when headless)
//   BM_Runner_OneRun           `--runs 1` without a picture: one whole run, nothing drawn
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path Scratch() {
    const fs::path dir = fs::temp_directory_path() / ("evolve-bench-runner-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// Runs the runner once on a fresh data folder; false when it fails.
bool RunRunner(const std::string& arguments, const fs::path& scratch) {
    fs::remove_all(scratch / "data");
    const std::string command = std::string("\"") + EVOLVE_RUNNER + "\" --headless --autoplay --fixed-dt 0.0166667 " +
                                "--data-dir \"" + (scratch / "data").string() + "\" " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void BM_Runner_ScreenshotAt5s(benchmark::State& state) {
    const fs::path scratch = Scratch();
    const fs::path shot = scratch / "shot.png";
    for (auto _ : state) {
        fs::remove(shot);
        if (!RunRunner("--screenshot \"" + shot.string() + "\" --at 5", scratch) || !fs::exists(shot)) {
            state.SkipWithError("the runner failed or wrote no screenshot");
            break;
        }
    }
    fs::remove_all(scratch);
}
BENCHMARK(BM_Runner_ScreenshotAt5s)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Runner_OneRun(benchmark::State& state) {
    const fs::path scratch = Scratch();
    for (auto _ : state) {
        if (!RunRunner("--runs 1", scratch)) {
            state.SkipWithError("the runner failed");
            break;
        }
    }
    fs::remove_all(scratch);
}
BENCHMARK(BM_Runner_OneRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
