// Animation: evaluating a keyframed curve, and whole frames of 200 animators (looping
// clips of three transform curves, cross-fading between two states twice a second, a
// speed parameter set by hash every frame) and of 200 legacy clip players — time and
// heap allocations per frame.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include <vector>

#include "platform/animation/animation.h"
#include "platform/animation/animator.h"
#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

using namespace platform;

namespace {

using bench::Fresh;

// Builds looping wave curves, feeds them to clips and a controller, and times first a bare
// evaluation, then whole engine frames driven by those clips. Content owns the clips and the
// controller, MakeObject makes the parent and child that the clips' paths address, and both frame
// benchmarks hand their totals to Report. Each frame benchmark steps the engine untimed first,
// then reads the allocation counter before and after the measured work. The animated objects are
// given pointers into a local Content, so it has to outlive their use.
AnimationCurve Wave(int keys, float amplitude) {
    AnimationCurve c;
    for (int i = 0; i < keys; ++i) c.AddKey(static_cast<float>(i) * 0.1f, (i % 2 ? amplitude : -amplitude));
    // A second pass, so that a key already has its neighbours in place when its tangents are
    // smoothed.
    for (int i = 0; i < keys; ++i) c.SmoothTangents(i);
    // Sixteen keys end at 1.5 s and eight at 0.7 s; later times wrap round instead of holding the
    // last key.
    c.postWrapMode(WrapMode::Loop);
    return c;
}

void BM_CurveEvaluate16Keys(benchmark::State& state) {
    const AnimationCurve c = Wave(16, 1.0f);
    float t = 0;
    float sum = 0;
    for (auto _ : state) {
        sum += c.Evaluate(t);
        // The step is not a multiple of the 0.1 s key spacing, so samples fall at varying points
        // between keys. A sweep to 3 s takes about 219 evaluations and crosses the 1.5 s curve
        // twice, which exercises the wrap too.
        t += 0.0137f;
        if (t > 3) t = 0;
    }
    // Uses the sum, so that the compiler cannot drop the evaluations as dead code.
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CurveEvaluate16Keys);

// Clips and a controller owned by the benchmark (not by the asset cache).
struct Content {
    AnimationClip a, b;
    AnimatorController controller;
    // The states store the addresses of this object's own clips, so a copied Content would have a
    // controller that still points at the original's a and b.
    Content() {
        for (AnimationClip* clip : {&a, &b}) {
            clip->wrapMode(WrapMode::Loop);
            clip->SetCurve("", "Transform", "localPosition.y", Wave(8, clip == &a ? 1.0f : 2.0f));
            clip->SetCurve("", "Transform", "localEulerAngles.y", Wave(8, 45.0f));
            clip->SetCurve("Child", "Transform", "localScale.x", Wave(8, 0.5f));
        }
        controller.parameters().push_back({"On", AnimatorParameterType::Bool, nullptr});
        controller.parameters().push_back({"Speed_f", AnimatorParameterType::Float, 1.0});
        AnimatorStateData sa;
        sa.name = "A";
        sa.clip = &a;
        // Only A is tied to the speed parameter; B keeps the default speed settings.
        sa.speedParameter = "Speed_f";
        AnimatorStateData sb;
        sb.name = "B";
        sb.clip = &b;
        controller.states() = {sa, sb};
        AnimatorTransitionData ab;
        ab.from = "A";
        ab.to = "B";
        ab.duration = 0.1f;
        ab.conditions.push_back({"On", AnimatorConditionMode::If, 0});
        // The way back starts as a copy, so it shares the fade duration and the condition on the
        // same parameter; only the ends and the test are reversed.
        AnimatorTransitionData ba = ab;
        ba.from = "B";
        ba.to = "A";
        ba.conditions[0].mode = AnimatorConditionMode::IfNot;
        controller.transitions() = {ab, ba};
    }
};

SceneObject* MakeObject(int i) {
    SceneObject* o = SceneObject::Create("Animated" + std::to_string(i));
    SceneObject* child = SceneObject::Create("Child");
    child->transform().SetParent(&o->transform(), false);
    return o;
}

void Report(benchmark::State& state, std::uint64_t allocs, std::int64_t frames) {
    if (!AllocStats::Hooked()) state.SkipWithError("allocation hook not linked");
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}

void BM_Frame200Animators(benchmark::State& state) {
    Fresh();
    Content content;
    std::vector<Animator*> animators;
    for (int i = 0; i < 200; ++i) {
        auto* a = MakeObject(i)->AddComponent<Animator>();
        a->runtimeAnimatorController(&content.controller);
        animators.push_back(a);
    }
    for (int i = 0; i < 40; ++i) Engine::Step(1.0 / 60);  // every state and fade met once
    std::uint64_t allocs = 0;
    std::int64_t frames = 0;
    bool on = false;
    const int speedHash = Animator::StringToHash("Speed_f");
    for (auto _ : state) {
        // Frame 0 passes the test, so the first measured frame already starts a change of state.
        // The switch comes before the counter is read: its time is measured, its allocations are
        // not.
        if (frames % 30 == 0) {
            on = !on;
            for (Animator* a : animators) a->SetBool("On", on);
        }
        const std::uint64_t before = AllocStats::Count();
        // A speed set by hash every frame, as a vehicle's animator gets it.
        for (Animator* a : animators) a->SetFloat(speedHash, 1.0f + 0.001f * static_cast<float>(frames % 100));
        Engine::Step(1.0 / 60);
        allocs += AllocStats::Count() - before;
        ++frames;
    }
    Report(state, allocs, frames);
    // Runs while content is still in scope, since the animators were given a pointer to its
    // controller.
    Fresh();
}
BENCHMARK(BM_Frame200Animators)->Unit(benchmark::kMicrosecond);

void BM_Frame200LegacyPlayers(benchmark::State& state) {
    Fresh();
    Content content;
    for (int i = 0; i < 200; ++i) {
        auto* p = MakeObject(i)->AddComponent<Animation>();
        p->clip(&content.a);
        p->Play();
    }
    for (int i = 0; i < 10; ++i) Engine::Step(1.0 / 60);
    std::uint64_t allocs = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = AllocStats::Count();
        Engine::Step(1.0 / 60);
        allocs += AllocStats::Count() - before;
        ++frames;
    }
    Report(state, allocs, frames);
    Fresh();
}
BENCHMARK(BM_Frame200LegacyPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
