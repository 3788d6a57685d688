#pragma once
// The device-neutral input event that SDL events and simulated input both become.
// Internal to the input layer.

#include <cstdint>

#include "platform/math/vector2.h"

namespace platform::detail {

struct InputEvent {
    enum class Kind : std::uint8_t {
        MouseDown,  // id: button; position
        MouseUp,    // id: button; position
        MouseMove,  // position
        Wheel,      // position: delta
        TouchDown,  // id: finger; position
        TouchMove,
        TouchUp,
        TouchCancel,
        KeyDown,  // id: KeyCode
        KeyUp,
        Text,   // text
        Stick,  // position: left stick, -1..1, y up
    };
    Kind kind = Kind::MouseMove;
    int id = 0;
    Vector2 position;
    char text[32] = {};  // NUL-terminated UTF-8, like SDL's text events
};

// Queues an event for the next Input phase.
void QueueInputEvent(const InputEvent& event);

}  // namespace platform::detail
