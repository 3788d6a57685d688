#pragma once
// Shared set-up of the benchmark programs.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/core/alloc_stats.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/time/time.h"

namespace bench {

// An empty engine on deterministic time, logging only problems.
inline void Fresh() {
    platform::Engine::Reset();
    platform::Time::SetDeterministic(true);
    platform::Log::SetEcho(true, false);
}

// Steps one 1/60 s frame per iteration and reports the heap allocations per frame.
inline void FramesCountingAllocations(benchmark::State& state) {
    std::uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = platform::AllocStats::Count();
        platform::Engine::Step(1.0 / 60.0);
        allocations += platform::AllocStats::Count() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
    state.counters["hooked"] = platform::AllocStats::Hooked() ? 1 : 0;
}

}  // namespace bench
