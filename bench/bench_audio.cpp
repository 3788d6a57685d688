// Audio mixing: 32 voices playing at once (mono and stereo, mixed pitches, pans, 2D and 3D, routed
// through mixer groups), one second of 44.1 kHz stereo rendered through the loopback device in
// 60 frame-sized pieces with an Update() before each, as the game loop would drive it.
// Counters: seconds of audio mixed per second of wall time, and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_voice.h"
#include "platform/audio/mixer.h"
#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"

namespace {

using namespace platform;
using namespace platform::audio;

// Mixes looping voices over three generated tones through a loopback device, pulling the audio out
// by direct Render calls so that no playback clock limits the speed. Setup spreads the voices over
// pitches, pans, positions and mixer groups by taking remainders of the voice index, which makes
// each run identical. The timed loop then moves the listener and a mixer parameter before each
// Update and Render pair. The device must be open before the voices play, and the voices go before
// it closes.
constexpr int kVoices = 32;
constexpr int kRate = 44100;
// 44100 / 60 is exactly 735, so sixty pieces make one full second with no remainder.
constexpr int kFramesPerUpdate = kRate / 60;

// Samples are interleaved, and channel c sounds at (c + 1) times the base pitch: the 330 Hz stereo
// clip carries 330 Hz and 660 Hz. The peak of 8000 stays well inside the 16-bit range.
std::shared_ptr<AudioClip> Tone(double hz, int channels, double seconds) {
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<std::size_t>(i * channels + c)] =
                static_cast<std::int16_t>(8000.0 * std::sin(2 * 3.14159265 * hz * (c + 1) * i / kRate));
    return AudioClip::Create("tone", channels, kRate, std::move(pcm));
}

void BM_Mix32VoicesOneSecond(benchmark::State& state) {
    Log::SetEcho(false, false);
    AudioDevice& device = AudioDevice::Instance();
    if (!device.Open(DeviceMode::Loopback)) {
        state.SkipWithError("no loopback device");
        return;
    }
    Mixer mixer;
    mixer.AddGroup("Master");
    mixer.AddGroup("Music", "Master");
    mixer.AddGroup("SFX", "Master");
    // The timed loop sets the parameter by this exact name.
    mixer.ExposeParameter("SFXMaster", "SFX");
    AudioListener listener;
    std::vector<std::shared_ptr<AudioClip>> clips = {Tone(220, 1, 2.0), Tone(330, 2, 3.0), Tone(440, 1, 1.5)};
    std::vector<std::unique_ptr<AudioVoice>> voices;
    for (int i = 0; i < kVoices; ++i) {
        auto voice = std::make_unique<AudioVoice>();
        voice->SetClip(clips[static_cast<std::size_t>(i) % clips.size()]);
        voice->SetLoop(true);
        voice->SetVolume(0.05f);
        // Voice 7, for example, gets pitch 1.10 and pan 0; the pitches run from 0.75 to 1.20 and
        // the pans from -1 to 1.
        voice->SetPitch(0.75f + 0.05f * static_cast<float>(i % 10));
        voice->SetPanStereo(static_cast<float>(i % 5) * 0.5f - 1.0f);
        voice->SetSpatialBlend(i % 2 == 0 ? 0.0f : 1.0f);
        voice->SetPosition(Vector3(static_cast<float>(i % 7) - 3.0f, 0.0f, static_cast<float>(i % 11)));
        // Eight voices go to Music and 24 to SFX. Multiples of four are even, so the fully spatial
        // odd voices all land in SFX, the group whose parameter changes.
        voice->SetOutputGroup(mixer.FindGroup(i % 4 == 0 ? "Music" : "SFX"));
        voice->Play();
        voices.push_back(std::move(voice));
    }
    std::vector<float> buffer(static_cast<std::size_t>(kFramesPerUpdate) * 2);
    std::uint64_t allocations = 0;
    std::int64_t updates = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            // Moving the listener and the parameter each frame keeps the mix from settling into
            // constant gains. Both calls stay outside the allocation count.
            listener.SetPosition(Vector3(0.0f, 0.0f, static_cast<float>(frame) * 0.01f));
            mixer.SetFloat("SFXMaster", -static_cast<float>(frame % 10));
            const std::uint64_t before = AllocStats::Count();
            device.Update();
            device.Render(kFramesPerUpdate, buffer.data());
            allocations += AllocStats::Count() - before;
            ++updates;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    // A voice that had stopped would make the mix cheaper and the result look faster, so the run
    // is reported as an error instead.
    if (device.activeVoiceCount() != kVoices) state.SkipWithError("voices stopped playing");
    // One iteration renders one second of audio, so the iteration rate is the mixing speed in
    // multiples of real time.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(updates);
    // A missing hook does not fail this run; a 0 here says that the allocation figure means
    // nothing.
    state.counters["hooked"] = AllocStats::Hooked() ? 1 : 0;
    // Destroys the voices while the device is open and the mixer and clips they use still exist.
    voices.clear();
    device.Close();
}
BENCHMARK(BM_Mix32VoicesOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
