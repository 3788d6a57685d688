#pragma once
// A fresh engine for each test: empty scenes, deterministic time, an assets folder of
// the test's own files.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/services/files.h"
#include "platform/services/preference_store.h"
#include "platform/time/time.h"

namespace testsupport {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Engine::Reset();
        platform::Time::SetDeterministic(true);
        platform::Random::InitState(1);
        // Parameterised tests have a '/' in their names: keep the folder one level deep.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        _dir = std::filesystem::temp_directory_path() / ("evolve-test-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir / "scenes");
        platform::Assets::SetRoot(_dir.string());
        // Saved data stays in the test's folder: every frame commits the store, and the
        // user's own data folder is no place for tests (nor shared between test runs).
        platform::Files::SetPersistentDataPath((_dir / "data").string());
        platform::PreferenceStore::SetInstancePath("");
    }
    void TearDown() override {
        platform::Engine::Reset();
        platform::PreferenceStore::SetInstancePath("");
        platform::Files::SetPersistentDataPath("");
        std::filesystem::remove_all(_dir);
    }

    // Writes a file under the test's assets folder.
    void WriteAsset(const std::string& relative, const std::string& text) {
        const auto path = _dir / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // Steps frames of 1/60 s.
    static void Frames(int n, double dt = 1.0 / 60.0) { platform::Engine::StepFrames(n, dt); }

    std::filesystem::path _dir;
};

}  // namespace testsupport
