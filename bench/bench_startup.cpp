// Start-up jobs and easing: a facade stepping 200 dependent jobs to completion (whole
// run and per-frame heap use once running), the bare job manager, and easing calls.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/startup/initialisation_facade.h"
#include "framework/startup/job_manager.h"
#include "framework/util/easing.h"
#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

using namespace platform;

namespace {

// Runs for `_frames` updates once started.
class BenchJob : public InitialisationObject {
public:
    int _frames = 1;
    int _done = 0;
    void startInitialising() override { _currentState = InitialisationState::INITIALISING; }
    InitialisationState updateInitialisation() override {
        return ++_done >= _frames ? InitialisationState::FINISHED : InitialisationState::INITIALISING;
    }
};

constexpr int kJobs = 200;

// 200 jobs under one facade: job i waits for jobs i-1 and i/2 (a deep chain with
// fan-in), each takes 1..3 frames. Returns the facade.
InitialisationFacade* BuildFacade() {
    Engine::Reset();
    Time::SetDeterministic(true);
    SceneObject* root = SceneObject::Create("Init");
    root->SetActive(false);  // create the children first; queue them all at once
    auto* facade = root->AddComponent<InitialisationFacade>();
    std::vector<BenchJob*> jobs;
    for (int i = 0; i < kJobs; ++i) {
        SceneObject* o = SceneObject::Create("Job " + std::to_string(i));
        o->transform().SetParent(&root->transform());
        auto* job = o->AddComponent<BenchJob>();
        job->_frames = 1 + i % 3;
        if (i > 0) job->AddInitialisationDependency(jobs[static_cast<std::size_t>(i - 1)]);
        if (i > 1) job->AddInitialisationDependency(jobs[static_cast<std::size_t>(i / 2)]);
        jobs.push_back(job);
    }
    root->SetActive(true);
    return facade;
}

void BM_FacadeRuns200DependentJobs(benchmark::State& state) {
    Log::SetEcho(true, false);
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InitialisationFacade* facade = BuildFacade();
        state.ResumeTiming();
        int n = 0;
        do {
            Engine::Step(1.0 / 60.0);
            ++n;
        } while (!facade->_pHasFinished() && n < 10000);
        frames = n;
        if (!facade->_pHasFinished()) state.SkipWithError("jobs did not finish");
    }
    state.counters["frames_to_finish"] = static_cast<double>(frames);
    state.counters["jobs"] = kJobs;
    Engine::Reset();
}
BENCHMARK(BM_FacadeRuns200DependentJobs)->Unit(benchmark::kMillisecond);

// One frame of the facade with 200 registered jobs, most of them waiting: the per-frame
// cost of the walk and its heap use (expected 0).
void BM_FacadeFrameWith200Jobs(benchmark::State& state) {
    Log::SetEcho(true, false);
    InitialisationFacade* facade = BuildFacade();
    Engine::Step(1.0 / 60.0);  // start
    JobManager* manager = facade->_pJobManager();
    std::uint64_t allocs = 0, frames = 0;
    for (auto _ : state) {
        const auto before = AllocStats::Count();
        manager->Update();
        allocs += AllocStats::Count() - before;
        ++frames;
        if (manager->_pHasAllJobsFinished()) {
            state.PauseTiming();
            facade = BuildFacade();
            Engine::Step(1.0 / 60.0);
            manager = facade->_pJobManager();
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_update"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
    Engine::Reset();
}
BENCHMARK(BM_FacadeFrameWith200Jobs);

void BM_EaseFloat(benchmark::State& state) {
    const auto type = static_cast<Easing::EaseType>(state.range(0));
    float t = 0;
    for (auto _ : state) {
        t += 0.001f;
        if (t > 1) t = 0;
        benchmark::DoNotOptimize(Easing::Ease(type, t, 1.0f, 0.0f, 10.0f));
    }
    state.SetLabel(EnumName(type));
}
BENCHMARK(BM_EaseFloat)->DenseRange(0, 21);

void BM_EaseVector3(benchmark::State& state) {
    float t = 0;
    for (auto _ : state) {
        t += 0.001f;
        if (t > 1) t = 0;
        benchmark::DoNotOptimize(
            Easing::Ease(Easing::EaseType::EaseOutElastic, t, 1.0f, Vector3(0, 0, 0), Vector3(1, 2, 3)));
    }
}
BENCHMARK(BM_EaseVector3);

void BM_WaveFloat(benchmark::State& state) {
    float t = 0;
    for (auto _ : state) {
        t += 0.01f;
        if (t > 4) t = 0;
        benchmark::DoNotOptimize(
            Easing::Wave(Easing::EaseType::EaseInOutSine, t, 4, 0.0f, 1.0f, 3, Easing::FadeType::InOut));
    }
}
BENCHMARK(BM_WaveFloat);

}  // namespace
