// The sound facade as the game uses it, with the shipped mixer and sound tables:
// - BM_PlayOneShotSFX: one PlayOneShotSFX call after start-up (the pool is emptied between
//   batches, outside the timing); counter allocs_per_call.
// - BM_FrameWithMusicAndEightEffects: a 1/60 s frame (engine step and the mix of its audio through
//   the loopback device) while the run's music and eight looping effects play; counters mix_ms
//   and step_ms per frame, and audio_share_of_60hz_frame (the mix's part of a 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "framework/audio/sound_facade.h"
#include "platform/audio/audio_device.h"
#include "platform/data/assets.h"
#include "platform/scene/scene_object.h"

namespace {

using namespace platform;

// Builds the facade from its asset template and takes it through start-up by hand:
// startInitialising is called directly, then one frame is stepped before the facade is handed out.
// Returns null when the template does not load or the instance has no SoundFacade. Both benchmarks
// open the loopback device before calling this.
SoundFacade* MakeFacade() {
    bench::Fresh();
    Assets::SetRoot(EVOLVE_SOURCE_DIR "/assets");
    auto* tpl = Assets::Load<SceneObject>("templates/services/SoundFacade.json");
    if (!tpl) return nullptr;
    SceneObject* object = Instantiate(*tpl);
    auto* facade = object ? object->GetComponent<SoundFacade>() : nullptr;
    if (!facade) return nullptr;
    facade->startInitialising();
    Engine::Step(1.0 / 60.0);
    return facade;
}

void BM_PlayOneShotSFX(benchmark::State& state) {
    if (!audio::AudioDevice::Instance().Open(audio::DeviceMode::Loopback)) {
        state.SkipWithError("no loopback device");
        return;
    }
    SoundFacade* facade = MakeFacade();
    if (!facade) {
        state.SkipWithError("no sound facade");
        return;
    }
    const char* ids[] = {"IMPACT", "WALL_BREAK", "REMOVE_POINT", "EVOLVE"};
    // The call count runs on across batches and picks the id. As 24 is a multiple of 4, each full
    // batch plays every id six times and the next one starts at IMPACT again.
    std::uint64_t allocations = 0, calls = 0;
    int inBatch = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        benchmark::DoNotOptimize(facade->PlayOneShotSFX(ids[calls % 4]));
        allocations += AllocStats::Count() - before;
        ++calls;
        if (++inBatch == 24) {
            // Give the elements back before the pool runs out.
            state.PauseTiming();
            for (int i = 0; i < facade->_pOneShotPool()->_pUsedCount(); ++i)
                facade->_pOneShotPool()->UsedElementAt(i)->Stop();
            // This frame runs while timing is paused, and its allocations stay out of the total
            // because the count is read afresh at the top of the next iteration.
            Engine::Step(1.0 / 60.0);
            inBatch = 0;
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_call"] = calls ? static_cast<double>(allocations) / static_cast<double>(calls) : 0;
    state.counters["hooked"] = AllocStats::Hooked() ? 1 : 0;
    Engine::Reset();
    // The device is one instance shared by both benchmarks, so it is closed here and the next one
    // opens it for itself.
    audio::AudioDevice::Instance().Close();
}
BENCHMARK(BM_PlayOneShotSFX);

void BM_FrameWithMusicAndEightEffects(benchmark::State& state) {
    audio::AudioDevice& device = audio::AudioDevice::Instance();
    if (!device.Open(audio::DeviceMode::Loopback)) {
        state.SkipWithError("no loopback device");
        return;
    }
    SoundFacade* facade = MakeFacade();
    if (!facade) {
        state.SkipWithError("no sound facade");
        return;
    }
    facade->PlayMusic("RUN");
    const char* ids[] = {"POWER_UP",   "LAUNCH",       "EXPLODE", "CROWD_CHEER",
                         "WALL_BREAK", "REMOVE_POINT", "IMPACT",  "EVOLVE"};
    for (const char* id : ids) facade->PlayLoopingSFX(id);
    // Sample frames in one 1/60 s picture frame, rounded down: a 48000 Hz device gives 800. The
    // buffer holds two floats for each, so 1600 in that case.
    const int mixFrames = device.frequency() / 60;
    std::vector<float> buffer(static_cast<std::size_t>(mixFrames) * 2);
    double mixSeconds = 0, stepSeconds = 0;
    std::uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        // Three clock readings split the iteration: t0 to t1 is the engine step, t1 to t2 the mix.
        // The allocation count spans both.
        const auto t0 = std::chrono::steady_clock::now();
        Engine::Step(1.0 / 60.0);
        const auto t1 = std::chrono::steady_clock::now();
        device.Render(mixFrames, buffer.data());
        const auto t2 = std::chrono::steady_clock::now();
        allocations += AllocStats::Count() - before;
        stepSeconds += std::chrono::duration<double>(t1 - t0).count();
        mixSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++frames;
        benchmark::DoNotOptimize(buffer.data());
    }
    // One music track plus eight loops make nine voices. They are started once, before the loop,
    // so checking after it catches a sound that ended early and made the mix cheaper.
    if (device.activeVoiceCount() != 9) state.SkipWithError("not all nine sounds were playing");
    const double n = static_cast<double>(frames ? frames : 1);
    state.counters["mix_ms"] = mixSeconds / n * 1000.0;
    state.counters["step_ms"] = stepSeconds / n * 1000.0;
    // Seconds of mixing per frame divided by 1/60 s: a mix of 0.5 ms gives 0.0005 * 60 = 0.03, or
    // 3% of the frame.
    state.counters["audio_share_of_60hz_frame"] = (mixSeconds / n) * 60.0;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
    state.counters["hooked"] = AllocStats::Hooked() ? 1 : 0;
    Engine::Reset();
    device.Close();
}
BENCHMARK(BM_FrameWithMusicAndEightEffects)->Unit(benchmark::kMicrosecond);

}  // namespace
