// The string scrambler on 1 MB of text: the fast form against the concatenating one
// (target: the fast form at least 10x faster), unscrambling, and one frame while the
// resumable form works on 1 MB beside an idle frame.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench_support.h"
#include "framework/savedata/basic_encryption.h"

namespace {

using QuarroEngine::SaveData::BasicEncryption;

constexpr std::size_t kBytes = 1 << 20;

const std::string& Megabyte() {
    static const std::string text = [] {
        std::string t;
        t.reserve(kBytes);
        for (std::size_t i = 0; i < kBytes; ++i) t += static_cast<char>(' ' + (i * 31) % 95);
        return t;
    }();
    return text;
}

void BM_ScrambleFast1MB(benchmark::State& state) {
    bench::Fresh();
    for (auto _ : state) benchmark::DoNotOptimize(BasicEncryption::EncryptImmediateFast(Megabyte()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_ScrambleFast1MB)->Unit(benchmark::kMillisecond);

void BM_ScrambleConcatenating1MB(benchmark::State& state) {
    bench::Fresh();
    BasicEncryption* scrambler = BasicEncryption::Instance();
    for (auto _ : state) benchmark::DoNotOptimize(scrambler->encryptImmediate(Megabyte()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_ScrambleConcatenating1MB)->Unit(benchmark::kMillisecond);

void BM_UnscrambleFast1MB(benchmark::State& state) {
    bench::Fresh();
    const std::string scrambled = BasicEncryption::EncryptImmediateFast(Megabyte());
    for (auto _ : state) benchmark::DoNotOptimize(BasicEncryption::DecryptImmediateFast(scrambled));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_UnscrambleFast1MB)->Unit(benchmark::kMillisecond);

// One frame of an otherwise empty engine, for comparison with the one below.
void BM_FrameIdle(benchmark::State& state) {
    bench::Fresh();
    BasicEncryption::Instance();
    bench::FramesCountingAllocations(state);
}
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond);

// One frame while the resumable form scrambles (then unscrambles) 1 MB, 200 items a frame;
// a finished request is followed by the next.
void BM_FrameWhileResumableScrambles1MB(benchmark::State& state) {
    bench::Fresh();
    BasicEncryption* scrambler = BasicEncryption::Instance();
    std::optional<std::string> pending;  // a scrambled text waiting to be unscrambled
    std::int64_t completed = 0;
    auto start = [&] {
        if (pending) {
            std::string text = std::move(*pending);
            pending.reset();
            scrambler->decrypt(std::move(text), [&](const std::string&) { ++completed; });
        } else {
            scrambler->encrypt(Megabyte(), [&](const std::string& r) {
                pending = r;
                ++completed;
            });
        }
    };
    start();
    for (auto _ : state) {
        platform::Engine::Step(1.0 / 60.0);
        if (!scrambler->_pIsBusy()) start();
    }
    state.counters["requests_completed"] = static_cast<double>(completed);
}
BENCHMARK(BM_FrameWhileResumableScrambles1MB)->Unit(benchmark::kMicrosecond);

}  // namespace
