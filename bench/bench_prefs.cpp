// Preference store: the cost of 1,000 writes (in memory) and of the one Save() that puts
// them on disk (one SQLite transaction, synced), measured separately, in a temp folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/services/preference_store.h"

namespace {

constexpr int kKeys = 1000;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-prefs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) _path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    std::string File(const char* name) const { return _path + "/" + name; }

private:
    std::string _path;
};

std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back("level_" + std::to_string(i) + "_best_score");
    return keys;
}

void WriteAll(platform::PreferenceStore& store, const std::vector<std::string>& keys, int round) {
    for (int i = 0; i < kKeys; ++i) {
        switch (i % 3) {
            case 0: store.SetInt(keys[i], round + i); break;
            case 1: store.SetFloat(keys[i], static_cast<float>(round) * 0.5f + static_cast<float>(i)); break;
            default: store.SetString(keys[i], "value " + std::to_string(round)); break;
        }
    }
}

// 1,000 writes into a store that already holds those keys (the steady case).
void BM_PrefsWrite1000Keys(benchmark::State& state) {
    platform::Log::SetEcho(true, false);
    TempFolder folder;
    platform::PreferenceStore store(folder.File("prefs.sqlite"));
    const std::vector<std::string> keys = Keys();
    WriteAll(store, keys, 0);
    store.Save();
    int round = 1;
    const std::uint64_t allocationsBefore = platform::AllocStats::Count();
    for (auto _ : state) {
        WriteAll(store, keys, round++);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_1000_writes"] = benchmark::Counter(
        static_cast<double>(platform::AllocStats::Count() - allocationsBefore) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_PrefsWrite1000Keys)->Unit(benchmark::kMicrosecond);

// One Save() of 1,000 changed keys; the writes happen outside the timed part.
void BM_PrefsSave1000Keys(benchmark::State& state) {
    platform::Log::SetEcho(true, false);
    TempFolder folder;
    platform::PreferenceStore store(folder.File("prefs.sqlite"));
    const std::vector<std::string> keys = Keys();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WriteAll(store, keys, round++);
        state.ResumeTiming();
        if (!store.Save()) state.SkipWithError("Save() failed");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_PrefsSave1000Keys)->Unit(benchmark::kMillisecond);

}  // namespace
