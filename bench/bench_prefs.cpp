// Preference store, in a temp folder: the cost of 1,000 writes (in memory) and of the one
// Save() that puts them on disk; a headless frame that changes one value (its end-of-frame
// commit) against one that changes none (goal: the commit stays under 0.25 ms); and opening
// a store of 10,000 keys, which runs the full integrity check.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/services/preference_store.h"
#include "platform/time/time.h"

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
    state.counters["allocs_per_1000_writes"] =
        benchmark::Counter(static_cast<double>(platform::AllocStats::Count() - allocationsBefore) /
                           static_cast<double>(state.iterations()));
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

// The process-wide store at a temp path, as the game uses it.
class InstanceInFolder {
public:
    explicit InstanceInFolder(const TempFolder& folder) {
        platform::PreferenceStore::SetInstancePath(folder.File("prefs.sqlite"));
        platform::Time::SetDeterministic(true);
    }
    ~InstanceInFolder() {
        platform::Engine::Reset();
        platform::PreferenceStore::SetInstancePath("");
    }
};

// One headless frame of an empty scene that changes one saved value: the frame ends with
// that value's commit.
void BM_FrameWithOneChangedValue(benchmark::State& state) {
    platform::Log::SetEcho(true, false);
    TempFolder folder;
    InstanceInFolder instance(folder);
    platform::PreferenceStore& store = platform::PreferenceStore::Instance();
    store.SetString("SDGKLK", "level:INT;gems:INT");
    platform::Engine::Step(1.0 / 60.0);
    int level = 0;
    for (auto _ : state) {
        store.SetInt("level", ++level);
        platform::Engine::Step(1.0 / 60.0);
    }
    if (store.HasUnsavedChanges()) state.SkipWithError("a frame did not commit");
}
BENCHMARK(BM_FrameWithOneChangedValue)->Unit(benchmark::kMicrosecond);

// The same frame with nothing changed: no store work at all.
void BM_FrameWithoutChanges(benchmark::State& state) {
    platform::Log::SetEcho(true, false);
    TempFolder folder;
    InstanceInFolder instance(folder);
    platform::PreferenceStore::Instance().SetInt("level", 1);
    platform::Engine::Step(1.0 / 60.0);
    for (auto _ : state) platform::Engine::Step(1.0 / 60.0);
}
BENCHMARK(BM_FrameWithoutChanges)->Unit(benchmark::kMicrosecond);

// The commit alone, one changed value at a time.
void BM_PrefsCommitOneValue(benchmark::State& state) {
    platform::Log::SetEcho(true, false);
    TempFolder folder;
    platform::PreferenceStore store(folder.File("prefs.sqlite"));
    WriteAll(store, Keys(), 0);
    store.Save();
    int round = 0;
    for (auto _ : state) {
        store.SetInt("level", ++round);
        if (!store.Commit()) state.SkipWithError("Commit() failed");
    }
}
BENCHMARK(BM_PrefsCommitOneValue)->Unit(benchmark::kMicrosecond);

// Opening a closed store of 10,000 keys: the full integrity check, then reading them all.
void BM_PrefsOpen10000Keys(benchmark::State& state) {
    platform::Log::SetEcho(true, false);
    TempFolder folder;
    const std::string path = folder.File("prefs.sqlite");
    {
        platform::PreferenceStore store(path);
        for (int i = 0; i < 10000; ++i) {
            store.SetInt("k" + std::to_string(i), i);
            store.SetString("s" + std::to_string(i % 100), std::string(40, 'x'));
        }
        store.Save();
    }
    for (auto _ : state) {
        platform::PreferenceStore store(path);
        if (store.GetInt("k9999") != 9999) state.SkipWithError("the store did not read back");
    }
}
BENCHMARK(BM_PrefsOpen10000Keys)->Unit(benchmark::kMillisecond);

// The check alone on that store: 0 the quick check, 1 the full one the store runs.
void BM_IntegrityCheck10000Keys(benchmark::State& state) {
    platform::Log::SetEcho(true, false);
    TempFolder folder;
    const std::string path = folder.File("prefs.sqlite");
    {
        platform::PreferenceStore store(path);
        for (int i = 0; i < 10000; ++i) store.SetInt("k" + std::to_string(i), i);
        store.Save();
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const char* sql = state.range(0) ? "PRAGMA integrity_check(1)" : "PRAGMA quick_check(1)";
    for (auto _ : state) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError("check failed");
    }
    sqlite3_close(db);
}
BENCHMARK(BM_IntegrityCheck10000Keys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
