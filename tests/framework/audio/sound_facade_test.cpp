// The sound facade heard through the loopback device: effects, channels and their mutes,
// music cross-fades, the element pool and its spawn behaviours, saved levels and damaged
// clips. Sounds are tones written by the test; what is asserted is what the mixer renders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/audio/audio_listener_priority.h"
#include "framework/audio/sound_facade.h"
#include "framework/screens/boolean_state_requests.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/wav_writer.h"
#include "platform/core/log.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/services/preference_store.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

constexpr int kMixFrames = 735;  // one 1/60 s frame at 44.1 kHz

// Largest absolute sample on each side. A value of exactly 0 means that no sample on that side was
// audible, which is why tests can compare silence with EXPECT_EQ.
struct Heard {
    float left = 0, right = 0;
    float Peak() const { return std::max(left, right); }
};

class SoundFacadeTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Loopback mode lets Frame() pull the mix with Render, so what is heard depends on the
        // frames stepped and not on sound hardware or wall time.
        ASSERT_TRUE(audio::AudioDevice::Instance().Open(audio::DeviceMode::Loopback));
        PreferenceStore::SetInstancePath((_dir / "prefs.sqlite").string());
        // The lengths matter to the tests: at 60 frames a second, short.wav lasts 15 frames,
        // long.wav 120 and each music track 180. Changing one means recounting the Listen() calls
        // that rely on it.
        WriteTone("sounds/short.wav", 440, 0.25f);
        WriteTone("sounds/long.wav", 660, 2.0f);
        WriteTone("sounds/musicA.wav", 330, 3.0f);
        WriteTone("sounds/musicB.wav", 550, 3.0f);
        // MakeFacade and Param refer to these groups and parameters by name, so a rename here must
        // be followed there. The tree also matters: SFXGUI and SFXGame sit side by side under SFX,
        // so one can be silenced without the other.
        WriteAsset("data/Mixer.json", R"({"type": "AudioMixer",
            "groups": [{"name": "Master"}, {"name": "Music", "parent": "Master"}, {"name": "Music1", "parent": "Music"},
                       {"name": "Music2", "parent": "Music"}, {"name": "SFX", "parent": "Master"},
                       {"name": "SFXGUI", "parent": "SFX"}, {"name": "SFXGame", "parent": "SFX"}],
            "parameters": {"MasterVolume": "Master", "MusicMasterVolume": "Music", "Music1Volume": "Music1",
                           "Music2Volume": "Music2", "SFXMaster": "SFX", "SFXGUIVolume": "SFXGUI",
                           "SFXGameVolume": "SFXGame"}})");
    }
    void TearDown() override {
        // The engine side is taken down first, while the audio device is still open.
        EngineTest::TearDown();
        audio::AudioDevice::Instance().Close();
        PreferenceStore::SetInstancePath("");
    }

    // Writes a mono sine at 44.1 kHz; 0.25 s becomes 11025 samples. It peaks at 0.5, so the
    // thresholds of 0.1 and 0.2 used by the tests leave room for pan and volume. A failed ASSERT
    // in here leaves only this function: the test that called it carries on with the failure
    // recorded.
    void WriteTone(const std::string& relative, float hz, float seconds) {
        std::filesystem::create_directories((_dir / relative).parent_path());
        audio::WavWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open((_dir / relative).string(), 1, 44100, error)) << error;
        std::vector<float> samples(static_cast<std::size_t>(seconds * 44100));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) / 44100.0f);
        writer.Append(samples.data(), static_cast<int>(samples.size()));
        ASSERT_TRUE(writer.Finish(error)) << error;
    }

    // The facade in a scene of its own; `facade` adds or overrides fields of the component.
    SoundFacade* MakeFacade(const Json& facade = Json::object()) {
        // The default table is built so that sounds can be told apart: GUI and SHORT are panned
        // fully left, LONG and IMPORTANT fully right, and IMPORTANT alone has pool priority 1.
        Json component = {
            {"type", "SoundFacade"},
            {"_mixerProject", {{"asset", "data/Mixer.json"}}},
            {"_mixerGroupMusicTrack1", "Music1"},
            {"_mixerGroupMusicTrack2", "Music2"},
            {"_music",
             Json::array({Json{{"musicGroupName", "A"}, {"audioClips", {{{"asset", "sounds/musicA.wav"}}}}},
                          Json{{"musicGroupName", "B"}, {"audioClips", {{{"asset", "sounds/musicB.wav"}}}}}})},
            {"_soundEffectGroups",
             Json::array({Group("SHORT", "short", "SFXGame", 0, -1), Group("LONG", "long", "SFXGame", 0, 1),
                          Group("GUI", "long", "SFXGUI", 0, -1), Group("IMPORTANT", "long", "SFXGame", 1, 1)})}};
        // An override replaces a whole top-level field and is not merged into it: passing
        // _soundEffectGroups drops all four default groups.
        for (auto& [key, value] : facade.items()) component[key] = value;
        WriteAsset("scenes/Sound.json",
                   Json{{"objects", Json::array({Json{{"name", "SoundFacade"}, {"components", {component}}}})}}.dump());
        // A refused scene gives null, so tests assert on the result before using it. The scene
        // file is written anew on each call, which lets one test build a facade twice with
        // different fields.
        if (!SceneManager::LoadSceneImmediate("Sound")) return nullptr;
        Frames(2);  // the start-up jobs run in the facade's first frame
        return SoundFacade::_pInstance();
    }

    // `clip` is the bare file name under sounds/, and `mixer` must be a group name from
    // Mixer.json. A pan of -1 is left and 1 is right.
    static Json Group(const char* id, const char* clip, const char* mixer, int priority, float pan) {
        return {{"soundGroupName", id},
                {"audioClips", {{{"asset", std::string("sounds/") + clip + ".wav"}}}},
                {"mixer", mixer},
                {"poolPriority", priority},
                {"pan", pan}};
    }

    // Steps one frame and mixes it: the loudest sample on each side.
    static Heard Frame() {
        // The engine steps before the mix is pulled, so changes made by that step can already be
        // heard in this buffer. Frames() alone advances the game without rendering any sound.
        Frames(1);
        std::vector<float> buffer(kMixFrames * 2);
        audio::AudioDevice::Instance().Render(kMixFrames, buffer.data());
        Heard h;
        for (int i = 0; i < kMixFrames; ++i) {
            // Left and right samples alternate: for i = 3 they are at indices 6 and 7. fabs makes
            // negative half-waves count too.
            h.left = std::max(h.left, std::fabs(buffer[static_cast<std::size_t>(2 * i)]));
            h.right = std::max(h.right, std::fabs(buffer[static_cast<std::size_t>(2 * i + 1)]));
        }
        return h;
    }
    // Because the maximum is kept, a result of 0 proves silence in every frame, while a result
    // above a threshold needs only one loud sample.
    static Heard Listen(int frames) {
        Heard loudest;
        for (int i = 0; i < frames; ++i) {
            Heard h = Frame();
            loudest.left = std::max(loudest.left, h.left);
            loudest.right = std::max(loudest.right, h.right);
        }
        return loudest;
    }

    static float Param(const char* name) {
        // 123 is no level that a test expects, so if GetFloat leaves it untouched the caller's own
        // comparison fails as well. The facade and its mixer must exist: both are dereferenced
        // unchecked.
        float dB = 123;
        EXPECT_TRUE(SoundFacade::_pInstance()->_pMixer()->GetFloat(name, dB)) << name;
        return dB;
    }
};

// The order of the checks matters: silence before the call, sound in the very first frame, silence
// after the end, and only then the completion count.
TEST_F(SoundFacadeTest, AOneShotSoundsFromItsStartIsSilentAfterItsEndAndReportsOnce) {
    SoundFacade* facade = MakeFacade();
    ASSERT_NE(facade, nullptr);
    EXPECT_TRUE(SoundFacade::_pExists());
    EXPECT_EQ(Listen(5).Peak(), 0.0f);

    int completed = 0;
    std::string completedGroup;
    AudioSource* source = facade->PlayOneShotSFX("SHORT", 0, [&](SoundFacadeSoundEffectInfo& info) {
        ++completed;
        completedGroup = info.soundGroupName;
    });
    ASSERT_NE(source, nullptr);
    EXPECT_GT(Frame().Peak(), 0.2f);
    // 0.25 s of tone: gone within 16 frames, and silence after it.
    Listen(16);
    // Seventeen frames have been mixed since the call, two more than the tone's 15.
    EXPECT_EQ(Listen(10).Peak(), 0.0f);
    // Checked after ten further frames, so a callback repeated on later updates would be caught as
    // well as a missing one.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(completedGroup, "SHORT");
    EXPECT_EQ(facade->_pOneShotPool()->_pUsedCount(), 0);
}

// Full pan keeps the two channels apart in the mix: whatever is heard on the left comes from GUI,
// and on the right from LONG.
TEST_F(SoundFacadeTest, AMutedChannelIsSilentWhileAnotherChannelStillSounds) {
    SoundFacade* facade = MakeFacade();
    ASSERT_NE(facade, nullptr);
    SoundFacade::UserMuteChannel(eVolumeChannels::SFX_GUI, true);
    EXPECT_TRUE(SoundFacade::IsChannelMutedByUser(eVolumeChannels::SFX_GUI));
    // The GUI sound is panned left, the game sound right.
    facade->PlayOneShotSFX("GUI");
    facade->PlayOneShotSFX("LONG");
    // This frame is mixed but not measured, so the test does not demand that the mute be complete
    // within the first buffer.
    Frame();
    const Heard h = Listen(5);
    EXPECT_EQ(h.left, 0.0f);
    EXPECT_GT(h.right, 0.2f);
    // The GUI sound is not played again. It kept running under the mute, and its 2 s tone is far
    // from over, so unmuting alone must make it audible.
    SoundFacade::UserMuteChannel(eVolumeChannels::SFX_GUI, false);
    Frame();
    EXPECT_GT(Listen(3).left, 0.2f);
}

// Each request carries a pointer to its own Context, so withdrawing A's must leave B's standing. A
// plain on/off flag would fail at the check after the first withdrawal.
TEST_F(SoundFacadeTest, AChannelMutedByTwoRequestersStaysSilentUntilBothWithdraw) {
    SoundFacade* facade = MakeFacade();
    ASSERT_NE(facade, nullptr);
    BooleanStateRequests::Context a("A"), b("B");
    SoundFacade::RequestMuteChannel(eVolumeChannels::SFX_GAME, true, &a, 0);
    SoundFacade::RequestMuteChannel(eVolumeChannels::SFX_GAME, true, &b, 0);
    // A loop cannot run out while muted, so silence here can only come from the mute, and the same
    // sound is heard once both requests are gone.
    facade->PlayLoopingSFX("LONG");
    EXPECT_EQ(Listen(4).Peak(), 0.0f);
    SoundFacade::RequestMuteChannel(eVolumeChannels::SFX_GAME, false, &a, 0);
    EXPECT_FLOAT_EQ(Param("SFXGameVolume"), -80);
    EXPECT_EQ(Listen(4).Peak(), 0.0f);
    // The user's own mute is apart from the requests.
    EXPECT_FALSE(SoundFacade::IsChannelMutedByUser(eVolumeChannels::SFX_GAME));
    SoundFacade::RequestMuteChannel(eVolumeChannels::SFX_GAME, false, &b, 0);
    EXPECT_FLOAT_EQ(Param("SFXGameVolume"), 0);
    Frame();
    EXPECT_GT(Listen(3).Peak(), 0.2f);
}

// One row of the volume table: the value passed in, the value read back, and the mixer parameter
// in decibels, which is 20 * log10(stored). For example, 0.5 gives -6.0206 and 0.1 gives -20.
struct VolumeCase {
    const char* name;
    eVolumeChannels channel;
    float set;
    float stored;
    float decibels;
};

class SoundFacadeVolumeTable : public SoundFacadeTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(SoundFacadeVolumeTable, StoresTheClampedVolumeAndWritesItsDecibels) {
    const VolumeCase& c = GetParam();
    ASSERT_NE(MakeFacade(), nullptr);
    // Volumes are held between 0.0001 and 1: 2 is stored as 1, and -3 as 0.0001. The lower bound
    // keeps the logarithm finite, since 20 * log10(0.0001) = -80, the same level that a mute
    // writes.
    SoundFacade::SetVolumeLevel(c.channel, c.set);
    EXPECT_FLOAT_EQ(SoundFacade::GetVolumeLevel(c.channel), c.stored);
    const char* parameter = SoundFacade::GetMizerGroupNameFromChannelType(c.channel);
    EXPECT_NEAR(Param(parameter), c.decibels, 0.01);
    // A user mute writes silence whatever the volume; unmuting brings the volume back.
    SoundFacade::UserMuteChannel(c.channel, true);
    EXPECT_FLOAT_EQ(Param(parameter), -80);
    SoundFacade::UserMuteChannel(c.channel, false);
    EXPECT_NEAR(Param(parameter), c.decibels, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Channels, SoundFacadeVolumeTable,
                         ::testing::Values(VolumeCase{"GuiZero", eVolumeChannels::SFX_GUI, 0, 0.0001f, -80},
                                           VolumeCase{"MasterTwo", eVolumeChannels::MASTER, 2, 1, 0},
                                           VolumeCase{"MusicHalf", eVolumeChannels::MUSIC_MASTER, 0.5f, 0.5f, -6.0206f},
                                           VolumeCase{"SfxNegative", eVolumeChannels::SFX_MASTER, -3, 0.0001f, -80},
                                           VolumeCase{"GameTenth", eVolumeChannels::SFX_GAME, 0.1f, 0.1f, -20}),
                         [](const ::testing::TestParamInfo<VolumeCase>& instance) {
                             // The row's name becomes the end of the test's name, so GoogleTest
                             // needs it to be unique and made of letters and digits.
                             return std::string(instance.param.name);
                         });

// Covers two separate states: no facade at all, where the getter answers 0 and not full volume,
// and a facade without a mixer, which still starts but does not record a mute.
TEST_F(SoundFacadeTest, VolumeCallsWithoutAFacadeOrMixerDoNothing) {
    SoundFacade::SetVolumeLevel(eVolumeChannels::MASTER, 0.5f);
    EXPECT_EQ(SoundFacade::GetVolumeLevel(eVolumeChannels::MASTER), 0.0f);
    EXPECT_FALSE(SoundFacade::IsChannelMutedByUser(eVolumeChannels::MASTER));
    // Capturing starts before MakeFacade because the message is logged during start-up.
    LogCapture log;
    ASSERT_NE(MakeFacade({{"_mixerProject", nullptr}}), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Log, "[SoundFacade] Initialising Sound Facade"));
    SoundFacade::UserMuteChannel(eVolumeChannels::MASTER, true);
    EXPECT_FALSE(SoundFacade::IsChannelMutedByUser(eVolumeChannels::MASTER));
    // The function returns a C string; comparing with a std::string checks the text and not the
    // pointer.
    EXPECT_EQ(SoundFacade::GetMizerGroupNameFromChannelType(eVolumeChannels::NUM_CHANNELS), std::string());
}

TEST_F(SoundFacadeTest, MusicCrossFadesOverTwoSecondsAndARepeatedTrackKeepsPlaying) {
    SoundFacade* facade = MakeFacade();
    ASSERT_NE(facade, nullptr);
    EXPECT_FLOAT_EQ(Param("Music1Volume"), -80);
    EXPECT_FLOAT_EQ(Param("Music2Volume"), -80);

    facade->PlayMusic("A", 2);
    // The state and the player change within the call, before any frame has been stepped; only the
    // volume takes time.
    EXPECT_EQ(facade->_pCurrentMusicState(), eMusicState::TRACK1);
    EXPECT_TRUE(facade->_pMusicPlayer(1)->isPlaying());
    float last = -80;
    // The fade takes 120 frames, so this stops one short of its end. The level may stay equal
    // between frames but must not drop, and the idle track must not move.
    for (int i = 0; i < 119; ++i) {
        Frame();
        const float now = Param("Music1Volume");
        EXPECT_GE(now, last);
        last = now;
        EXPECT_FLOAT_EQ(Param("Music2Volume"), -80);
    }
    EXPECT_LT(last, 0.0f);
    EXPECT_GT(last, -20.0f);  // the ease-out circle is nearly up by the end
    // Two more frames make 121, just past the 2 s, so the fade must have ended and the level must
    // be exactly 0 dB.
    Listen(2);
    EXPECT_FALSE(facade->_pIsMusicFading());
    EXPECT_FLOAT_EQ(Param("Music1Volume"), 0);
    EXPECT_GT(Listen(3).Peak(), 0.1f);

    // The same group again changes nothing unless retriggered.
    facade->PlayMusic("A", 2);
    EXPECT_FALSE(facade->_pIsMusicFading());
    EXPECT_EQ(facade->_pCurrentMusicState(), eMusicState::TRACK1);

    // The new group goes to the second player, which lets both tracks sound while their levels
    // cross.
    facade->PlayMusic("B", 2);
    EXPECT_EQ(facade->_pCurrentMusicState(), eMusicState::TRACK2);
    EXPECT_TRUE(facade->_pMusicPlayer(2)->isPlaying());
    // Halfway through the fade: the incoming track has left -80, the outgoing one has dropped
    // below 0, and its player is still running.
    Listen(60);
    EXPECT_GT(Param("Music2Volume"), -80.0f);
    EXPECT_LT(Param("Music1Volume"), 0.0f);
    EXPECT_TRUE(facade->_pMusicPlayer(1)->isPlaying());
    Listen(62);
    EXPECT_FLOAT_EQ(Param("Music1Volume"), -80);
    EXPECT_FLOAT_EQ(Param("Music2Volume"), 0);
    // 122 frames after the switch, the old track is not merely silent: its player has been
    // stopped.
    EXPECT_FALSE(facade->_pMusicPlayer(1)->isPlaying());
    EXPECT_TRUE(facade->_pMusicPlayer(2)->isPlaying());
}

TEST_F(SoundFacadeTest, FadingMusicOutForgetsTheGroupAndUnknownIdsAreLogged) {
    SoundFacade* facade = MakeFacade();
    ASSERT_NE(facade, nullptr);
    facade->PlayMusic("A");
    // Without a duration, the level is at full before any frame is stepped.
    EXPECT_FLOAT_EQ(Param("Music1Volume"), 0);
    Frame();
    EXPECT_GT(Listen(3).Peak(), 0.1f);
    facade->FadeMusicOut(0);
    // The group is forgotten at once. If it were still remembered, the PlayMusic("A") below would
    // count as a repeat of the current track and change nothing.
    EXPECT_EQ(facade->_pCurrentMusicGroup(), nullptr);
    EXPECT_EQ(facade->_pCurrentMusicState(), eMusicState::NONE);
    Frame();
    EXPECT_EQ(Listen(3).Peak(), 0.0f);
    // The old id plays again.
    facade->PlayMusic("A");
    EXPECT_TRUE(facade->_pMusicPlayer(1)->isPlaying());

    // A timed fade-out ends in silence with the players stopped.
    facade->FadeMusicOut(0.5f);
    // 0.5 s is 30 frames; the five extra leave room for the fade to finish and the players to
    // stop.
    Listen(35);
    EXPECT_FALSE(facade->_pIsMusicFading());
    EXPECT_EQ(facade->_pCurrentMusicGroup(), nullptr);
    EXPECT_FALSE(facade->_pMusicPlayer(1)->isPlaying());

    LogCapture log;
    facade->PlayMusic("NOPE");
    EXPECT_EQ(facade->PlayOneShotSFX("NOPE"), nullptr);
    EXPECT_EQ(facade->PlayLoopingSFX("NOPE"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "[SoundFacade] No Music with Group ID Key: NOPE"));
    // One error for each of the three calls. Music and effects word theirs differently, hence the
    // two texts checked.
    EXPECT_EQ(log.Count(LogType::Error), 3);
    EXPECT_TRUE(log.Contains(LogType::Error, "[SoundFacade] No SFX with Group ID Key: NOPE"));
}

TEST_F(SoundFacadeTest, GameEffectsFadeOutAndComeBackWhenTheActiveSceneChanges) {
    SoundFacade* facade = MakeFacade();
    ASSERT_NE(facade, nullptr);
    facade->FadeGameSFXOut(0.5f);
    // Only mixer parameters are read in this test, so the frames are stepped without rendering.
    // Ten of the fade's 30 frames put it strictly between the two ends.
    Frames(10);
    const float midway = Param("SFXGameVolume");
    EXPECT_LT(midway, 0.0f);
    EXPECT_GT(midway, -80.0f);
    Frames(25);
    EXPECT_FLOAT_EQ(Param("SFXGameVolume"), -80);
    // The stored volume is untouched.
    EXPECT_FLOAT_EQ(SoundFacade::GetVolumeLevel(eVolumeChannels::SFX_GAME), 1);
    WriteAsset("scenes/Other.json", R"({"objects": []})");
    // LoadScene, unlike LoadSceneImmediate, is given frames to take effect. Param reads through
    // the facade's instance, so the facade must outlive the scene it was loaded in.
    SceneManager::LoadScene("Other");
    Frames(2);
    EXPECT_FLOAT_EQ(Param("SFXGameVolume"), 0);
}

// With two slots, both taken at priority 0, each further request shows one rule: equal priority is
// refused, and higher priority takes over the element that started earliest.
TEST_F(SoundFacadeTest, AFullPoolRefusesAnEqualPriorityAndTakesTheEarliestOfALowerOne) {
    SoundFacade* facade = MakeFacade({{"_oneShotPoolSize", 2}});
    ASSERT_NE(facade, nullptr);
    std::vector<int> done;
    AudioSource* first = facade->PlayOneShotSFX("LONG", 0, [&](SoundFacadeSoundEffectInfo&) { done.push_back(1); });
    AudioSource* second = facade->PlayOneShotSFX("LONG", 0, [&](SoundFacadeSoundEffectInfo&) { done.push_back(2); });
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    Frame();
    LogCapture log;
    EXPECT_EQ(facade->PlayOneShotSFX("LONG"), nullptr);
    // A refused one-shot is not an error, whereas a full looping pool logs one.
    EXPECT_EQ(log.Count(LogType::Error), 0);
    // A more important sound takes the earliest, whose caller is never told.
    AudioSource* important =
        facade->PlayOneShotSFX("IMPORTANT", 0, [&](SoundFacadeSoundEffectInfo&) { done.push_back(3); });
    EXPECT_EQ(important, first);
    // The first element now has priority 1 as well, so the only lower one left is the second.
    // After this both are at 1, and the next request is refused.
    EXPECT_EQ(facade->PlayOneShotSFX("IMPORTANT"), second);
    EXPECT_EQ(facade->PlayOneShotSFX("IMPORTANT"), nullptr);
    // 130 frames outlast the 2 s tone, so every callback that is ever going to come has come.
    // Those of the two displaced sounds never do.
    Listen(130);
    EXPECT_EQ(done, std::vector<int>({3}));
}

TEST_F(SoundFacadeTest, ALoopingPoolThatIsFullSaysSo) {
    SoundFacade* facade = MakeFacade({{"_loopingPoolSize", 1}});
    ASSERT_NE(facade, nullptr);
    AudioSource* loop = facade->PlayLoopingSFX("SHORT", 0, nullptr, "engine");
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->loop());
    LogCapture log;
    EXPECT_EQ(facade->PlayLoopingSFX("SHORT"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "[SoundFacade] No free elements!"));
    // A loop sounds until it is stopped, then frees its element.
    Listen(40);
    EXPECT_EQ(facade->GetPlayingAudioSourceByTag("engine"), loop);
    EXPECT_EQ(facade->GetPlayingAudioSourceByClipName("short"), loop);
    // Starts with two nulls to show that the call replaces what the vector held and does not
    // append to it.
    std::vector<AudioSource*> found{nullptr, nullptr};
    facade->GetAllPlayingAudioSourcesByTag("engine", found);
    EXPECT_EQ(found, std::vector<AudioSource*>({loop}));
    facade->StopAllLoopingAudioByTag("engine");
    // Stopping does not free the element within the call; the update in this frame does.
    Frame();
    EXPECT_EQ(facade->GetPlayingAudioSourceByTag("engine"), nullptr);
    EXPECT_EQ(Listen(3).Peak(), 0.0f);
    // The pool has a single element, so this can succeed only if the stopped loop gave it back.
    EXPECT_NE(facade->PlayLoopingSFX("SHORT"), nullptr);
}

// These spawn behaviours act on the element that is already playing the group, so repeated calls
// return the same source and the used count stays at 1.
TEST_F(SoundFacadeTest, IncreasePitchModifiesOnePlayingElementAndRetriggerRestartsIt) {
    SoundFacade* facade = MakeFacade();
    ASSERT_NE(facade, nullptr);
    const char* pitch = "SoundSpawnBehaviourIncreasePitch";
    AudioSource* a = facade->PlayOneShotSFX("LONG", 0, nullptr, "one", pitch);
    Listen(10);
    AudioSource* b = facade->PlayOneShotSFX("LONG", 0, nullptr, "two", pitch);
    AudioSource* c = facade->PlayOneShotSFX("LONG", 0, nullptr, "three", pitch);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(facade->_pOneShotPool()->_pUsedCount(), 1);
    // The two repeats raise the pitch from the group's 1.0 by 0.1 each.
    EXPECT_NEAR(a->pitch(), 1.2f, 1e-5);
    EXPECT_GT(a->time(), 0.1f);  // started once, still going
    // The element carries the tag of the latest call, so the earlier tags no longer find it.
    EXPECT_EQ(facade->GetPlayingAudioSourceByTag("three"), a);
    EXPECT_EQ(facade->GetPlayingAudioSourceByTag("one"), nullptr);

    Listen(10);
    const float before = a->time();
    AudioSource* again = facade->PlayOneShotSFX("LONG", 0, nullptr, {}, "SoundSpawnBehaviourRetrigger");
    EXPECT_EQ(again, a);
    // Retriggering takes the same element back to its start, while the pitch calls above left its
    // position alone.
    EXPECT_LT(a->time(), before);
    EXPECT_NEAR(a->time(), 0.0f, 0.02f);
    EXPECT_FLOAT_EQ(a->pitch(), 1.0f);  // the group's settings again

    // Louder: the playing element's volume goes up by a tenth.
    const float volume = a->volume();
    facade->PlayOneShotSFX("LONG", 0, nullptr, {}, "SoundSpawnBehaviourIncreaseExistingVolume");
    EXPECT_NEAR(a->volume(), volume + 0.1f, 1e-5);
    EXPECT_EQ(facade->_pOneShotPool()->_pUsedCount(), 1);
}

TEST_F(SoundFacadeTest, ADelayedSoundStoppedBeforeItStartsNeverPlays) {
    SoundFacade* facade = MakeFacade();
    ASSERT_NE(facade, nullptr);
    int completed = 0;
    AudioSource* source = facade->PlayLoopingSFX("LONG", 0.5f, [&](SoundFacadeSoundEffectInfo&) { ++completed; });
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(Listen(12).Peak(), 0.0f);  // 0.2 s
    facade->StopLoopingAudioByAudioSource(source);
    // The callback does not run inside the stop call but in the next frame's update, and it
    // reports even a sound that was never heard.
    EXPECT_EQ(completed, 0);
    Frame();
    EXPECT_EQ(completed, 1);
    // With the 13 frames before, this runs well past frame 30, where the delay would have ended.
    EXPECT_EQ(Listen(40).Peak(), 0.0f);
    EXPECT_EQ(facade->_pLoopingPool()->_pUsedCount(), 0);

    // Undisturbed, a delay of 0.5 s starts it after half a second.
    facade->PlayOneShotSFX("LONG", 0.5f);
    // 28 frames are 0.47 s, just short of the delay; the next six pass frame 30, where the sound
    // begins.
    EXPECT_EQ(Listen(28).Peak(), 0.0f);
    EXPECT_GT(Listen(6).Peak(), 0.2f);
}

TEST_F(SoundFacadeTest, VolumesAndMutesAreSavedAndComeBackInTheNextProcess) {
    ASSERT_NE(MakeFacade({{"_saveLevels", true}}), nullptr);
    // Nothing saved yet: every channel at full volume, unmuted.
    for (int n = 0; n < 5; ++n) {
        EXPECT_FLOAT_EQ(SoundFacade::GetVolumeLevel(static_cast<eVolumeChannels>(n)), 1);
        EXPECT_FALSE(SoundFacade::IsChannelMutedByUser(static_cast<eVolumeChannels>(n)));
    }
    SoundFacade::SetVolumeLevel(eVolumeChannels::MUSIC_MASTER, 0.25f);
    SoundFacade::UserMuteChannel(eVolumeChannels::SFX_GUI, true);
    // The application ends: the facade goes, and so does everything not written to disk.
    Engine::Reset();
    // Drops the store held in memory, so the values read next must come from the file.
    PreferenceStore::ResetInstance();
    // The saved keys are sfv_ for volumes and sfm_ for mutes, followed by a channel number: 1
    // belongs to MUSIC_MASTER and 3 to SFX_GUI. Changing them would lose levels that are already
    // saved.
    EXPECT_FLOAT_EQ(PreferenceStore::Instance().GetFloat("sfv_1"), 0.25f);
    EXPECT_EQ(PreferenceStore::Instance().GetInt("sfm_3"), 1);
    EXPECT_EQ(PreferenceStore::Instance().GetInt("sfm_1"), 0);

    ASSERT_NE(MakeFacade({{"_saveLevels", true}}), nullptr);
    EXPECT_FLOAT_EQ(SoundFacade::GetVolumeLevel(eVolumeChannels::MUSIC_MASTER), 0.25f);
    // The loaded volume has to reach the mixer too, not just the getter: 20 * log10(0.25) =
    // -12.04.
    EXPECT_NEAR(Param("MusicMasterVolume"), -12.04, 0.01);
    EXPECT_TRUE(SoundFacade::IsChannelMutedByUser(eVolumeChannels::SFX_GUI));
    EXPECT_FLOAT_EQ(Param("SFXGUIVolume"), -80);
    EXPECT_FALSE(SoundFacade::IsChannelMutedByUser(eVolumeChannels::SFX_GAME));
}

TEST_F(SoundFacadeTest, ADamagedClipIsOneErrorAndItsGroupPlaysNothingWhileTheRestSound) {
    // The second entry gives its length of 24 explicitly because the literal contains zero bytes;
    // without it the string would end at the first one.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"garbage", "this is not a sound at all"},
        {"cut short", std::string("RIFF\x24\x10\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0", 24)},
    };
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        Engine::Reset();
        // Both rounds write to the same path, so clips are unloaded to make the second round read
        // its own bytes.
        platform::Assets::UnloadAll();
        WriteAsset("sounds/broken.wav", bytes);
        LogCapture log;
        SoundFacade* facade = MakeFacade(
            {{"_soundEffectGroups",
              Json::array({Group("BROKEN", "broken", "SFXGame", 0, 0), Group("SHORT", "short", "SFXGame", 0, 0)})}});
        ASSERT_NE(facade, nullptr);
        // The error belongs to loading: it is counted before anything is played.
        EXPECT_EQ(log.Count(LogType::Error), 1);
        EXPECT_TRUE(log.Contains(LogType::Error, "broken.wav"));
        facade->PlayOneShotSFX("BROKEN");
        EXPECT_EQ(Listen(5).Peak(), 0.0f);
        EXPECT_EQ(facade->_pOneShotPool()->_pUsedCount(), 0);  // freed at the next update
        facade->PlayOneShotSFX("SHORT");
        EXPECT_GT(Listen(3).Peak(), 0.2f);
    }
}

// Unlike a damaged clip, which costs only its own group, a missing file leaves no facade at all.
TEST_F(SoundFacadeTest, ATableNamingAClipThatIsNotThereIsRefused) {
    LogCapture log;
    EXPECT_EQ(MakeFacade({{"_soundEffectGroups", Json::array({Group("GONE", "gone", "SFXGame", 0, 0)})}}), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "gone.wav"));
    EXPECT_FALSE(SoundFacade::_pExists());
}

TEST_F(SoundFacadeTest, TheListenerFollowsItsTargetAndTheLoudestPriorityListenerWins) {
    SoundFacade* facade = MakeFacade();
    ASSERT_NE(facade, nullptr);
    ASSERT_NE(facade->_pListener(), nullptr);
    EXPECT_EQ(facade->_pListener()->sceneObject().name(), "Listener");
    SceneObject* target = SceneObject::Create("Camera");
    target->AddComponent<MakeAudioListenerFollowThisOnAwake>();
    target->transform().position(Vector3(3, 4, 5));
    Frame();
    EXPECT_EQ(facade->_pListener()->transform().position(), Vector3(3, 4, 5));
    // With no target the listener stays where it last was; it does not return to the origin.
    SoundFacade::MakeAudioListenerTrackTransform(nullptr);
    target->transform().position(Vector3(9, 9, 9));
    Frame();
    EXPECT_EQ(facade->_pListener()->transform().position(), Vector3(3, 4, 5));

    SceneObject* low = SceneObject::Create("Low");
    low->AddComponent<AudioListener>();
    std::string error;
    auto* lowPriority = low->AddComponent<AudioListenerPriority>();
    SceneObject* high = SceneObject::Create("High");
    high->AddComponent<AudioListener>();
    auto* highPriority = high->AddComponent<AudioListenerPriority>();
    ASSERT_TRUE(SetField(*highPriority, "_priority", 5, error)) << error;
    // The priority was set only after the component had been added, so the object is switched off
    // and on to enable the listener with 5 in place.
    high->SetActive(false);
    high->SetActive(true);
    EXPECT_TRUE(high->GetComponent<AudioListener>()->enabled());
    EXPECT_FALSE(low->GetComponent<AudioListener>()->enabled());
    // When the winner goes, the listener it had displaced is enabled again.
    high->SetActive(false);
    EXPECT_TRUE(low->GetComponent<AudioListener>()->enabled());
    (void)lowPriority;
}

// Uses no fixture, so it resets the engine itself at both ends. Of the slots 0 to 3, a, b and c
// take 3, 2 and 1.
TEST(SoundFacadePool, GivingBackTheFirstOfThreeKeepsTheOthersInOrderAndReusesItsSlotNext) {
    Engine::Reset();
    SoundFacadePool pool(4, "Test", nullptr);
    SoundFacadePooledElement* a = pool.GetFreeElement(0);
    SoundFacadePooledElement* b = pool.GetFreeElement(0);
    SoundFacadePooledElement* c = pool.GetFreeElement(0);
    EXPECT_EQ(a->sceneObject().name(), "TestSFXPool3");  // the highest slot first
    pool.ReturnToPool(*a);
    EXPECT_EQ(pool._pUsedCount(), 2);
    EXPECT_EQ(pool.UsedElementAt(0), b);
    EXPECT_EQ(pool.UsedElementAt(1), c);
    // The slot returned last is handed out first, so a comes back before the untouched slot 0.
    EXPECT_EQ(pool.GetFreeElement(0), a);
    pool.ReturnToPool(*a);
    pool.ReturnToPool(*a);  // not in use: nothing changes
    EXPECT_EQ(pool._pUsedCount(), 2);
    // The unused list shows why: a returned slot goes to its end, and elements are taken from that
    // end. The used list keeps the order in which b and c were taken.
    EXPECT_EQ(pool.ReportPools(),
              "Unused Elements\nTestSFXPool0\nTestSFXPool3\n\n\nUsed Elements\nTestSFXPool2\nTestSFXPool1\n");
    Engine::Reset();
}

}  // namespace
