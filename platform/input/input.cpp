/*
 * Collects input events in a queue and turns them into a state that stays fixed for the frame. SDL
 * events are translated to pixel positions and small ids and queued; once per frame the latch
 * clears the one-frame flags, applies the queue and updates touches and axes, and the public
 * queries read the result. A button, key or finger makes at most one transition per frame, so a
 * press and release that arrive together show up in two successive frames. An event that has to
 * wait stays queued along with the later ones of its channel. All of it shares one state object,
 * which an engine reset clears.
 */
#include "platform/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/app/app_events.h"
#include "platform/app/screen.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/input/input_event.h"
#include "platform/render/gl.h"
#include "platform/services/android_bridge.h"
#include "platform/time/time.h"
#include "platform/window/window.h"

namespace platform {

namespace {

using detail::InputEvent;
using Kind = InputEvent::Kind;

// Sizes the key bitsets; a key code is used directly as the bit index.
constexpr int kKeyCount = static_cast<int>(KeyCode::Count);
constexpr int kMouseButtons = 3;
// Limits both the touches reported at once and the slots SDL fingers are mapped to.
constexpr std::size_t kMaxTouches = 32;

struct TouchState {
    Touch touch;
    Vector2 previous;  // position at the start of this frame
};

struct AxisState {
    float smoothed = 0;  // keyboard part, smoothed
    float raw = 0;       // keyboard part, -1/0/1
};

struct InputState {
    std::vector<InputEvent> queue;

    bool mouseRaw[kMouseButtons] = {};  // mouse buttons as the device has them
    int primaryFinger = -1;             // the finger driving button 0, or -1
    // Button 0 is held while mouseRaw[0] is set or there is a primary finger; for the other
    // buttons this equals mouseRaw.
    bool held[kMouseButtons] = {};
    bool down[kMouseButtons] = {};
    bool up[kMouseButtons] = {};
    bool buttonChanged[kMouseButtons] = {};  // a transition was applied this frame
    Vector2 pointer;
    Vector2 scroll;

    std::vector<TouchState> touches;
    // Fingers that landed or lifted this frame; only the first fingersChangedCount entries count.
    std::array<int, kMaxTouches> fingersChanged{};
    std::size_t fingersChangedCount = 0;
    // The last short tap, for tap counts.
    double lastTapEnd = -1e9;
    Vector2 lastTapPosition;
    int lastTapCount = 0;
    // Has to be compacted, resized and cleared together with touches, or the start times end up
    // with the wrong fingers.
    std::vector<double> touchStart;  // parallel to touches: when each finger landed

    std::bitset<kKeyCount> keyHeld, keyDown, keyUp, keyChanged;
    std::string text;

    Vector2 stick;
    AxisState horizontal, vertical;

    // The window whose events we follow (identified with its context generation, since
    // a new window may reuse the address of a closed one).
    Window* window = nullptr;
    std::uint32_t windowGeneration = 0;
    ListenerToken sdlToken;
    // The one open pad, opened by OpenController and closed when its removal event arrives.
    SDL_GameController* controller = nullptr;
    SDL_JoystickID controllerId = -1;
    // SDL finger ids mapped to small, reused finger ids.
    std::array<SDL_FingerID, kMaxTouches> sdlFingers{};
    std::array<bool, kMaxTouches> sdlFingerUsed{};

    std::vector<std::string> unknownAxesReported;

    InputState() {
        // Room up front spares allocations during play. The touch vectors cannot outgrow theirs,
        // as Apply drops landings beyond kMaxTouches; the queue may still grow.
        queue.reserve(256);
        touches.reserve(kMaxTouches);
        touchStart.reserve(kMaxTouches);
        text.reserve(64);
    }
};

// Created on first use, so it does not depend on the order in which files initialise their
// statics.
InputState& S() {
    static InputState s;
    return s;
}

bool FingerChanged(const InputState& s, int finger) {
    for (std::size_t i = 0; i < s.fingersChangedCount; ++i)
        if (s.fingersChanged[i] == finger) return true;
    return false;
}

void MarkFingerChanged(InputState& s, int finger) {
    // Each mark belongs to a different entry of touches, which holds no more than kMaxTouches, so
    // the array has room for them all.
    if (s.fingersChangedCount < s.fingersChanged.size()) s.fingersChanged[s.fingersChangedCount++] = finger;
}

int FindTouch(const InputState& s, int finger) {
    for (std::size_t i = 0; i < s.touches.size(); ++i)
        if (s.touches[i].touch.fingerId == finger) return static_cast<int>(i);
    return -1;
}

// A lifted finger stays in the list for its last frame but no longer counts here.
int LiveTouches(const InputState& s) {
    int n = 0;
    for (const auto& t : s.touches)
        if (t.touch.phase != TouchPhase::Ended && t.touch.phase != TouchPhase::Canceled) ++n;
    return n;
}

// Applies a change of button 0's sources; false when it would be a second transition
// of the button this frame (the event then waits for the next frame).
bool ChangePrimary(InputState& s, bool mouseLeft, int primaryFinger) {
    const bool before = s.held[0];
    const bool after = mouseLeft || primaryFinger >= 0;
    // Refused before anything is written, so the event can be tried again next frame from the same
    // state.
    if (before != after && s.buttonChanged[0]) return false;
    s.mouseRaw[0] = mouseLeft;
    s.primaryFinger = primaryFinger;
    // When the mouse button is already held and a finger lands, or one of the two lets go, the
    // button stays held and reports neither down nor up.
    if (before != after) {
        s.held[0] = after;
        (after ? s.down[0] : s.up[0]) = true;
        s.buttonChanged[0] = true;
    }
    return true;
}

// How far apart two taps may be and still count together: at 320 dpi 80 pixels, at 40 dpi the
// minimum of 16 instead of 10.
float TapRadius() { return std::max(16.0f, Screen::dpi() * 0.25f); }

// Applies one event; false when it must wait for the next frame.
bool Apply(InputState& s, const InputEvent& e) {
    // True means the event is finished with, including when it is ignored; false makes Latch keep
    // it. A case that returns false must not have changed the state, because the event is applied
    // again later.
    switch (e.kind) {
        case Kind::MouseMove:
            // A press is seen where it happened: movement after it waits for the next frame.
            if (s.buttonChanged[0] || s.buttonChanged[1] || s.buttonChanged[2]) return false;
            s.pointer = e.position;
            return true;
        case Kind::Wheel: s.scroll += e.position; return true;
        case Kind::MouseDown:
        case Kind::MouseUp: {
            // Reported as done, since an event that can never apply would otherwise stay in the
            // queue for good.
            if (e.id < 0 || e.id >= kMouseButtons) return true;
            const bool press = e.kind == Kind::MouseDown;
            if (e.id == 0) {
                // Compared with the mouse's own state and not with held[0], which a finger may be
                // keeping true.
                if (s.mouseRaw[0] == press) {
                    s.pointer = e.position;
                    return true;
                }
                if (!ChangePrimary(s, press, s.primaryFinger)) return false;
                s.pointer = e.position;
                return true;
            }
            if (s.held[e.id] == press) return true;
            if (s.buttonChanged[e.id]) return false;
            s.mouseRaw[e.id] = press;
            s.held[e.id] = press;
            (press ? s.down[e.id] : s.up[e.id]) = true;
            s.buttonChanged[e.id] = true;
            return true;
        }
        case Kind::TouchDown: {
            if (FindTouch(s, e.id) >= 0) {
                // The same finger again: a second landing must wait until the first
                // one's Ended frame is over; a repeat of a live finger is ignored.
                const auto& t = s.touches[static_cast<std::size_t>(FindTouch(s, e.id))].touch;
                return !(t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled);
            }
            if (FingerChanged(s, e.id)) return false;
            // With the list full the landing is dropped. The finger's later moves and lift find no
            // touch and are dropped as well.
            if (s.touches.size() >= kMaxTouches) return true;
            // A finger drives button 0 only when it lands with no other live finger. When the
            // primary lifts while a second finger is down, the second does not take over, and nor
            // does a new one until all have lifted.
            const bool becomesPrimary = s.primaryFinger < 0 && LiveTouches(s) == 0;
            // If one finger lifted and another lands in the same frame, button 0 has already gone
            // up, so the landing waits. This comes before the touch is added, so that nothing is
            // half done.
            if (becomesPrimary && !ChangePrimary(s, s.mouseRaw[0], e.id)) return false;
            TouchState ts;
            ts.touch.fingerId = e.id;
            ts.touch.position = e.position;
            ts.touch.phase = TouchPhase::Began;
            ts.previous = e.position;
            // The time at which the event is applied; one held back for a frame gets the later
            // time.
            const double now = Time::unscaledTime();
            // The gap runs from the lift of the last short tap to this landing. Three quick taps
            // on one spot give tap counts 1, 2 and 3.
            const bool again = now - s.lastTapEnd <= Input::kMultiTapSeconds &&
                               Vector2::Distance(e.position, s.lastTapPosition) <= TapRadius();
            ts.touch.tapCount = again ? s.lastTapCount + 1 : 1;
            s.touches.push_back(ts);
            s.touchStart.push_back(now);
            MarkFingerChanged(s, e.id);
            if (becomesPrimary) s.pointer = e.position;
            return true;
        }
        case Kind::TouchMove: {
            const int i = FindTouch(s, e.id);
            if (i < 0) return true;
            if (FingerChanged(s, e.id)) return false;  // Began is reported where the finger landed
            auto& t = s.touches[static_cast<std::size_t>(i)].touch;
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) return true;
            t.position = e.position;
            if (s.primaryFinger == e.id) s.pointer = e.position;
            return true;
        }
        case Kind::TouchUp:
        case Kind::TouchCancel: {
            const int i = FindTouch(s, e.id);
            if (i < 0) return true;
            auto& ts = s.touches[static_cast<std::size_t>(i)];
            if (ts.touch.phase == TouchPhase::Ended || ts.touch.phase == TouchPhase::Canceled) return true;
            // A finger that landed this frame shows Began now and Ended in the next, however short
            // the tap.
            if (FingerChanged(s, e.id)) return false;
            const bool wasPrimary = s.primaryFinger == e.id;
            // With -1 there is no primary finger any more; button 0 still stays held if the left
            // mouse button is down.
            if (wasPrimary && !ChangePrimary(s, s.mouseRaw[0], -1)) return false;
            ts.touch.position = e.position;
            ts.touch.phase = e.kind == Kind::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
            MarkFingerChanged(s, e.id);
            if (wasPrimary) s.pointer = e.position;
            const double now = Time::unscaledTime();
            const double start = s.touchStart[static_cast<std::size_t>(i)];
            // Only a short touch that was not cancelled carries the tap count on. A long press or
            // a cancel ends the series, and the next landing counts as 1.
            if (e.kind == Kind::TouchUp && now - start <= Input::kMultiTapSeconds) {
                s.lastTapEnd = now;
                s.lastTapPosition = e.position;
                s.lastTapCount = ts.touch.tapCount;
            } else {
                s.lastTapCount = 0;
                s.lastTapEnd = -1e9;
            }
            return true;
        }
        case Kind::KeyDown:
        case Kind::KeyUp: {
            if (e.id <= 0 || e.id >= kKeyCount) return true;
            const auto k = static_cast<std::size_t>(e.id);
            const bool press = e.kind == Kind::KeyDown;
            if (s.keyHeld[k] == press) return true;  // auto-repeat, or a release of a key never pressed
            // Press and release of a key in one frame: the press shows now with the key held, the
            // release in the next frame.
            if (s.keyChanged[k]) return false;
            s.keyHeld[k] = press;
            (press ? s.keyDown : s.keyUp)[k] = true;
            s.keyChanged[k] = true;
            return true;
        }
        case Kind::Text: {
            // Bounded by the array, so text that fills it without a terminator is not read past
            // its end.
            const std::size_t n = ::strnlen(e.text, sizeof(e.text));
            s.text.append(e.text, n);
            return true;
        }
        case Kind::Stick: s.stick = e.position; return true;
    }
    return true;
}

// The part of a device an event belongs to: events of one part apply in order.
std::int64_t ChannelOf(const InputEvent& e) {
    // The kind sits above the low 32 bits and the id within them, so finger 5 and key 5 are
    // different channels. Moves, buttons and wheel share one, which makes a scroll after a
    // held-back move wait as well.
    switch (e.kind) {
        case Kind::MouseDown:
        case Kind::MouseUp:
        case Kind::MouseMove:
        case Kind::Wheel: return 1;
        case Kind::TouchDown:
        case Kind::TouchMove:
        case Kind::TouchUp:
        case Kind::TouchCancel: return (std::int64_t{2} << 32) + e.id;
        case Kind::KeyDown:
        case Kind::KeyUp: return (std::int64_t{3} << 32) + e.id;
        case Kind::Text: return 4;
        case Kind::Stick: return 5;
    }
    return 0;
}

// Rescales what lies beyond the dead zone so that the value grows from 0 without a jump. With a
// dead zone of 0.2, an input of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -0.6 gives -0.5.
float DeadZone(float v) {
    const float a = std::fabs(v);
    if (a <= Input::kStickDeadZone) return 0;
    return std::copysign(std::min(1.0f, (a - Input::kStickDeadZone) / (1.0f - Input::kStickDeadZone)), v);
}

// Moves the smoothed value towards the held direction and back to 0 when released. Opposite keys
// cancel out to a target of 0, so the value then falls back as if neither were held.
void UpdateAxis(AxisState& axis, bool positive, bool negative, float dt) {
    const float target = (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
    axis.raw = target;
    if (target != 0) {
        if (axis.smoothed != 0 && (axis.smoothed > 0) != (target > 0)) axis.smoothed = 0;  // snap on reversal
        axis.smoothed = std::clamp(axis.smoothed + target * Input::kAxisSensitivity * dt, -1.0f, 1.0f);
    } else if (axis.smoothed > 0) {
        // Stops at 0, so that a long frame cannot carry the value over to the other side.
        axis.smoothed = std::max(0.0f, axis.smoothed - Input::kAxisGravity * dt);
    } else if (axis.smoothed < 0) {
        axis.smoothed = std::min(0.0f, axis.smoothed + Input::kAxisGravity * dt);
    }
}

bool Held(const InputState& s, KeyCode k) { return s.keyHeld[static_cast<std::size_t>(k)]; }

// The frame's latch: last frame's one-frame states end, then queued events apply.
void Latch() {
    InputState& s = S();
    // These marks have to go before the queue is applied: Apply reads them to decide what must
    // wait, and leftovers would delay events that are now due.
    for (int b = 0; b < kMouseButtons; ++b) s.down[b] = s.up[b] = s.buttonChanged[b] = false;
    s.keyDown.reset();
    s.keyUp.reset();
    s.keyChanged.reset();
    s.fingersChangedCount = 0;
    s.scroll = Vector2::zero();
    s.text.clear();

    // Fingers that lifted last frame are gone now; the others start the frame unmoved.
    std::size_t live = 0;
    // Moves the remaining touches down in place and keeps their order, so a touch's index may
    // change from one frame to the next while its fingerId does not.
    for (std::size_t i = 0; i < s.touches.size(); ++i) {
        const TouchPhase p = s.touches[i].touch.phase;
        if (p == TouchPhase::Ended || p == TouchPhase::Canceled) continue;
        s.touches[live] = s.touches[i];
        s.touchStart[live] = s.touchStart[i];
        s.touches[live].previous = s.touches[live].touch.position;
        // Only a starting value: the loop after the queue turns it into Moved if the position
        // changed, and a lift sets Ended or Canceled.
        s.touches[live].touch.phase = TouchPhase::Stationary;
        ++live;
    }
    s.touches.resize(live);
    s.touchStart.resize(live);

    // An event that must wait holds back the later events of its own device part (the
    // mouse, one finger, one key), which keep their order; the others go on.
    std::array<std::int64_t, 64> blocked{};
    std::size_t blockedCount = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < s.queue.size(); ++i) {
        const InputEvent& e = s.queue[i];
        const std::int64_t channel = ChannelOf(e);
        // Once the list of blocked channels is full, everything after it waits too, since a
        // further blocked channel could not be remembered and its events might overtake each
        // other.
        bool wait = blockedCount == blocked.size() ||
                    std::find(blocked.begin(), blocked.begin() + static_cast<std::ptrdiff_t>(blockedCount), channel) !=
                        blocked.begin() + static_cast<std::ptrdiff_t>(blockedCount);
        // With A down, A up, B down in the queue, A down applies, A up waits and B down still
        // applies this frame.
        if (!wait && !Apply(s, e)) {
            wait = true;
            if (blockedCount < blocked.size()) blocked[blockedCount++] = channel;
        }
        // kept never passes i, so waiting events move to the front of the same vector without
        // overwriting any that are still to be read.
        if (wait) s.queue[kept++] = e;
    }
    s.queue.resize(kept);

    for (auto& ts : s.touches) {
        Touch& t = ts.touch;
        // A lifted finger still reports its last movement, but its phase stays Ended, as only
        // Stationary turns into Moved.
        t.deltaPosition = t.phase == TouchPhase::Began ? Vector2::zero() : t.position - ts.previous;
        if (t.phase == TouchPhase::Stationary && t.deltaPosition != Vector2::zero()) t.phase = TouchPhase::Moved;
    }

    // Runs after the queue, so a key pressed this frame already moves its axis.
    const float dt = Time::unscaledDeltaTime();
    UpdateAxis(s.horizontal, Held(s, KeyCode::RightArrow) || Held(s, KeyCode::D),
               Held(s, KeyCode::LeftArrow) || Held(s, KeyCode::A), dt);
    UpdateAxis(s.vertical, Held(s, KeyCode::UpArrow) || Held(s, KeyCode::W),
               Held(s, KeyCode::DownArrow) || Held(s, KeyCode::S), dt);
}

// Puts input back to its starting values when the engine resets. The window, its listener and the
// open controller are kept, because they outlast a reset and events must go on arriving.
void ClearState() {
    InputState& s = S();
    s.queue.clear();
    for (int b = 0; b < kMouseButtons; ++b)
        s.mouseRaw[b] = s.held[b] = s.down[b] = s.up[b] = s.buttonChanged[b] = false;
    s.primaryFinger = -1;
    s.pointer = s.scroll = s.stick = Vector2::zero();
    s.touches.clear();
    s.touchStart.clear();
    s.fingersChangedCount = 0;
    s.lastTapEnd = -1e9;
    s.lastTapCount = 0;
    s.keyHeld.reset();
    s.keyDown.reset();
    s.keyUp.reset();
    s.keyChanged.reset();
    s.text.clear();
    s.horizontal = s.vertical = AxisState{};
    s.sdlFingerUsed.fill(false);
    s.unknownAxesReported.clear();
}

void OnInputPhase() {
    InputState& s = S();
    // Looked up each frame, so a new or replaced window is followed without anyone calling
    // AttachToWindow. Without a window the latch still runs, and events queued by other means
    // apply.
    Window* w = Window::Current();
    if (!w) {
        s.window = nullptr;
    } else if (w != s.window || s.windowGeneration != gpu::Generation()) {
        Input::AttachToWindow(*w);
    }
    Latch();
}

// Static initialisation runs this for its side effect of registering ClearState; the value itself
// is not used.
[[maybe_unused]] const bool g_inputHooked = [] {
    Engine::resetting().Add(&ClearState);
    return true;
}();

KeyCode FromSdlKey(SDL_Keycode key) {
    // Needs A to Z to be consecutive in KeyCode, as they are in SDL: SDLK_c is two past SDLK_a and
    // gives A + 2.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_F12: return KeyCode::F12;
        // HandleSdlEvent drops keys that map to None.
        default: return KeyCode::None;
    }
}

// Window points (top left) to drawable pixels (bottom left).
Vector2 WindowToPixels(int x, int y) {
    InputState& s = S();
    // Without a window there is no scale to apply, so points are taken as pixels and only y is
    // flipped.
    if (!s.window) return Vector2(static_cast<float>(x), static_cast<float>(Screen::height() - y));
    int ww = 0, wh = 0;
    SDL_GetWindowSize(s.window->sdlWindow(), &ww, &wh);
    const float pw = static_cast<float>(s.window->pixelWidth());
    const float ph = static_cast<float>(s.window->pixelHeight());
    // Points and pixels differ on high-density displays. With a window of 800 x 600 points and
    // 1600 x 1200 pixels, (100, 50) becomes (200, 1100). An empty window gets a scale of 1 instead
    // of a division by zero.
    const float sx = ww > 0 ? pw / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? ph / static_cast<float>(wh) : 1.0f;
    return Vector2(static_cast<float>(x) * sx, ph - static_cast<float>(y) * sy);
}

// Normalised touch coordinates (0..1 from the top left) to pixels from the bottom left.
Vector2 TouchToPixels(float x, float y) {
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    // On a 1000 x 500 screen (0.25, 0.25) becomes (250, 375); values outside 0..1 land on the
    // edge.
    return Vector2(std::clamp(x, 0.0f, 1.0f) * w, (1.0f - std::clamp(y, 0.0f, 1.0f)) * h);
}

// Returns the slot of an SDL finger, taking the lowest free one when create is set. The result is
// -1 for an unknown finger without create, or when all slots are in use.
int MapSdlFinger(SDL_FingerID id, bool create) {
    InputState& s = S();
    for (std::size_t i = 0; i < kMaxTouches; ++i)
        if (s.sdlFingerUsed[i] && s.sdlFingers[i] == id) return static_cast<int>(i);
    if (!create) return -1;
    for (std::size_t i = 0; i < kMaxTouches; ++i) {
        if (!s.sdlFingerUsed[i]) {
            s.sdlFingerUsed[i] = true;
            s.sdlFingers[i] = id;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void OpenController(int deviceIndex) {
    InputState& s = S();
    // One pad at a time: while one is open, others are passed over.
    if (s.controller || !SDL_IsGameController(deviceIndex)) return;
    s.controller = SDL_GameControllerOpen(deviceIndex);
    if (!s.controller) return;
    // SDL opens a pad by device index but names it by instance id in axis and removal events, so
    // the id is kept for comparing.
    s.controllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s.controller));
    Log::Info(std::string("Game controller: ") +
              (SDL_GameControllerName(s.controller) ? SDL_GameControllerName(s.controller) : "unnamed"));
}

}  // namespace

namespace detail {
// Nothing changes for the queries until the next latch applies the event.
void QueueInputEvent(const InputEvent& event) { S().queue.push_back(event); }
}  // namespace detail

const char* TouchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "Began";
        case TouchPhase::Moved: return "Moved";
        case TouchPhase::Stationary: return "Stationary";
        case TouchPhase::Ended: return "Ended";
        case TouchPhase::Canceled: return "Canceled";
    }
    return "?";
}

const char* KeyCodeName(KeyCode key) {
    static constexpr const char* kNames[] = {
        "None",      "Escape",    "Space",      "Return", "Backspace", "Delete", "Tab", "Home", "End", "UpArrow",
        "DownArrow", "LeftArrow", "RightArrow", "A",      "B",         "C",      "D",   "E",    "F",   "G",
        "H",         "I",         "J",          "K",      "L",         "M",      "N",   "O",    "P",   "Q",
        "R",         "S",         "T",          "U",      "V",         "W",      "X",   "Y",    "Z",   "F12"};
    // Checks the number of names but not their order, which has to follow KeyCode by hand.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<std::size_t>(KeyCode::Count));
    const auto i = static_cast<std::size_t>(key);
    return i < static_cast<std::size_t>(KeyCode::Count) ? kNames[i] : "None";
}

bool Input::GetMouseButtonDown(int button) { return button >= 0 && button < kMouseButtons && S().down[button]; }
bool Input::GetMouseButton(int button) { return button >= 0 && button < kMouseButtons && S().held[button]; }
bool Input::GetMouseButtonUp(int button) { return button >= 0 && button < kMouseButtons && S().up[button]; }
Vector3 Input::mousePosition() { return Vector3(S().pointer); }
Vector2 Input::mouseScrollDelta() { return S().scroll; }

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

// Valid from 0 to touchCount() - 1; anything else logs an error and gives a default Touch. The
// result is a copy, so follow a finger across frames by its fingerId.
Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) {
        Log::Error("Input.GetTouch: index " + std::to_string(index) + " is out of range (" + std::to_string(t.size()) +
                   " touches)");
        return Touch{};
    }
    return t[static_cast<std::size_t>(index)].touch;
}

namespace {
// Writes i even when it returns false. Callers test the result first, because the bitsets'
// operator[] does not check its index.
bool KeyIndex(KeyCode key, std::size_t& i) {
    i = static_cast<std::size_t>(key);
    return key != KeyCode::None && i < static_cast<std::size_t>(kKeyCount);
}
}  // namespace

bool Input::GetKeyDown(KeyCode key) {
    std::size_t i;
    return KeyIndex(key, i) && S().keyDown[i];
}
bool Input::GetKey(KeyCode key) {
    std::size_t i;
    return KeyIndex(key, i) && S().keyHeld[i];
}
bool Input::GetKeyUp(KeyCode key) {
    std::size_t i;
    return KeyIndex(key, i) && S().keyUp[i];
}
// Counts the three mouse buttons as keys, and so a primary finger too, through button 0.
bool Input::anyKey() {
    const auto& s = S();
    return s.keyHeld.any() || s.held[0] || s.held[1] || s.held[2];
}
bool Input::anyKeyDown() {
    const auto& s = S();
    return s.keyDown.any() || s.down[0] || s.down[1] || s.down[2];
}
const std::string& Input::inputString() { return S().text; }

namespace {
// Gives the keyboard part as the result and the stick part through the reference. For an unknown
// name it returns null and leaves stick alone.
const AxisState* FindAxis(std::string_view name, float& stick) {
    auto& s = S();
    if (name == "Horizontal") {
        stick = DeadZone(s.stick.x);
        return &s.horizontal;
    }
    if (name == "Vertical") {
        stick = DeadZone(s.stick.y);
        return &s.vertical;
    }
    // Axes tend to be read every frame, so each unknown name is logged once, and again only after
    // a reset.
    for (const auto& n : s.unknownAxesReported)
        if (n == name) return nullptr;
    s.unknownAxesReported.emplace_back(name);
    Log::Error("Input axis '" + std::string(name) + "' is not set up (known: Horizontal, Vertical)");
    return nullptr;
}
// The stronger of keyboard and stick wins, sign included: -1 and 0.5 give -1. On a tie the first
// is taken.
float Larger(float a, float b) { return std::fabs(a) >= std::fabs(b) ? a : b; }
}  // namespace

float Input::GetAxis(std::string_view axisName) {
    float stick = 0;
    const AxisState* a = FindAxis(axisName, stick);
    return a ? Larger(a->smoothed, stick) : 0.0f;
}

// Skips the smoothing of the keyboard part only; the stick still passes its dead zone and can give
// values between -1 and 1.
float Input::GetAxisRaw(std::string_view axisName) {
    float stick = 0;
    const AxisState* a = FindAxis(axisName, stick);
    return a ? Larger(a->raw, stick) : 0.0f;
}

// The latch runs after the window's event poll (its slot comes later in the frame).
void Input::JoinFrameLoop() { Engine::Join(FrameSlot::InputLatch, &OnInputPhase); }

// Between latches this includes events held back for the next frame.
int Input::pendingEventCount() { return static_cast<int>(S().queue.size()); }

void Input::AttachToWindow(Window& window) {
    InputState& s = S();
    if (s.window == &window && s.windowGeneration == gpu::Generation()) return;
    // A previous window is closed (its events went with it) or is this one re-attached.
    if (s.window == &window && s.sdlToken) window.sdlEvents().Remove(s.sdlToken);
    s.window = &window;
    s.windowGeneration = gpu::Generation();
    // The window calls this for each SDL event, and input sees it before the application events
    // do.
    s.sdlToken = window.sdlEvents().Add([](const SDL_Event& e) {
        Input::HandleSdlEvent(e);
        AppEvents::HandleSdlEvent(e);
    });
    // The controller subsystem is started once, however many windows follow; a failed start is not
    // repeated, so the warning appears once.
    static bool controllersReady = false;
    if (!controllersReady) {
        controllersReady = true;
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            Log::Warning(std::string("No game controller support: ") + SDL_GetError());
    }
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        // Picks up a pad that was plugged in before this window was followed; it does nothing if
        // one is already open.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
        // The desktop has no vibrator: the Android bridge's stand-in rumbles the pad in use
        // (whichever is connected when a vibration comes; none, nothing happens).
        AndroidBridge::SetRumbleSink([](float strength, int durationMs) {
            // Read when the vibration comes and not captured, because the pad may have been
            // removed or replaced since.
            SDL_GameController* pad = S().controller;
            if (pad == nullptr) return;
            // Strength 0..1 becomes SDL's 16-bit range: 0.5 gives 32767, and values above 1 give
            // 65535.
            const auto motor = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF);
            SDL_GameControllerRumble(pad, motor, motor, static_cast<Uint32>(std::max(durationMs, 0)));
        });
    }
}

// Translates one SDL event into an InputEvent. Cases that break reach the queue at the end; those
// that return drop the event or have dealt with it already.
void Input::HandleSdlEvent(const SDL_Event& e) {
    InputEvent ev;
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // fingers report themselves
            ev.kind = Kind::MouseMove;
            ev.position = WindowToPixels(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? Kind::MouseDown : Kind::MouseUp;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT: ev.id = 0; break;
                case SDL_BUTTON_RIGHT: ev.id = 1; break;
                case SDL_BUTTON_MIDDLE: ev.id = 2; break;
                default: return;
            }
            ev.position = WindowToPixels(e.button.x, e.button.y);
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
            // SDL reports a reversed wheel direction with a flag, so the sign is turned back and
            // scrolling reads the same on each setup.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            ev.kind = Kind::Wheel;
            ev.position = Vector2(e.wheel.preciseX * flip, e.wheel.preciseY * flip);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse, not a finger
            // Only a landing may take a slot; a move or lift of a finger without one is dropped.
            const int finger = MapSdlFinger(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (finger < 0) return;
            ev.kind = e.type == SDL_FINGERDOWN ? Kind::TouchDown
                      : e.type == SDL_FINGERUP ? Kind::TouchUp
                                               : Kind::TouchMove;
            ev.id = finger;
            ev.position = TouchToPixels(e.tfinger.x, e.tfinger.y);
            // The slot is free as soon as the lift is queued, so a new finger may get the same id
            // while the old touch is still showing Ended. Apply makes that landing wait.
            if (e.type == SDL_FINGERUP) S().sdlFingerUsed[static_cast<std::size_t>(finger)] = false;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return;
            const KeyCode k = FromSdlKey(e.key.keysym.sym);
            if (k == KeyCode::None) return;
            ev.kind = e.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp;
            ev.id = static_cast<int>(k);
            break;
        }
        case SDL_TEXTINPUT:
            ev.kind = Kind::Text;
            // Copies the full size of ev.text, which must therefore not be larger than SDL's text
            // array. The last byte is then set so that the text always ends.
            std::memcpy(ev.text, e.text.text, sizeof(ev.text));
            ev.text[sizeof(ev.text) - 1] = '\0';
            break;
        // Here SDL gives a device index, while the removal and axis events carry an instance id.
        case SDL_CONTROLLERDEVICEADDED: OpenController(e.cdevice.which); return;
        case SDL_CONTROLLERDEVICEREMOVED: {
            InputState& s = S();
            if (s.controller && e.cdevice.which == s.controllerId) {
                SDL_GameControllerClose(s.controller);
                s.controller = nullptr;
                s.controllerId = -1;
                // Queued like a movement, so it applies after the stick events that came before
                // it.
                ev.kind = Kind::Stick;  // a pad that goes away leaves the stick centred
                break;
            }
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            InputState& s = S();
            if (!s.controller || e.caxis.which != s.controllerId) return;
            // The axis runs from -32768 to 32767, so the lowest value would come out just below -1
            // without the clamp.
            const float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
            ev.kind = Kind::Stick;
            // SDL reports one axis at a time, but Apply replaces the whole stick, so the other
            // axis has to be filled in. If x moves to 0.5 and then y changes, the second event
            // must carry x = 0.5 too.
            ev.position = s.stick;
            // Later stick events of the same frame build on the queued value.
            for (auto it = s.queue.rbegin(); it != s.queue.rend(); ++it)
                if (it->kind == Kind::Stick) {
                    ev.position = it->position;
                    break;
                }
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) ev.position.x = v;
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) ev.position.y = -v;  // SDL's y points down
            else return;
            break;
        }
        default: return;
    }
    detail::QueueInputEvent(ev);
}

}  // namespace platform
