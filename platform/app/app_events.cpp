/*
 * Collects focus, pause and quit events and passes them to the engine, dropping those that change
 * nothing. HandleSdlEvent and Simulate only append to the queue; the frame phase empties it
 * through Deliver, which compares each event with the last delivered state. JoinFrameLoop must
 * have run for frames to do this, while DeliverNow and DeliverQuitNow work without a frame. All of
 * it shares the single AppState returned by S().
 */
#include "platform/app/app_events.h"

#include <SDL.h>

#include <vector>

#include "platform/engine/engine.h"

namespace platform {

namespace {
struct AppState {
    std::vector<AppEventKind> queue;
    // These flags describe what was last delivered, not what is still waiting in the queue.
    bool focused = true;
    bool paused = false;
    bool quitDelivered = false;
};
// Built on first call, so it can be used at any point during static initialisation.
AppState& S() {
    static AppState s;
    return s;
}

void DeliverQuit() {
    AppState& s = S();
    if (s.quitDelivered) return;
    // Set before sending, so a receiver that asks for the quit again returns at once and does not
    // recurse.
    s.quitDelivered = true;
    Engine::SendApplicationQuit();
    Engine::RequestQuit();
}

void Deliver(AppEventKind kind) {
    AppState& s = S();
    switch (kind) {
        case AppEventKind::FocusLost:
        case AppEventKind::FocusGained: {
            const bool focused = kind == AppEventKind::FocusGained;
            if (s.focused == focused) return;
            s.focused = focused;
            Engine::SendApplicationFocus(focused);
            return;
        }
        case AppEventKind::EnterBackground:
        case AppEventKind::EnterForeground: {
            const bool paused = kind == AppEventKind::EnterBackground;
            // Three EnterBackground events in a row, as from a minimise plus "will" and "did",
            // send one pause: the first sets paused and the other two return here.
            if (s.paused == paused) return;
            s.paused = paused;
            Engine::SendApplicationPause(paused);
            return;
        }
        case AppEventKind::Quit: DeliverQuit(); return;
    }
}

// Delivered at the AppEvents phase; events raised by a receiver wait for the next frame.
void OnAppEventsPhase() {
    AppState& s = S();
    if (s.queue.empty()) return;
    std::vector<AppEventKind> now;
    // Receivers may call Simulate during delivery. Taking the queue out first keeps that push_back
    // from invalidating the loop and leaves the new event for later.
    now.swap(s.queue);
    for (AppEventKind k : now) Deliver(k);
    // The old buffer is handed back only if nothing new arrived; otherwise the swap would throw
    // away the waiting events.
    if (s.queue.empty()) {
        now.clear();
        s.queue.swap(now);  // keep the capacity
    }
}

// Also drops undelivered events and clears quitDelivered, so a quit can be delivered again after
// an engine reset.
void ResetState() { S() = AppState{}; }

[[maybe_unused]] const bool g_appEventsHooked = [] {
    Engine::resetting().Add(&ResetState);
    return true;
}();
}  // namespace

void AppEvents::JoinFrameLoop() { Engine::Join(FrameSlot::AppEvents, &OnAppEventsPhase); }

const char* AppEventKindName(AppEventKind kind) {
    switch (kind) {
        case AppEventKind::FocusLost: return "FocusLost";
        case AppEventKind::FocusGained: return "FocusGained";
        case AppEventKind::EnterBackground: return "EnterBackground";
        case AppEventKind::EnterForeground: return "EnterForeground";
        case AppEventKind::Quit: return "Quit";
    }
    return "?";
}

// Repeats are queued too and filtered only on delivery, so pendingCount() can exceed the number of
// notifications that follow.
void AppEvents::Simulate(AppEventKind kind) { S().queue.push_back(kind); }

void AppEvents::DeliverQuitNow() { DeliverQuit(); }

void AppEvents::DeliverNow(AppEventKind kind) {
    // Draining the queue first keeps arrival order: a queued FocusLost reaches the game before the
    // event passed in.
    OnAppEventsPhase();
    Deliver(kind);
}

void AppEvents::HandleSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: Simulate(AppEventKind::Quit); return;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: Simulate(AppEventKind::EnterBackground); return;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND: Simulate(AppEventKind::EnterForeground); return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST: Simulate(AppEventKind::FocusLost); return;
                case SDL_WINDOWEVENT_FOCUS_GAINED: Simulate(AppEventKind::FocusGained); return;
                case SDL_WINDOWEVENT_MINIMIZED: Simulate(AppEventKind::EnterBackground); return;
                case SDL_WINDOWEVENT_RESTORED: Simulate(AppEventKind::EnterForeground); return;
                case SDL_WINDOWEVENT_CLOSE: Simulate(AppEventKind::Quit); return;
                default: return;
            }
        default: return;
    }
}

bool AppEvents::focused() { return S().focused; }
bool AppEvents::paused() { return S().paused; }
bool AppEvents::quitDelivered() { return S().quitDelivered; }
int AppEvents::pendingCount() { return static_cast<int>(S().queue.size()); }

}  // namespace platform
