// Audio sources placed in a scene: a clip file, a mixer asset, play-on-enable, and the
// mixer's exposed parameters reaching the sound.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_components.h"
#include "platform/audio/audio_device.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

class AudioSourceScene : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(audio::AudioDevice::Instance().Open(audio::DeviceMode::Loopback));
        // A shipped effect, copied into the test's assets folder.
        std::filesystem::create_directories(_dir / "sounds");
        std::filesystem::copy_file(std::string(EVOLVE_SOURCE_DIR) + "/assets/sounds/pickup.wav",
                                   _dir / "sounds" / "pickup.wav");
        WriteAsset("data/Mixer.json", R"({"type": "AudioMixer",
            "groups": [{"name": "Master"}, {"name": "SFX", "parent": "Master"}],
            "parameters": {"MasterVolume": "Master", "SFXMaster": "SFX"}})");
        WriteAsset("scenes/S.json", R"({"objects": [{"name": "Pickup", "components": [{"type": "AudioSource",
            "_clip": {"asset": "sounds/pickup.wav"}, "_outputMixer": {"asset": "data/Mixer.json"},
            "_outputGroup": "SFX", "_playOnAwake": false, "_pitch": 1.5}]}]})");
    }
    void TearDown() override {
        EngineTest::TearDown();
        audio::AudioDevice::Instance().Close();
    }

    // Steps a frame and mixes its audio; returns the loudest sample.
    float FrameAndMix() {
        Frames(1);
        std::vector<float> buffer(735 * 2);
        audio::AudioDevice::Instance().Render(735, buffer.data());
        float peak = 0;
        for (float v : buffer) peak = std::max(peak, std::fabs(v));
        return peak;
    }
};

TEST_F(AudioSourceScene, PlaysItsClipThroughTheMixerGroupAndEnds) {
    ASSERT_NE(SceneManager::LoadSceneImmediate("S"), nullptr);
    auto* source = FindObjectOfType<AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->clip(), nullptr);
    EXPECT_FALSE(source->isPlaying());  // not on enable
    EXPECT_FLOAT_EQ(source->voice().pitch(), 1.5f);
    ASSERT_NE(source->outputAudioMixerGroup(), nullptr);
    EXPECT_EQ(source->outputAudioMixerGroup()->name(), "SFX");

    source->Play();
    EXPECT_TRUE(source->isPlaying());
    float loudest = 0;
    for (int i = 0; i < 5; ++i) loudest = std::max(loudest, FrameAndMix());
    EXPECT_GT(loudest, 0.01f);

    // Muting the group through its exposed parameter silences the source.
    ASSERT_TRUE(source->_outputMixer->SetFloat("SFXMaster", -80));
    FrameAndMix();
    float muted = 0;
    for (int i = 0; i < 3; ++i) muted = std::max(muted, FrameAndMix());
    EXPECT_EQ(muted, 0.0f);

    // At pitch 1.5 the clip ends after length / 1.5 seconds of mixing.
    const float length = source->clip()->length();
    for (int i = 0; i < static_cast<int>(std::ceil(length / 1.5f * 60)) + 3; ++i) FrameAndMix();
    EXPECT_FALSE(source->isPlaying());
}

}  // namespace
