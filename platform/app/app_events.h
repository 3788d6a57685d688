#pragma once
// Application lifecycle events: focus, pause (backgrounding) and quit.
//
// Window and mobile lifecycle events from SDL, and simulated ones, are queued when they
// arrive and delivered to every live component in the AppEvents phase of the next frame
// (never inside the SDL pump):
//   focus lost / gained               -> OnApplicationFocus(false / true)
//   minimised, entering background    -> OnApplicationPause(true)   (once per background)
//   restored, entering foreground     -> OnApplicationPause(false)  (only after a pause)
//   quit, window close, terminating   -> OnApplicationQuit()        (once), then a quit request
// Repeats are dropped: a phone that reports both "will" and "did enter background" and a
// minimise pauses once; focus is only reported when it changes.

#include <cstdint>

union SDL_Event;

namespace platform {

enum class AppEventKind : std::uint8_t { FocusLost, FocusGained, EnterBackground, EnterForeground, Quit };

const char* AppEventKindName(AppEventKind kind);

class AppEvents {
public:
    // Takes its slot in the frame (engine/engine.h); the layer's registration calls it.
    static void JoinFrameLoop();
    // Queues an event as if the system had sent it (tests; the runner's quit at the end
    // of a headless session).
    static void Simulate(AppEventKind kind);
    // Delivers the quit now if it was not delivered yet (outside the frame loop, at exit).
    static void DeliverQuitNow();
    // Delivers an event at once, outside the frame loop, after those still queued: for
    // hosts whose frames stop with the event (a browser page that is hidden or closed runs
    // no more frames, so its close must reach the game before it returns).
    static void DeliverNow(AppEventKind kind);

    // Translates one SDL event (window focus/minimise/restore/close, quit, app lifecycle);
    // others are ignored. The input layer's window link calls this.
    static void HandleSdlEvent(const SDL_Event& event);

    static bool focused();  // as last delivered (true at start)
    static bool paused();   // in the background, as last delivered
    static bool quitDelivered();
    static int pendingCount();
};

}  // namespace platform
