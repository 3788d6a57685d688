// Save data: 1,000 SetInt calls on new keys of one named group (each new key rewrites the
// group's key list), and the SaveDataFacade::Save() that flushes them to the store file
// (one SQLite transaction, synced), measured separately in a temp folder. Target: under
// 20 ms each.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/savedata/save_data_facade.h"
#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/services/preference_store.h"

namespace {

using QuarroEngine::SaveData::SaveDataFacade;
using QuarroEngine::SaveData::SaveDataGroup;

constexpr int kKeys = 1000;

class TempStore {
public:
    TempStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-savedata-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) _path = pattern;
        platform::PreferenceStore::SetInstancePath(_path + "/prefs.sqlite");
    }
    ~TempStore() {
        SaveDataFacade::ResetForTests();
        platform::PreferenceStore::SetInstancePath("");
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }

private:
    std::string _path;
};

std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back("level_" + std::to_string(i) + "_best");
    return keys;
}

// An empty store on disk and a fresh facade, as on a first launch.
std::shared_ptr<SaveDataGroup> FreshGroup() {
    platform::PreferenceStore& store = platform::PreferenceStore::Instance();
    store.DeleteAll();
    store.Save();
    SaveDataFacade::ResetForTests();
    return SaveDataFacade::CreateSaveDataGroup("SCORES");
}

void WriteAll(SaveDataGroup& group, const std::vector<std::string>& keys) {
    for (int i = 0; i < kKeys; ++i) group.SetInt(keys[static_cast<std::size_t>(i)], i);
}

void BM_SetInt1000NewKeysOfOneGroup(benchmark::State& state) {
    platform::Log::SetEcho(true, false);
    TempStore temp;
    const std::vector<std::string> keys = Keys();
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<SaveDataGroup> group = FreshGroup();
        const std::uint64_t before = platform::AllocStats::Count();
        state.ResumeTiming();
        WriteAll(*group, keys);
        state.PauseTiming();
        allocations += platform::AllocStats::Count() - before;
        benchmark::DoNotOptimize(group->_pKeyDataList().size());
        state.ResumeTiming();
    }
    state.counters["allocs_per_key"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kKeys);
}
BENCHMARK(BM_SetInt1000NewKeysOfOneGroup)->Unit(benchmark::kMillisecond);

void BM_SaveAfter1000NewKeys(benchmark::State& state) {
    platform::Log::SetEcho(true, false);
    TempStore temp;
    const std::vector<std::string> keys = Keys();
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<SaveDataGroup> group = FreshGroup();
        WriteAll(*group, keys);
        state.ResumeTiming();
        SaveDataFacade::Save();
    }
}
BENCHMARK(BM_SaveAfter1000NewKeys)->Unit(benchmark::kMillisecond);

// Start-up of the global group when its stored key list names 100,000 keys that are no
// longer in the store (and two that are).
void BM_LoadKeyListWith100000StaleKeys(benchmark::State& state) {
    platform::Log::SetEcho(false, false);
    TempStore temp;
    std::string list = "level:INT";
    for (int i = 0; i < 100000; ++i) list += ";stale" + std::to_string(i) + ":INT";
    list += ";gems:INT";
    for (auto _ : state) {
        state.PauseTiming();
        platform::PreferenceStore& store = platform::PreferenceStore::Instance();
        store.DeleteAll();
        store.SetInt("level", 3);
        store.SetInt("gems", 4);
        store.SetString("SDGKLK", list);
        SaveDataFacade::ResetForTests();
        state.ResumeTiming();
        benchmark::DoNotOptimize(SaveDataFacade::GetInt("level", 0));
    }
    platform::Log::SetEcho(true, false);
}
BENCHMARK(BM_LoadKeyListWith100000StaleKeys)->Unit(benchmark::kMillisecond);

}  // namespace
