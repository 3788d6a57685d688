// Playback through OpenAL Soft's loopback device: what the voices do is checked on the mixed samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_voice.h"
#include "platform/audio/mixer.h"
#include "platform/core/log.h"

using namespace platform;
using namespace platform::audio;

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// The length is cut to whole frames, and each frame's value is written to all of its channels, so
// a stereo clip carries the same tone on both sides. At the default amplitude of 0.5 the peak is
// about 16384 of 32767.
std::shared_ptr<AudioClip> Sine(double seconds, double hz, int channels = 1, int rate = kRate, double amplitude = 0.5) {
    const int frames = static_cast<int>(seconds * rate);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(32767.0 * amplitude * std::sin(2 * kPi * hz * i / rate)));
        for (int c = 0; c < channels; ++c) pcm[static_cast<std::size_t>(i * channels + c)] = v;
    }
    return AudioClip::Create("sine", channels, rate, std::move(pcm));
}

// Both channels are expected to have the same length, since SoundingEnd() and Peak() take the
// frame count from the left one and index the right one with it.
struct Rendered {
    std::vector<float> left, right;

    static double Rms(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
        // Clamping lets the default SIZE_MAX mean "to the end". An empty or reversed range then
        // returns 0 instead of dividing by zero.
        to = std::min(to, s.size());
        if (to <= from) return 0;
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
        return std::sqrt(sum / static_cast<double>(to - from));
    }
    // Index one past the last frame louder than the threshold in either channel.
    std::size_t SoundingEnd(float threshold = 1e-3f) const {
        // The index runs one ahead of the frame it looks at, so the unsigned counter stops at 0
        // without wrapping. A fully silent render returns 0.
        for (std::size_t i = left.size(); i > 0; --i)
            if (std::fabs(left[i - 1]) > threshold || std::fabs(right[i - 1]) > threshold) return i;
        return 0;
    }
    float Peak() const {
        float peak = 0;
        for (std::size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        return peak;
    }
};

// The device is a single shared instance, so each test opens it anew and closes it afterwards.
// Voices are locals of the test body and are therefore destroyed before TearDown() closes the
// device.
class AudioPlayback : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AudioDevice::Instance().Open(DeviceMode::Loopback)); }
    void TearDown() override { AudioDevice::Instance().Close(); }

    // Renders in frame-sized chunks with an Update() between them, as the game loop would.
    Rendered Render(double seconds, int chunk = 735) {
        Rendered out;
        // Samples come interleaved as left, right, hence two floats per frame. The default chunk
        // of 735 frames is a sixtieth of a second at 44100 Hz.
        std::vector<float> buffer(static_cast<std::size_t>(chunk) * 2);
        const int total = static_cast<int>(seconds * AudioDevice::Instance().frequency());
        for (int done = 0; done < total; done += chunk) {
            // The last chunk is cut to what remains, so the result holds exactly `total` frames
            // whatever the chunk size.
            const int n = std::min(chunk, total - done);
            // Update() runs before each chunk and not after the last one, so whatever a test reads
            // once Render() returns must be right without another Update().
            AudioDevice::Instance().Update();
            EXPECT_TRUE(AudioDevice::Instance().Render(n, buffer.data()));
            for (int i = 0; i < n; ++i) {
                out.left.push_back(buffer[static_cast<std::size_t>(2 * i)]);
                out.right.push_back(buffer[static_cast<std::size_t>(2 * i + 1)]);
            }
        }
        return out;
    }
};

// Counts sign changes, with zero taken as positive. A sine changes sign twice per cycle, so
// callers halve the count and divide by the seconds covered to get hertz. `to` must not exceed the
// size of `s`.
int ZeroCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
    return crossings;
}

}  // namespace

TEST_F(AudioPlayback, PitchShortensTheClipAndRaisesItsTone) {
    // The calculations below convert frames to seconds with kRate, so a device running at another
    // rate would make them meaningless.
    ASSERT_EQ(AudioDevice::Instance().frequency(), kRate);
    AudioVoice voice;
    voice.SetClip(Sine(0.5, 440));
    voice.SetPitch(1.5f);
    voice.Play();
    EXPECT_TRUE(voice.isPlaying());
    // At pitch 1.5 the half-second clip lasts about 0.333 s, so 0.6 s of mixing runs well past its
    // end.
    const Rendered out = Render(0.6);
    EXPECT_FALSE(voice.isPlaying());

    const double sounding = static_cast<double>(out.SoundingEnd()) / kRate;
    EXPECT_NEAR(sounding, 0.5 / 1.5, 0.01);
    const std::size_t end = out.SoundingEnd();
    EXPECT_GT(Rendered::Rms(out.left, 0, end), 0.1);
    // Skip the first and last few milliseconds, where the mixer ramps the gain.
    const std::size_t from = kRate / 100, to = end - kRate / 100;
    // With 10 ms cut from each end about 0.313 s remain. At 440 * 1.5 = 660 Hz that is roughly 414
    // crossings, or 207 cycles.
    const double hz = ZeroCrossings(out.left, from, to) / 2.0 / (static_cast<double>(to - from) / kRate);
    EXPECT_NEAR(hz, 660.0, 10.0);
    EXPECT_EQ(AudioDevice::Instance().activeVoiceCount(), 0);  // the ended voice gave its source back
}

TEST_F(AudioPlayback, GroupVolumesScaleAndMinusEightyDecibelsSilences) {
    Mixer mixer;
    mixer.AddGroup("Master");
    mixer.AddGroup("SFX", "Master");
    ASSERT_TRUE(mixer.ExposeParameter("MasterVolume", "Master"));
    ASSERT_TRUE(mixer.ExposeParameter("SFXMaster", "SFX"));

    AudioVoice voice;
    voice.SetClip(Sine(1.0, 440));
    // The voice has to sound through several renders in a row, and looping keeps the clip's end
    // out of the measurements.
    voice.SetLoop(true);
    voice.SetOutputGroup(mixer.FindGroup("SFX"));
    voice.Play();
    // The first 400 frames, about 9 ms, are left out so that the gain ramp at the start doesn't
    // lower the level. This value is the reference for the ratios below.
    const double full = Rendered::Rms(Render(0.1).left, 400);
    ASSERT_GT(full, 0.05);

    // -6 dB on the parent and -6 dB on the child multiply: about a quarter of the amplitude.
    mixer.SetFloat("MasterVolume", -6.0206f);
    mixer.SetFloat("SFXMaster", -6.0206f);
    const double quarter = Rendered::Rms(Render(0.1).left, 400);
    EXPECT_NEAR(quarter / full, 0.25, 0.02);
    // The gain is 10^(-6.0206 / 20) = 0.5 for each group, and 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(voice.EffectiveGain(), 0.25f, 1e-3f);

    mixer.SetFloat("MasterVolume", 0.0f);
    mixer.SetFloat("SFXMaster", -80.0f);
    Render(0.05);  // let the gain ramp settle
    // The comparison is exact on purpose: -80 dB has to give a gain of zero, not the 0.0001 that
    // the decibel formula yields.
    EXPECT_EQ(Render(0.1).Peak(), 0.0f);
    EXPECT_TRUE(voice.isPlaying());  // silent, not stopped

    mixer.SetFloat("SFXMaster", 0.0f);
    Render(0.05);
    EXPECT_NEAR(Rendered::Rms(Render(0.1).left, 400) / full, 1.0, 0.02);
}

TEST_F(AudioPlayback, PanAndPositionDecideTheChannel) {
    struct Case {
        const char* what;
        float pan;
        float blend;
        Vector3 position;
        // Turning the listener by 180 degrees about Y puts world +X on its left, which is why the
        // last case expects the other channel for the same position.
        Quaternion listenerRotation;
        bool expectLeft;
    };
    const Case cases[] = {
        {"pan -1", -1.0f, 0.0f, {}, Quaternion::identity(), true},
        {"pan +1", 1.0f, 0.0f, {}, Quaternion::identity(), false},
        {"3D, on the right", 0.0f, 1.0f, {5, 0, 0}, Quaternion::identity(), false},
        {"3D, on the right of a listener turned around", 0.0f, 1.0f, {5, 0, 0}, Quaternion::Euler(0, 180, 0), true},
    };
    AudioListener listener;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener.SetRotation(c.listenerRotation);
        // A new voice for each case starts from default settings, and its destruction at the end
        // of the pass keeps the previous tone out of the next mix.
        AudioVoice voice;
        // The clip outlasts the 0.2 s rendered below, so no silence after its end gets into the
        // levels.
        voice.SetClip(Sine(0.3, 440));
        voice.SetPanStereo(c.pan);
        voice.SetSpatialBlend(c.blend);
        voice.SetPosition(c.position);
        voice.Play();
        const Rendered out = Render(0.2);
        const double left = Rendered::Rms(out.left, 400), right = Rendered::Rms(out.right, 400);
        const double loud = c.expectLeft ? left : right, quiet = c.expectLeft ? right : left;
        EXPECT_GT(loud, 0.05);
        // The far channel may keep at most 5% of the near one's level, so a merely partial pan
        // fails.
        EXPECT_LT(quiet, loud * 0.05);
    }

    // A stereo clip's balance: pan -1 moves both channels to the left.
    AudioVoice stereo;
    stereo.SetClip(Sine(0.3, 440, 2));
    stereo.SetPanStereo(-1.0f);
    stereo.Play();
    const Rendered out = Render(0.2);
    EXPECT_GT(Rendered::Rms(out.left, 400), 0.05);
    EXPECT_LT(Rendered::Rms(out.right, 400), Rendered::Rms(out.left, 400) * 0.05);
}

TEST_F(AudioPlayback, DistanceRollOffFollowsTheMode) {
    AudioVoice voice;
    voice.SetMinDistance(2.0f);
    voice.SetMaxDistance(10.0f);
    EXPECT_FLOAT_EQ(voice.DistanceAttenuation(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(voice.DistanceAttenuation(4.0f), 0.5f);   // logarithmic: min / distance
    EXPECT_FLOAT_EQ(voice.DistanceAttenuation(50.0f), 0.2f);  // flat beyond the maximum
    voice.SetRolloffMode(RolloffMode::Linear);
    // Linear roll-off falls from 1 at the minimum to 0 at the maximum: (10 - 6) / (10 - 2) = 0.5.
    // At 10 it reaches zero, where the logarithmic mode stays at 0.2.
    EXPECT_FLOAT_EQ(voice.DistanceAttenuation(6.0f), 0.5f);
    EXPECT_FLOAT_EQ(voice.DistanceAttenuation(10.0f), 0.0f);

    // Blend halfway: half of the way from full to the roll-off value.
    AudioListener listener;
    listener.SetPosition({0, 0, 0});
    voice.SetRolloffMode(RolloffMode::Logarithmic);
    voice.SetPosition({0, 0, 4});
    voice.SetSpatialBlend(0.5f);
    voice.SetVolume(0.8f);
    // At distance 4 the roll-off is 2 / 4 = 0.5. Half blend gives 1 + 0.5 * (0.5 - 1) = 0.75,
    // which the volume of 0.8 then scales to 0.6.
    EXPECT_FLOAT_EQ(voice.EffectiveGain(), 0.8f * 0.75f);
    listener.SetPosition({0, 0, 3});  // the listener walks up to it
    // The distance is now 1, inside the minimum of 2, so the roll-off is 1 and the blend makes no
    // difference. The gain follows the listener without an Update() in between.
    EXPECT_FLOAT_EQ(voice.EffectiveGain(), 0.8f);

    // And the mix follows: the far voice is quieter than the near one.
    voice.SetClip(Sine(1.0, 440));
    voice.SetLoop(true);
    voice.SetSpatialBlend(1.0f);
    voice.Play();
    // The listener still stands at z = 3 and the voice at z = 4, so this is the level without any
    // attenuation.
    const double nearRms = Rendered::Rms(Render(0.1).left, 400);
    voice.SetPosition({0, 0, 23});  // 20 away: 2 / 10 at the maximum distance
    // Gives the mixer time to ramp to the new gain before the level is measured.
    Render(0.05);
    const double farRms = Rendered::Rms(Render(0.1).left, 400);
    EXPECT_NEAR(farRms / nearRms, 0.2, 0.02);
}

TEST_F(AudioPlayback, PlayPositionPauseStopAndLoop) {
    AudioVoice voice;
    voice.SetClip(Sine(0.4, 300));
    voice.SetTime(0.25f);  // before playing: where the next Play() starts
    EXPECT_FLOAT_EQ(voice.time(), 0.25f);
    voice.Play();
    Render(0.1);
    EXPECT_NEAR(voice.time(), 0.35f, 0.02f);
    // Playback began at 0.25 s of a 0.4 s clip and 0.1 s has been mixed since, so about 0.05 s of
    // sound is left in this render.
    EXPECT_NEAR(static_cast<double>(Render(0.2).SoundingEnd()) / kRate, 0.05, 0.01);  // 0.15 s left
    EXPECT_FALSE(voice.isPlaying());
    // A voice that runs out rewinds itself, so the Play() below starts from the beginning.
    EXPECT_FLOAT_EQ(voice.time(), 0.0f);

    voice.Play();
    Render(0.1);
    voice.Pause();
    EXPECT_TRUE(voice.isPaused());
    EXPECT_FALSE(voice.isPlaying());
    const float pausedAt = voice.time();
    EXPECT_EQ(Render(0.1).Peak(), 0.0f);
    // Mixing went on for 0.1 s while the voice was paused, yet its position must not move at all.
    EXPECT_FLOAT_EQ(voice.time(), pausedAt);
    voice.UnPause();
    EXPECT_TRUE(voice.isPlaying());
    Render(0.05);
    EXPECT_NEAR(voice.time(), pausedAt + 0.05f, 0.02f);
    voice.Stop();
    EXPECT_FALSE(voice.isPlaying());
    // Unlike Pause(), Stop() gives up the position.
    EXPECT_FLOAT_EQ(voice.time(), 0.0f);
    EXPECT_EQ(Render(0.05).Peak(), 0.0f);

    voice.SetLoop(true);
    voice.Play();
    const Rendered looped = Render(1.0);
    EXPECT_TRUE(voice.isPlaying());
    // Only the last tenth of the second is measured, since the first pass through the clip would
    // be loud even without looping.
    EXPECT_GT(Rendered::Rms(looped.left, kRate * 9 / 10), 0.05);  // still sounding after two and a half loops
    // The position wraps with the clip instead of adding up: after 1.0 s of a 0.4 s loop it is
    // near 0.2, not 1.0.
    EXPECT_LT(voice.time(), 0.4f);
}

TEST_F(AudioPlayback, ReplacingTheClipOfAPlayingVoiceKeepsItPlaying) {
    AudioVoice voice;
    voice.SetClip(Sine(1.0, 300));
    voice.Play();
    Render(0.3);
    auto replacement = Sine(2.0, 600);
    voice.SetClip(replacement);
    EXPECT_TRUE(voice.isPlaying());
    EXPECT_EQ(voice.clip(), replacement);
    // The position in seconds carries over to the new clip.
    EXPECT_NEAR(voice.time(), 0.3f, 0.02f);
    const Rendered out = Render(0.2);
    const double hz =
        ZeroCrossings(out.left, 400, out.left.size()) / 2.0 / (static_cast<double>(out.left.size() - 400) / kRate);
    // A tone of 600 Hz instead of 300 shows that the mix really comes from the new clip and not
    // just that clip() returns it.
    EXPECT_NEAR(hz, 600.0, 15.0);
    // A shorter clip than the position reached starts from its beginning.
    Render(0.3);
    // The position is near 0.3 + 0.2 + 0.3 = 0.8 s by now, far beyond the end of this 0.2 s clip.
    voice.SetClip(Sine(0.2, 300));
    EXPECT_TRUE(voice.isPlaying());
    EXPECT_LT(voice.time(), 0.05f);
    // No clip: silence.
    voice.SetClip(nullptr);
    EXPECT_FALSE(voice.isPlaying());
    voice.Play();
    EXPECT_FALSE(voice.isPlaying());
}

TEST_F(AudioPlayback, AFullPoolDropsNewSoundsWithOneWarning) {
    DeviceSettings settings;
    settings.voices = 2;
    // SetUp() has already opened the device, so this also covers opening it again with other
    // settings.
    ASSERT_TRUE(AudioDevice::Instance().Open(DeviceMode::Loopback, settings));
    ASSERT_EQ(AudioDevice::Instance().voiceCapacity(), 2);
    auto clip = Sine(0.2, 440);
    AudioVoice a, b, c, d;
    for (AudioVoice* v : {&a, &b, &c, &d}) v->SetClip(clip);
    // Capturing starts after the device is open, so only messages from the Play() calls onwards
    // are counted.
    LogCapture log;
    a.Play();
    b.Play();
    c.Play();
    d.Play();
    EXPECT_TRUE(a.isPlaying());
    EXPECT_TRUE(b.isPlaying());
    EXPECT_FALSE(c.isPlaying());
    EXPECT_FALSE(d.isPlaying());
    // Two sounds were dropped, but the warning isn't repeated for the second.
    EXPECT_EQ(log.Count(LogType::Warning), 1);
    EXPECT_TRUE(log.Contains("busy"));
    // Ended sounds give their sources back even before the next Update().
    std::vector<float> buffer(2 * 11025);
    // 11025 frames are 0.25 s, enough for the 0.2 s clips to end. The device is called directly
    // because the fixture's Render() would run Update() first.
    AudioDevice::Instance().Render(11025, buffer.data());
    c.Play();
    EXPECT_TRUE(c.isPlaying());
    // Voices that stop or go out of scope give their sources back too.
    c.Stop();
    {
        AudioVoice temporary;
        temporary.SetClip(clip);
        temporary.Play();
        // The sounds of a and b have ended and c was stopped, so the temporary voice is the only
        // one counted.
        EXPECT_EQ(AudioDevice::Instance().activeVoiceCount(), 1);
    }
    EXPECT_EQ(AudioDevice::Instance().activeVoiceCount(), 0);
}

// This test stands outside the fixture because it opens the device in several modes itself, and it
// closes the device at the end.
TEST(AudioDeviceModes, WithoutADeviceEverythingIsAHarmlessNoOp) {
    AudioDevice& device = AudioDevice::Instance();
    // Choosing no device counts as success, although isOpen() stays false.
    ASSERT_TRUE(device.Open(DeviceMode::None));
    EXPECT_FALSE(device.isOpen());
    AudioVoice voice;
    voice.SetClip(Sine(0.2, 440));
    voice.SetLoop(true);
    voice.SetVolume(0.5f);
    voice.Play();
    EXPECT_FALSE(voice.isPlaying());
    voice.Pause();
    voice.UnPause();
    voice.SetTime(0.1f);
    EXPECT_FLOAT_EQ(voice.time(), 0.1f);
    voice.Stop();
    device.Update();
    // Filled with ones so that the zeros checked below prove Render() cleared the buffer even
    // though it returned false.
    std::vector<float> buffer(64, 1.0f);
    EXPECT_FALSE(device.Render(32, buffer.data()));
    for (float s : buffer) EXPECT_EQ(s, 0.0f);
    EXPECT_FALSE(device.Render(0, buffer.data()));
    EXPECT_FALSE(device.Render(-5, buffer.data()));

    // A device that cannot be opened: one warning, and the same harmless silence.
    {
        LogCapture log;
        DeviceSettings missing;
        missing.deviceName = "no such output device";
        EXPECT_FALSE(device.Open(DeviceMode::Default, missing));
        EXPECT_EQ(device.mode(), DeviceMode::None);
        EXPECT_EQ(log.Count(LogType::Warning), 1);
        EXPECT_TRUE(log.Contains(LogType::Warning, "without sound"));
        // Playing and updating after the failed open must not add to the one warning already
        // logged.
        voice.Play();
        EXPECT_FALSE(voice.isPlaying());
        device.Update();
        EXPECT_EQ(log.Count(LogType::Warning), 1);
    }

    // The default device under the test environment's null driver opens and plays without a speaker.
    if (device.Open(DeviceMode::Default)) {
        voice.Play();
        EXPECT_TRUE(voice.isPlaying());  // looping, so it cannot have ended yet
        device.SetPaused(true);
        EXPECT_TRUE(device.paused());
        device.SetPaused(false);
    }
    // Re-opening drops the sources of playing voices without touching the voices' settings.
    ASSERT_TRUE(device.Open(DeviceMode::Loopback));
    EXPECT_FALSE(voice.isPlaying());
    EXPECT_TRUE(voice.loop());
    EXPECT_FLOAT_EQ(voice.volume(), 0.5f);
    voice.Play();
    EXPECT_TRUE(voice.isPlaying());
    device.Close();
    EXPECT_FALSE(voice.isPlaying());
}

TEST(AudioListenerSelection, TheListenerEnabledLastIsLive) {
    // Needs every listener made by earlier tests to be gone, as the live one is found through a
    // static call.
    EXPECT_EQ(AudioListener::Active(), nullptr);
    LogCapture log;
    AudioListener first;
    EXPECT_EQ(AudioListener::Active(), &first);
    {
        AudioListener second;
        EXPECT_EQ(AudioListener::Active(), &second);
        EXPECT_TRUE(log.Contains(LogType::Warning, "2 listeners"));
        second.SetEnabled(false);
        EXPECT_EQ(AudioListener::Active(), &first);
        // Enabling it again makes it the latest once more, so the end of the scope tests that
        // destroying the live listener hands over to the first.
        second.SetEnabled(true);
    }
    EXPECT_EQ(AudioListener::Active(), &first);
    first.SetRotation(Quaternion(0, 0, 0, 0));  // a degenerate rotation is ignored
    EXPECT_FLOAT_EQ(first.rotation().w, 1.0f);
}
