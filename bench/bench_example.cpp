// Example benchmark: the cost of logging one information line with echo off.
#include <benchmark/benchmark.h>

#include "platform/core/log.h"

static void BM_LogInfoNoListeners(benchmark::State& state) {
    platform::Log::SetEcho(false, false);
    for (auto _ : state) platform::Log::Info("benchmark line");
}
BENCHMARK(BM_LogInfoNoListeners);
