#pragma once
// The frame loop.
//
// One frame: scene loads requested during the last frame take effect → Input →
// AppEvents → first-frame steps → fixed steps (physics-step callbacks, then
// PhysicsStep), as many as the accumulated time needs → per-frame steps → routines →
// AfterUpdate → late-frame steps → AfterLate → deferred destroys → Render →
// end-of-frame waits → EndOfFrame.
//
// The engine core knows none of the subsystems that take a turn in those phases
// (input, physics, tweens, audio, HTTP, rendering, ...). Each has one named slot in the
// table below, and a phase runs its slots in the table's order, whenever each joined:
// the table is the whole order of the frame. A new subsystem adds its slot where it
// must run and joins it with Engine::Join.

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

//      phase        slot               who runs there
#define EVOLVE_FRAME_ORDER(X)                                                                                     \
    X(Input, WindowEvents)          /* window: the event poll                                                 */  \
    X(Input, InputLatch)            /* input: this frame's pointer, touches and keys, after the poll          */  \
    X(Input, SaveDataBinding)       /* save data: saving joins the app-close event once data has been used     */ \
    X(AppEvents, AppEvents)         /* app: pause, focus and quit reach the components                         */ \
    X(PhysicsStep, PhysicsWorld)    /* physics: the world steps, then trigger and collision callbacks          */ \
    X(AfterUpdate, Tweens)          /* tween: every running tween advances                                     */ \
    X(AfterLate, Audio)             /* audio: group volumes and the poses placed in late steps reach voices    */ \
    X(AfterLate, Http)              /* services: web requests are polled                                       */ \
    X(AfterLate, UiCanvases)        /* ui: canvases lay out for this frame's drawing                           */ \
    X(Render, Gui)                  /* gui: attaches to the window (or runs a frame without one)               */ \
    X(Render, WindowRender)         /* window: 3D, UI and overlay passes, then the swap                        */ \
    X(EndOfFrame, PreferenceCommit) /* services: the frame's preference changes reach the file in one go       */

enum class FrameSlot {
#define EVOLVE_FRAME_SLOT_ENUM(phase, slot) slot,
    EVOLVE_FRAME_ORDER(EVOLVE_FRAME_SLOT_ENUM)
#undef EVOLVE_FRAME_SLOT_ENUM
        Count
};

inline constexpr FramePhase kFrameSlotPhase[] = {
#define EVOLVE_FRAME_SLOT_PHASE(phase, slot) FramePhase::phase,
    EVOLVE_FRAME_ORDER(EVOLVE_FRAME_SLOT_PHASE)
#undef EVOLVE_FRAME_SLOT_PHASE
};

namespace detail {
constexpr bool FrameSlotsInPhaseOrder() {
    for (int i = 1; i < static_cast<int>(FrameSlot::Count); ++i)
        if (kFrameSlotPhase[i] < kFrameSlotPhase[i - 1]) return false;
    return true;
}
}  // namespace detail
static_assert(detail::FrameSlotsInPhaseOrder(), "the frame's slots are listed phase by phase, in frame order");

const char* FrameSlotName(FrameSlot slot);

class Engine {
public:
    // Runs one frame of `frameSeconds` real (unscaled) time.
    static void Step(double frameSeconds);
    // Runs `frames` frames of `frameSeconds` each (tests and deterministic runs).
    static void StepFrames(int frames, double frameSeconds);

    // Puts a subsystem's per-frame work in its slot (again: replaces it). Where it runs is
    // the slot's place in the table, not the time of joining.
    using SlotFunction = void (*)();
    static void Join(FrameSlot slot, SlotFunction run);
    static void Leave(FrameSlot slot);
    // What runs in a slot now (null when nothing joined it).
    static SlotFunction Joined(FrameSlot slot);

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
