#pragma once
// Turns the primary pointer (first touch, or the left mouse button) into the finger's
// movement since the previous frame, and recognises short vertical swipes. A plain object:
// the player creates one and calls Update once per frame while it runs along the track. The
// readings are class-wide, so every reader sees the same values; a new reader, and the end
// of a stretch on the track, start them again from a finger at rest.

#include <limits>

#include "platform/core/event.h"
#include "platform/math/math.h"

class PlayerInput {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[PlayerInput] ";
    static constexpr float SWIPE_THRESHOLD = 20;
    static constexpr float POINTER_DOWN_TIME_FOR_SWIPE = 0.5f;

    platform::Event<> _OnSwipeUp;
    platform::Event<> _OnSwipeDown;
    platform::Event<> _OnMouseUp;
    platform::Event<> _OnMouseDown;

    // A new reader starts from a finger at rest: a press or drag that an earlier reader
    // saw last must not come back as a delta or as a jump on the next press.
    PlayerInput();

    // Reads the pointer once.
    void Update();

    // Forgets the finger's last position and movement: called whenever nobody reads the
    // pointer for a while (the vehicle left the track), since a release in that time is
    // never seen.
    static void ResetReadings();

    static float _pDeltaTouchX() { return _deltaTouchX; }
    static float _pDeltatouchY() { return _deltaTouchY; }

    // Puts the class-wide readings back to their first-use values, as a new process would
    // have them: for tests.
    static void ResetForTests();

private:
    void CheckSwipe();

    static inline float _lastTouchX = std::numeric_limits<float>::quiet_NaN();
    static inline float _lastTouchY = std::numeric_limits<float>::quiet_NaN();
    static inline float _deltaTouchX = 0;
    static inline float _deltaTouchY = 0;
    static inline platform::Vector3 _pointerUpPosition;
    static inline platform::Vector3 _pointerDownPosition;
    static inline float _pointerDownTime = 0;
};
