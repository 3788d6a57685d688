// Every benchmark program's main: the game's classes and subsystems are registered once,
// as the runner does it, before any benchmark runs.
#include <benchmark/benchmark.h>

#include "game/registration.h"

int main(int argc, char** argv) {
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterGame();
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
