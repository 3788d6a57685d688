#pragma once
// The engine's one registration point: names every engine class to the type registry
// (components, data assets, state behaviours) and puts the engine's subsystems in their
// frame slots. Programs call it (or the layer above's, which calls it) once before they
// load anything; calling it again does nothing.

namespace platform {

void RegisterEngine();

}  // namespace platform
