// Replays reload the game scene: after each reload nothing of the old scene is left behind
// (objects and components, physics bodies, GL objects, playing voices, tweens, routines,
// listeners on class-wide events) and the set that survives loads keeps only the services.
// Drives the shipped Main and Game scenes in an offscreen window, playing part of a run
// before every reload.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <string>
#include <vector>

#include "framework/savedata/save_data_facade.h"
#include "framework/startup/initialisation_facade.h"
#include "framework/startup/scene_loader.h"
#include "framework/time/internet_time.h"
#include "game/destructable.h"
#include "game/game_controller.h"
#include "game/game_test_support.h"
#include "game/player.h"
#include "game/ui_behaviours.h"
#include "platform/audio/audio_device.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene.h"
#include "platform/services/files.h"
#include "platform/services/preference_store.h"
#include "platform/time/routine.h"
#include "platform/tween/tween.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"

namespace {

using platform::Engine;
using platform::FramePhase;

// Names in use among the first `upTo` of one kind of GL object.
template <class IsName>
int CountGlNames(IsName isName, GLuint upTo = 4096) {
    int n = 0;
    for (GLuint name = 1; name <= upTo; ++name)
        if (isName(name)) ++n;
    return n;
}

struct Snapshot {
    std::vector<std::pair<std::string, long long>> values;
    void Add(std::string name, long long v) { values.emplace_back(std::move(name), v); }
};

Snapshot Take() {
    Snapshot s;
    s.Add("live objects", static_cast<long long>(platform::Object::LiveCount()));
    s.Add("life records", static_cast<long long>(platform::Object::LiveRecordCount()));
    s.Add("loaded assets", static_cast<long long>(platform::Assets::LoadedCount()));
    s.Add("persistent roots", platform::SceneManager::PersistentScene()->rootCount());
    s.Add("physics bodies", static_cast<long long>(platform::PhysicsWorld::Get().bodyCount()));
    s.Add("physics colliders", static_cast<long long>(platform::PhysicsWorld::Get().colliderCount()));
    s.Add("playing voices", platform::audio::AudioDevice::Instance().activeVoiceCount());
    s.Add("tweens", platform::Tweens::ActiveCount());
    s.Add("routines", static_cast<long long>(platform::RoutineScheduler::RunningCount()));
    s.Add("GL textures", CountGlNames([](GLuint n) { return glIsTexture(n) == GL_TRUE; }));
    s.Add("GL buffers", CountGlNames([](GLuint n) { return glIsBuffer(n) == GL_TRUE; }));
    s.Add("GL vertex arrays", CountGlNames([](GLuint n) { return glIsVertexArray(n) == GL_TRUE; }));
    s.Add("GL programs", CountGlNames([](GLuint n) { return glIsProgram(n) == GL_TRUE; }));
    s.Add("GL framebuffers", CountGlNames([](GLuint n) { return glIsFramebuffer(n) == GL_TRUE; }));
    s.Add("state listeners", static_cast<long long>(GameController::_OnGameStateChanged.Count()));
    s.Add("power tap listeners", static_cast<long long>(GameController::_OnPowerTap.Count()));
    s.Add("evolve listeners", static_cast<long long>(Player::_OnEvolve.Count()));
    s.Add("point listeners", static_cast<long long>(Player::_OnAddOrRemovePoint.Count()));
    s.Add("destruction listeners", static_cast<long long>(Destructable::_OnDestruction.Count()));
    s.Add("pre-save listeners", static_cast<long long>(QuarroEngine::SaveData::SaveDataFacade::_pOnPreSave().Count()));
    s.Add("active scene listeners", static_cast<long long>(platform::SceneManager::activeSceneChanged().Count()));
    s.Add("scene loaded listeners", static_cast<long long>(platform::SceneManager::sceneLoaded().Count()));
    for (int i = 0; i < static_cast<int>(platform::FrameSlot::Count); ++i) {
        const auto slot = static_cast<platform::FrameSlot>(i);
        s.Add(std::string("frame slot ") + platform::FrameSlotName(slot), platform::Engine::Joined(slot) ? 1 : 0);
    }
    return s;
}

class SceneReload : public gametest::ShippedGameTest {
protected:
    void SetUp() override {
        ShippedGameTest::SetUp();
        ASSERT_TRUE(platform::audio::AudioDevice::Instance().Open(platform::audio::DeviceMode::Loopback));
        platform::WindowSettings w;
        w.width = 90;
        w.height = 160;
        w.headless = true;
        w.vsync = false;
        if (!platform::Window::Open(w)) GTEST_SKIP() << "no GL ES 3 context on this machine";
    }
    void TearDown() override {
        ShippedGameTest::TearDown();
        platform::Window::Close();
        platform::audio::AudioDevice::Instance().Close();
    }

    // Steps a frame and mixes it, as the runner does.
    static void Frame() {
        Frames(1);
        std::vector<float> buffer(735 * 2);
        platform::audio::AudioDevice::Instance().Render(735, buffer.data());
    }
    // Starts the run and plays it for `seconds`: pickups, tweens, sounds, swaps.
    static void PlayFor(double seconds) {
        GameController::_pInstance()->SwitchGameState(EGameState::FOLLOW_PLAYER);
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) Frame();
    }
    // Replays, and waits until the new scene has run a few frames; false when it never came.
    static bool Replay() {
        const platform::Ref<GameController> old(GameController::_pInstance());
        GameController::ReloadGameScene();
        int frames = 0;
        for (; frames < 120 && (old || !GameController::_pInstance()); ++frames) Frame();
        for (int i = 0; i < 10; ++i) Frame();
        return !old && GameController::_pInstance();
    }
};

TEST_F(SceneReload, ReplaysLeaveNothingOfTheOldSceneBehind) {
    InternetTime::OverrideTimeServerUrl(std::string());
    platform::SceneObject::Create("InternetTime")->AddComponent<InternetTime>();
    platform::LogCapture log;
    ASSERT_NE(platform::SceneManager::LoadSceneImmediate("Main"), nullptr);
    for (int i = 0; i < 60 && !GameController::_pInstance(); ++i) Frame();
    ASSERT_NE(GameController::_pInstance(), nullptr);

    // The first replays fill pools, caches and the loaded assets for good.
    for (int i = 0; i < 2; ++i) {
        PlayFor(1.5);
        ASSERT_TRUE(Replay());
    }
    // The emoji bubble shows one of its four faces at random, and a face's texture goes to
    // the GPU when it is first drawn: upload all four, so that a face first picked in a
    // later replay does not read as a new texture.
    ASSERT_NE(Emoji::_pInstance(), nullptr);
    for (platform::Texture2D* face : {Emoji::_pInstance()->_shocked.get(), Emoji::_pInstance()->_smiley.get(),
                                      Emoji::_pInstance()->_cool.get(), Emoji::_pInstance()->_bored.get()})
        if (face) face->glName();
    const Snapshot warm = Take();
    EXPECT_GT(warm.values[0].second, 100) << "the game scene is not loaded";
    for (int i = 0; i < 3; ++i) {
        PlayFor(1.5);
        ASSERT_TRUE(Replay());
    }
    const Snapshot later = Take();
    ASSERT_EQ(warm.values.size(), later.values.size());
    for (std::size_t i = 0; i < warm.values.size(); ++i)
        EXPECT_EQ(later.values[i].second, warm.values[i].second) << warm.values[i].first << " changed across replays";
    EXPECT_EQ(SceneLoader::_pLoadedSceneNames(), std::vector<std::string>{"Game"});
    EXPECT_EQ(log.Count(platform::LogType::Error), 0);
}

}  // namespace
