#pragma once
// A preference-store file of the test's own, and a simulated process restart over it.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/savedata/save_data_facade.h"
#include "platform/services/preference_store.h"

namespace savedatatest {

class TempStore {
public:
    TempStore() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        _dir = std::filesystem::temp_directory_path() / ("evolve-savedata-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        path = (_dir / "prefs.sqlite").string();
        platform::PreferenceStore::SetInstancePath(path);
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
    }
    ~TempStore() {
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        platform::PreferenceStore::SetInstancePath("");
        std::filesystem::remove_all(_dir);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    static platform::PreferenceStore& Store() { return platform::PreferenceStore::Instance(); }

    // A killed and restarted process: whatever was not saved is gone, and the next use
    // of the save data reads the file afresh.
    static void Restart() {
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        platform::PreferenceStore::ResetInstance();
    }

    // The file as another process would read it now.
    std::unique_ptr<platform::PreferenceStore> OpenFile() const {
        return std::make_unique<platform::PreferenceStore>(path);
    }

    std::string path;

private:
    std::filesystem::path _dir;
};

}  // namespace savedatatest
