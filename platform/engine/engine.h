#pragma once
// The frame loop.
//
// One frame: scene loads requested during the last frame take effect → input poll →
// application events (pause, focus, quit) → first-frame steps → fixed steps (physics-step
// callbacks, then the physics world step with its trigger and collision callbacks), as
// many as the accumulated time needs → per-frame steps → routines → tweens → late-frame
// steps → deferred destroys → render (3D, UI, GUI passes) → end-of-frame waits.
//
// Subsystems (input, physics, tweens, audio, HTTP, rendering) join the loop through the
// hooks below; the engine core knows none of them.

#include <cstdint>
#include <functional>

#include "platform/core/event.h"

namespace platform {

enum class FramePhase {
    Input,        // poll devices and window events
    AppEvents,    // deliver pause / focus / quit
    PhysicsStep,  // once per fixed step, after the physics-step callbacks
    AfterUpdate,  // after routines: tweens and other per-frame systems
    AfterLate,    // after the late-frame steps: audio, requests
    Render,       // draw the frame
    EndOfFrame,   // after end-of-frame waits
    Count
};

class Engine {
public:
    // Runs one frame of `frameSeconds` real (unscaled) time.
    static void Step(double frameSeconds);
    // Runs `frames` frames of `frameSeconds` each (tests and deterministic runs).
    static void StepFrames(int frames, double frameSeconds);

    static Event<>& Hook(FramePhase phase);

    // Application events, delivered to every live component in the AppEvents phase.
    static void SendApplicationPause(bool paused);
    static void SendApplicationFocus(bool focused);
    static void SendApplicationQuit();

    // The GUI pass (called by the GUI layer during rendering; may run more than once).
    static void RunGuiPass();

    // Destroys every scene and object and resets time (between tests, at exit).
    static void Reset();
    // Raised by Reset after every object is gone: subsystems drop their state here.
    static Event<>& resetting();

    // Whether a quit was requested (window closed).
    static bool quitRequested();
    static void RequestQuit();
};

// Class-wide state that lives for the process and starts over when the engine is reset
// (one instance per State type).
template <class State>
State& ResettingState() {
    static State state;
    [[maybe_unused]] static const bool hooked = [] {
        Engine::resetting().Add([] { state = State{}; });
        return true;
    }();
    return state;
}

}  // namespace platform
