#pragma once
// Simulated input for tests and the runner's autoplay. Every call queues the same event
// a device would, applied at the next frame's Input phase exactly like SDL's: a press
// and a release queued together are seen in two consecutive frames.
//
// Positions are pixels from the bottom left of the screen.
//   Pointer*: the left mouse button (the primary pointer; no touch is made).
//   Touch*:   a finger (a touch by id; the first finger down also drives the primary
//             pointer, as on a phone).

#include <string_view>

#include "platform/input/key_code.h"
#include "platform/math/vector2.h"

namespace platform {

class InputSimulator {
public:
    static void PointerDown(Vector2 position);
    static void PointerMove(Vector2 position);
    static void PointerUp(Vector2 position);
    // Down and up (seen in two frames).
    static void Click(Vector2 position);
    // Button 0 left, 1 right, 2 middle.
    static void MouseButtonDown(int button, Vector2 position);
    static void MouseButtonUp(int button, Vector2 position);
    static void Scroll(Vector2 delta);

    static void TouchDown(int fingerId, Vector2 position);
    static void TouchMove(int fingerId, Vector2 position);
    static void TouchUp(int fingerId, Vector2 position);
    static void TouchCancel(int fingerId, Vector2 position);

    static void KeyDown(KeyCode key);
    static void KeyUp(KeyCode key);
    // Down and up (seen in two frames).
    static void KeyPress(KeyCode key);
    // Typed text (UTF-8), as text-input events.
    static void Text(std::string_view utf8);
    // The first game controller's left stick, -1..1 with y up.
    static void Stick(Vector2 leftStick);
};

}  // namespace platform
