#pragma once
// The game's one registration point: registers the engine's and the framework's classes,
// then the game's. The runner, the game's tests and the benchmarks call it once before
// they load anything.

void RegisterGame();
