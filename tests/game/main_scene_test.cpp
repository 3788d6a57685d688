// The application's real start: the shipped "Main" scene runs its start-up jobs (sessions,
// first launch, sound), keeps them across scene loads and then loads the game, whose music and
// effects are heard through the sound facade.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/audio/sound_facade.h"
#include "framework/savedata/save_data_facade.h"
#include "framework/startup/initialisation_facade.h"
#include "framework/startup/run_from_main.h"
#include "framework/startup/scene_loader.h"
#include "framework/time/internet_time.h"
#include "game/game_controller.h"
#include "game/game_test_support.h"
#include "platform/audio/audio_device.h"
#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "platform/services/files.h"
#include "platform/services/preference_store.h"
#include "support/engine_fixture.h"

namespace {

class MainScene : public gametest::ShippedGameTest {
protected:
    void SetUp() override {
        ShippedGameTest::SetUp();
        ASSERT_TRUE(platform::audio::AudioDevice::Instance().Open(platform::audio::DeviceMode::Loopback));
    }
    void TearDown() override {
        ShippedGameTest::TearDown();
        platform::audio::AudioDevice::Instance().Close();
    }

    // Steps a frame and mixes it; the loudest sample.
    static float FrameAndMix() {
        Frames(1);
        std::vector<float> buffer(735 * 2);
        platform::audio::AudioDevice::Instance().Render(735, buffer.data());
        float peak = 0;
        for (float v : buffer) peak = std::max(peak, std::fabs(v));
        return peak;
    }
};

TEST_F(MainScene, RunsItsJobsThenLoadsTheGameWithTheServicesKeptAndTheMusicPlaying) {
    // As the runner starts a session: internet time first (offline here), then the main scene.
    InternetTime::OverrideTimeServerUrl(std::string());
    platform::SceneObject::Create("InternetTime")->AddComponent<InternetTime>();
    platform::LogCapture log;
    ASSERT_NE(platform::SceneManager::LoadSceneImmediate("Main"), nullptr);
    EXPECT_TRUE(RunFromMain::_pDidRunFromMain());
    for (int i = 0; i < 30 && !GameController::_pInstance(); ++i) FrameAndMix();
    ASSERT_NE(GameController::_pInstance(), nullptr) << "the game scene was not loaded";
    // The loader's job reports the load in the frame the scene came in; the facade hears it next.
    FrameAndMix();
    EXPECT_EQ(platform::SceneManager::GetActiveScene()->name(), "Game");
    // Through the start-up job of the main scene's loader, which survives the load.
    EXPECT_EQ(SceneLoader::_pLoadedSceneNames(), std::vector<std::string>{"Game"});
    ASSERT_NE(platform::FindObjectOfType<SceneLoader>(), nullptr);
    EXPECT_EQ(platform::FindObjectOfType<SceneLoader>()->_pInitialisationState(), InitialisationState::FINISHED);
    ASSERT_TRUE(SoundFacade::_pExists());
    EXPECT_TRUE(InitialisationFacade::_pInstance()->_pHasFinished());
    for (const auto& e : log.Entries())
        EXPECT_FALSE(e.type == platform::LogType::Error || e.type == platform::LogType::Warning) << e.message;

    // The front end's music fades in.
    SoundFacade* facade = SoundFacade::_pInstance();
    ASSERT_NE(facade->_pCurrentMusicGroup(), nullptr);
    EXPECT_EQ(facade->_pCurrentMusicGroup()->musicGroupName, "FRONT_END");
    float loudest = 0;
    for (int i = 0; i < 120; ++i) loudest = std::max(loudest, FrameAndMix());
    EXPECT_GT(loudest, 0.05f);

    // Every sound the game asks for is in the table and has a clip that plays.
    for (const char* id : {"POWER_UP", "LAUNCH", "EXPLODE", "CROWD_CHEER", "WALL_BREAK", "REMOVE_POINT", "IMPACT",
                           "EVOLVE", "PICKUP", "BUTTON_CLICK"}) {
        platform::AudioSource* source = facade->PlayOneShotSFX(id);
        ASSERT_NE(source, nullptr) << id;
        ASSERT_NE(source->clip(), nullptr) << id;
        EXPECT_NE(source->clip()->clip(), nullptr) << id;
        EXPECT_TRUE(source->isPlaying()) << id;
    }

    // A reload of the game keeps the one facade and its music.
    const platform::Ref<GameController> before(GameController::_pInstance());
    GameController::ReloadGameScene();
    // Behind the loading screen: it comes in first, then the scene is replaced.
    for (int i = 0; i < 60 && (before || !GameController::_pInstance()); ++i) FrameAndMix();
    EXPECT_FALSE(before);
    ASSERT_NE(GameController::_pInstance(), nullptr);
    EXPECT_EQ(SoundFacade::_pInstance(), facade);
    EXPECT_EQ(facade->_pCurrentMusicGroup()->musicGroupName, "FRONT_END");
    EXPECT_TRUE(facade->_pMusicPlayer(1)->isPlaying() || facade->_pMusicPlayer(2)->isPlaying());
}

}  // namespace
