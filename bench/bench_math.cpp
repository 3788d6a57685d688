// Cost of the maths operations the transform hierarchy runs every frame. None of them may allocate.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/core/alloc_stats.h"
#include "platform/math/math.h"

using namespace platform;

namespace {

// Reports heap allocations per iteration; must stay 0.
template <typename Body>
void RunCounted(benchmark::State& state, Body body) {
    // Checked before the loop, because a count of 0 with no hook linked would read as a pass.
    if (!AllocStats::Hooked()) {
        state.SkipWithError("allocation hook not linked");
        return;
    }
    // The count is read once on each side of the loop, not per iteration, so a few one-off
    // allocations show as a fraction: 5 over 1,000 iterations give 0.005.
    const std::uint64_t before = AllocStats::Count();
    for (auto _ : state) body();
    const std::uint64_t after = AllocStats::Count();
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(after - before) / static_cast<double>(state.iterations()));
}

}  // namespace

static void BM_TRSComposeAndInverse(benchmark::State& state) {
    Vector3 position(1, 2, 3);
    const Quaternion rotation = Quaternion::Euler(30, 40, 50);
    const Matrix4x4 parent = Matrix4x4::TRS({0, 1, 0}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    RunCounted(state, [&] {
        // The nudge changes the input of each iteration. Floats near 1 are about 1.2e-7 apart, so
        // adding 1e-6 is not rounded away.
        position.x += 1e-6f;
        const Matrix4x4 world = parent * Matrix4x4::TRS(position, rotation, Vector3::one());
        Matrix4x4 inverse = world.inverse();
        benchmark::DoNotOptimize(inverse);
    });
}
BENCHMARK(BM_TRSComposeAndInverse);

static void BM_QuaternionRotateVector(benchmark::State& state) {
    const Quaternion q = Quaternion::Euler(30, 40, 50);
    Vector3 v(1, 2, 3);
    RunCounted(state, [&] {
        // The result is the next input, so each rotation has to wait for the one before it.
        v = q * v;
        benchmark::DoNotOptimize(v);
    });
}
BENCHMARK(BM_QuaternionRotateVector);

static void BM_QuaternionSlerp(benchmark::State& state) {
    const Quaternion a = Quaternion::Euler(10, 20, 30);
    const Quaternion b = Quaternion::Euler(-40, 120, 5);
    float t = 0.0f;
    RunCounted(state, [&] {
        // Sweeps t upwards in about 1,000 steps. It restarts only after passing 1, so Slerp also
        // gets one value just above 1 in each sweep.
        t = t > 1.0f ? 0.0f : t + 0.001f;
        Quaternion r = Quaternion::Slerp(a, b, t);
        benchmark::DoNotOptimize(r);
    });
}
BENCHMARK(BM_QuaternionSlerp);

static void BM_EulerRoundTrip(benchmark::State& state) {
    Vector3 angles(30, 40, 50);
    RunCounted(state, [&] {
        // Feeding the angles back chains both conversions, so neither can be hoisted out of the
        // loop.
        angles = Quaternion::Euler(angles).eulerAngles();
        benchmark::DoNotOptimize(angles);
    });
}
BENCHMARK(BM_EulerRoundTrip);

static void BM_LookRotation(benchmark::State& state) {
    Vector3 forward(1, 2, 3);
    RunCounted(state, [&] {
        forward.x += 1e-6f;
        Quaternion q = Quaternion::LookRotation(forward, Vector3::up());
        benchmark::DoNotOptimize(q);
    });
}
BENCHMARK(BM_LookRotation);

static void BM_PerlinNoise(benchmark::State& state) {
    float x = 0.0f;
    RunCounted(state, [&] {
        // A step of 0.013 takes about 77 samples to cross one unit of x, so neighbouring calls
        // mostly share a noise cell.
        x += 0.013f;
        float n = Mathf::PerlinNoise(x, 3.7f);
        benchmark::DoNotOptimize(n);
    });
}
BENCHMARK(BM_PerlinNoise);
