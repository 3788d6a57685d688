#pragma once
// The framework's one registration point: registers the engine's classes, then the
// framework's, and puts the framework's subsystems in their frame slots. Programs that
// link the framework call it (or the game's) once before they load anything.

namespace QuarroEngine {

void RegisterFramework();

}  // namespace QuarroEngine
