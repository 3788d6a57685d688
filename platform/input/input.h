#pragma once
// Pointer, touch, key and axis input, latched once per frame.
//
// Every device event (from SDL, or queued by InputSimulator) waits in one queue and is
// applied at the start of the frame, in the Input phase, so "pressed this frame" means
// the same thing for a finger, a mouse and a test. A button, key or finger changes state
// at most once per frame: a press and a release that arrive in the same frame are seen
// in two consecutive frames (the release waits in the queue), so no tap is ever lost.
//
// Coordinates are drawable pixels from the BOTTOM LEFT of the screen (high-DPI windows
// are scaled from window points to pixels).
//
// The primary pointer (button 0) is the left mouse button or the first finger down: a
// finger that lands while no other finger is down drives button 0 and mousePosition()
// until it lifts. Buttons 1 and 2 are the right and middle mouse buttons.
//
// Axes "Horizontal" and "Vertical" (-1..1) combine the arrow keys / WASD with the first
// game controller's left stick. Keys are smoothed: the value moves towards the pressed
// direction at kAxisSensitivity per second (jumping to 0 first when the direction
// reverses) and falls back to 0 at kAxisGravity per second, on unscaled time. The stick
// is used as it is, with a dead zone of kStickDeadZone rescaled to 0..1. GetAxis takes
// whichever source is further from 0; GetAxisRaw does the same with the keys unsmoothed
// (-1, 0 or 1).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input/key_code.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

union SDL_Event;

namespace platform {

class Window;

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

const char* TouchPhaseName(TouchPhase phase);

struct Touch {
    int fingerId = -1;
    Vector2 position;       // pixels from the bottom left
    Vector2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;  // 2 for the second quick tap at the same place, and so on
};

class Input {
public:
    // Takes its slot in the frame (engine/engine.h); the layer's registration calls it.
    static void JoinFrameLoop();
    static constexpr float kAxisSensitivity = 3.0f;  // per second, towards a pressed key
    static constexpr float kAxisGravity = 3.0f;      // per second, back to 0
    static constexpr float kStickDeadZone = 0.19f;
    // A finger that lands within this time of a short tap ending, near it, counts the
    // taps up (seconds of unscaled time).
    static constexpr float kMultiTapSeconds = 0.5f;

    // Button 0: primary pointer; 1: right, 2: middle mouse button. Others read false.
    static bool GetMouseButtonDown(int button);  // pressed this frame
    static bool GetMouseButton(int button);      // held
    static bool GetMouseButtonUp(int button);    // released this frame
    // Primary pointer position (z = 0).
    static Vector3 mousePosition();
    // Wheel movement this frame (y > 0: away from the user).
    static Vector2 mouseScrollDelta();

    // Touches in the order their fingers landed. A finger that lifted stays one frame
    // with phase Ended (or Canceled).
    static int touchCount();
    // An index outside 0..touchCount()-1 logs an error and returns a touch with fingerId -1.
    static Touch GetTouch(int index);

    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();      // any key or mouse button held
    static bool anyKeyDown();  // any key or mouse button pressed this frame
    // Text typed this frame (UTF-8).
    static const std::string& inputString();

    // "Horizontal" or "Vertical"; another name logs an error (once per name) and reads 0.
    static float GetAxis(std::string_view axisName);
    static float GetAxisRaw(std::string_view axisName);

    // Follows this window's events (also done by itself for Window::Current() at the
    // first frame the window is open). Attaching again to the same window does nothing.
    static void AttachToWindow(Window& window);

    // Events waiting for the next frame.
    static int pendingEventCount();

    // Translates one SDL event into the queue (the window link calls this; public for
    // tools that pump SDL themselves).
    static void HandleSdlEvent(const SDL_Event& event);
};

}  // namespace platform
