// Tweens and track paths: a frame of 1,000 running tweens (time and heap allocations),
// starting tweens and sequences in steady state (allocations), and sampling, building and
// searching a 2 km track path.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <cmath>
#include <vector>

#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/path/vertex_path.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"
#include "platform/tween/tween.h"

using namespace platform;

namespace {

using bench::Fresh;

// Tweens that run for the whole benchmark: half move transforms, half write floats
// through a getter and setter with an update callback, as the game's do.
struct Running {
    // Start gives this its full size before any tween is made. The float tweens keep raw pointers
    // to its elements, so resizing it while they run would leave those pointers dangling.
    std::vector<float> values;
    // Written by the update callback of each float tween through the captured `this`, so the
    // object must neither move nor go out of scope while the tweens run.
    float slice = 0.0f;
    // Even indices get a new scene object and a move, odd ones a float tween, so n = 1000 gives
    // 500 of each kind.
    void Start(int n) {
        values.assign(static_cast<std::size_t>(n), 0.0f);
        for (int i = 0; i < n; ++i) {
            if (i % 2 == 0) {
                Transform& t = SceneObject::Create("T")->transform();
                // At 1/60 s a step, a duration of 1e6 seconds is 60 million frames, far beyond
                // what the benchmark steps through.
                Tween::Move(t, Vector3(static_cast<float>(i), 1, 0), 1e6f);
            } else {
                float* v = &values[static_cast<std::size_t>(i)];
                Tween::To([v] { return *v; }, [v](float x) { *v = x; }, 20.0f, 1e6f).OnUpdate([this, v] {
                    slice = *v;
                });
            }
        }
    }
};

// Times Tweens::Update alone, without the rest of an engine frame, which BM_Frame1000Tweens
// measures.
void BM_Update1000Tweens(benchmark::State& state) {
    Fresh();
    // Asked for before the tweens start and well above the 1,000 in use, so that growth does not
    // fall into the measured loop.
    Tweens::Reserve(2048);
    Running running;
    running.Start(1000);
    Tweens::Update(1.0f / 60, 1.0f / 60);  // first steps read the start values
    std::uint64_t allocs = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        Tweens::Update(1.0f / 60, 1.0f / 60);
        allocs += AllocStats::Count() - before;
        ++frames;
    }
    // Without the hook a count of zero would look like a good result, so the run is marked as
    // failed instead.
    if (!AllocStats::Hooked()) state.SkipWithError("allocation hook not linked");
    // Had any tween ended, later frames would have been cheaper and the averages would not stand
    // for 1,000 tweens.
    if (Tweens::ActiveCount() != 1000) state.SkipWithError("tweens ended early");
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    // The rate is 1000 times the iterations over the elapsed time, then inverted to give seconds
    // per tween. An update of 50 microseconds makes 20 million tweens a second, which inverts to
    // 50 ns.
    state.counters["ns_per_tween"] =
        benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    // Empties the engine while `running` still exists, because the tweens point into it and it is
    // destroyed on return.
    Fresh();
}
BENCHMARK(BM_Update1000Tweens)->Unit(benchmark::kMicrosecond);

// Whole frames of the engine with the same tweens: the hook's share of a frame.
void BM_Frame1000Tweens(benchmark::State& state) {
    Fresh();
    Tweens::Reserve(2048);
    Running running;
    running.Start(1000);
    // Ten uncounted frames take the one-time work of the first steps out of the figures.
    for (int i = 0; i < 10; ++i) Engine::Step(1.0 / 60);
    std::uint64_t allocs = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        Engine::Step(1.0 / 60);
        allocs += AllocStats::Count() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    Fresh();
}
BENCHMARK(BM_Frame1000Tweens)->Unit(benchmark::kMicrosecond);

// Starting (and ending) a tween while others run: the pool hands back slots.
void BM_StartTween(benchmark::State& state) {
    Fresh();
    Tweens::Reserve(2048);
    Running running;
    running.Start(1000);
    Transform& node = SceneObject::Create("Node")->transform();
    float value = 0.0f;
    int done = 0;
    // Starts a float tween and a scale punch and kills both at once, so the 1,000 others remain
    // the background load. The callbacks capture locals by reference, so neither tween may outlive
    // this function.
    auto startTwo = [&] {
        TweenHandle a =
            Tween::To([&value] { return value; }, [&value](float x) { value = x; }, 1.0f, 1.0f).OnComplete([&done] {
                ++done;
            });
        TweenHandle b = Tween::PunchScale(node, Vector3(0.5f, 0.5f, 0.5f), 0.25f).OnComplete([&node] {
            node.localScale(Vector3::one());
        });
        a.Kill();
        b.Kill();
    };
    startTwo();  // warm up
    std::uint64_t allocs = 0;
    std::int64_t starts = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        startTwo();
        allocs += AllocStats::Count() - before;
        // Each call of startTwo makes two tweens, so five iterations count as ten starts and the
        // average is per tween.
        starts += 2;
    }
    state.counters["allocs_per_start"] = static_cast<double>(allocs) / static_cast<double>(starts);
    Fresh();
}
BENCHMARK(BM_StartTween)->Unit(benchmark::kNanosecond);

// Builds and kills one whole sequence per iteration with no other tweens running. The inner tween
// is not counted as a start of its own, so the allocations reported are for the sequence with
// everything in it.
void BM_StartSequence(benchmark::State& state) {
    Fresh();
    Tweens::Reserve(2048);
    float slice = 0.0f;
    std::uint64_t allocs = 0;
    std::int64_t starts = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        Sequence s = Sequence::Create();
        s.AppendInterval(0.25f)
            .Append(Tween::To([&slice] { return slice; }, [&slice](float x) { slice = x; }, -20.0f, 0.5f))
            .AppendCallback([&slice] { slice = 0; })
            .OnComplete([&slice] { slice = 1; });
        // Killed inside the counted stretch, so ending the sequence is part of the cost and
        // sequences do not pile up from one iteration to the next.
        s.Kill();
        allocs += AllocStats::Count() - before;
        ++starts;
    }
    state.counters["allocs_per_start"] = static_cast<double>(allocs) / static_cast<double>(starts);
    Fresh();
}
BENCHMARK(BM_StartSequence)->Unit(benchmark::kNanosecond);

// A 2 km winding, rolling track through 41 points, 50 m apart.
BezierPath TwoKilometres() {
    std::vector<Vector3> points;
    for (int i = 0; i <= 40; ++i) {
        // z ends at 50 * 40 = 2000, while x sways by up to 25 and y by up to 4, so the path itself
        // is somewhat longer than 2 km.
        const float z = 50.0f * static_cast<float>(i);
        points.push_back(
            {25.0f * std::sin(static_cast<float>(i) * 0.7f), 4.0f * std::sin(static_cast<float>(i) * 0.3f), z});
    }
    return BezierPath::Through(points);
}

// The Bezier shape is made outside the loop, so only its conversion into a VertexPath is timed.
void BM_BuildPath2km(benchmark::State& state) {
    const BezierPath shape = TwoKilometres();
    for (auto _ : state) {
        VertexPath path(shape, 0.5f);
        benchmark::DoNotOptimize(path.length());
    }
    // The loop's paths are gone by now, so one more is built, untimed, to read the vertex count.
    state.counters["vertices"] = VertexPath(shape, 0.5f).NumPoints();
}
BENCHMARK(BM_BuildPath2km)->Unit(benchmark::kMillisecond);

// 10,000 points (position and rotation) along the 2 km path, as moving vehicles read them.
void BM_Sample10000Points2km(benchmark::State& state) {
    Fresh();
    SceneObject* owner = SceneObject::Create("Track");
    // Moving the owner gives the path a transform other than the identity to work with.
    owner->transform().position(Vector3(3, 0, -10));
    const VertexPath path(TwoKilometres(), 0.5f, PathNormals::RotationMinimising, &owner->transform());
    // Samples lie at 0, step, up to 9999 * step, so the last one stays one step short of the end.
    // A length of 2100 would give steps of 0.21.
    const float step = path.length() / 10000.0f;
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        Vector3 sum;
        for (int i = 0; i < 10000; ++i) {
            const float d = step * static_cast<float>(i);
            // Both the position and the rotation go into the sum, so neither look-up can be
            // optimised away.
            sum += path.GetPointAtDistance(d) + path.GetRotationAtDistance(d) * Vector3::forward();
        }
        benchmark::DoNotOptimize(sum);
        allocs += AllocStats::Count() - before;
    }
    // This is the total over all iterations, not an average, so even a single allocation shows.
    state.counters["allocs"] = static_cast<double>(allocs);
    state.counters["ns_per_point"] =
        benchmark::Counter(10000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    Fresh();
}
BENCHMARK(BM_Sample10000Points2km)->Unit(benchmark::kMicrosecond);

void BM_ClosestDistance2km(benchmark::State& state) {
    const VertexPath path(TwoKilometres(), 0.5f);
    float z = 0.0f;
    for (auto _ : state) {
        // Moves the query point on by 13 each time, so that successive searches differ. z climbs
        // to 2002, the first multiple of 13 above 1990, and then starts again from 0.
        z = z > 1990.0f ? 0.0f : z + 13.0f;
        benchmark::DoNotOptimize(path.GetClosestDistanceAlongPath(Vector3(2.0f, 1.0f, z)));
    }
}
BENCHMARK(BM_ClosestDistance2km)->Unit(benchmark::kMicrosecond);

}  // namespace
