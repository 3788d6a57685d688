/*
 * Turns simulated pointer, touch, key, stick and text calls into input events and hands them to
 * detail::QueueInputEvent in call order. No state is kept here, so separate down and up calls are
 * not checked for pairing. Text may queue several events, or none for empty input.
 */
#include "platform/input/input_simulator.h"

#include <algorithm>
#include <cstring>

#include "platform/input/input_event.h"

namespace platform {

namespace {
using detail::InputEvent;
using Kind = InputEvent::Kind;

void Queue(Kind kind, int id, Vector2 position) {
    InputEvent e;
    e.kind = kind;
    e.id = id;
    e.position = position;
    detail::QueueInputEvent(e);
}
}  // namespace

void InputSimulator::PointerDown(Vector2 position) { MouseButtonDown(0, position); }
void InputSimulator::PointerMove(Vector2 position) { Queue(Kind::MouseMove, 0, position); }
void InputSimulator::PointerUp(Vector2 position) { MouseButtonUp(0, position); }
// The down must be queued first: queue order is what makes this a press followed by a release.
void InputSimulator::Click(Vector2 position) {
    PointerDown(position);
    PointerUp(position);
}
void InputSimulator::MouseButtonDown(int button, Vector2 position) { Queue(Kind::MouseDown, button, position); }
void InputSimulator::MouseButtonUp(int button, Vector2 position) { Queue(Kind::MouseUp, button, position); }
void InputSimulator::Scroll(Vector2 delta) { Queue(Kind::Wheel, 0, delta); }

void InputSimulator::TouchDown(int fingerId, Vector2 position) { Queue(Kind::TouchDown, fingerId, position); }
void InputSimulator::TouchMove(int fingerId, Vector2 position) { Queue(Kind::TouchMove, fingerId, position); }
void InputSimulator::TouchUp(int fingerId, Vector2 position) { Queue(Kind::TouchUp, fingerId, position); }
void InputSimulator::TouchCancel(int fingerId, Vector2 position) { Queue(Kind::TouchCancel, fingerId, position); }

void InputSimulator::KeyDown(KeyCode key) { Queue(Kind::KeyDown, static_cast<int>(key), {}); }
void InputSimulator::KeyUp(KeyCode key) { Queue(Kind::KeyUp, static_cast<int>(key), {}); }
void InputSimulator::KeyPress(KeyCode key) {
    KeyDown(key);
    KeyUp(key);
}

void InputSimulator::Text(std::string_view utf8) {
    // In pieces of at most 31 bytes, cut between characters, like SDL's text events.
    while (!utf8.empty()) {
        std::size_t n = std::min<std::size_t>(utf8.size(), sizeof(InputEvent::text) - 1);
        // Byte n is the first one left out; if it is a continuation byte, the cut would split a
        // character. With 30 ASCII bytes and then a two-byte character, n drops from 31 to 30 and
        // the character opens the next piece.
        if (n < utf8.size())
            while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
        // Reached only with malformed UTF-8, when no character start follows byte 0; a zero-length
        // piece would loop forever.
        if (n == 0) n = std::min<std::size_t>(utf8.size(), sizeof(InputEvent::text) - 1);
        InputEvent e;
        e.kind = Kind::Text;
        std::memcpy(e.text, utf8.data(), n);
        e.text[n] = '\0';
        detail::QueueInputEvent(e);
        utf8.remove_prefix(n);
    }
}

void InputSimulator::Stick(Vector2 leftStick) { Queue(Kind::Stick, 0, leftStick); }

}  // namespace platform
