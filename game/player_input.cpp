/*
 * Samples the pointer in Update and derives the frame's movement, press and release events, and
 * vertical swipes judged at release. A press stores its place and time, a held pointer refreshes
 * the deltas, and a release clears them before CheckSwipe compares the two end points. The
 * readings are shared by all instances, so a second Update in the same frame finds zero movement.
 */
#include "game/player_input.h"

#include <cmath>

#include "platform/input/input.h"
#include "platform/time/time.h"

PlayerInput::PlayerInput() { ResetReadings(); }

void PlayerInput::ResetReadings() {
    _lastTouchX = std::numeric_limits<float>::quiet_NaN();
    _lastTouchY = std::numeric_limits<float>::quiet_NaN();
    _deltaTouchX = 0;
    _deltaTouchY = 0;
}

void PlayerInput::Update() {
    using platform::Input;
    const float now = static_cast<float>(platform::Time::time());

    if (Input::GetMouseButtonDown(0)) {
        const platform::Vector3 position = Input::mousePosition();
        _pointerDownPosition = position;
        // Only _pointerDownPosition moves on release, which leaves the press point here for
        // CheckSwipe to measure from.
        _pointerUpPosition = position;
        _pointerDownTime = now;
        _OnMouseDown.Raise();
    }

    if (Input::GetMouseButton(0)) {
        const platform::Vector3 position = Input::mousePosition();
        // NaN marks "not held last frame": the first frame of a press never jumps.
        _deltaTouchX = std::isnan(_lastTouchX) ? 0.0f : position.x - _lastTouchX;
        _deltaTouchY = std::isnan(_lastTouchY) ? 0.0f : position.y - _lastTouchY;
        _lastTouchX = position.x;
        _lastTouchY = position.y;
    } else if (Input::GetMouseButtonUp(0)) {
        ResetReadings();
        _pointerDownPosition = Input::mousePosition();
        CheckSwipe();
        _OnMouseUp.Raise();
    }
}

void PlayerInput::CheckSwipe() {
    const float now = static_cast<float>(platform::Time::time());
    // A press at 2.0 s released at 2.6 s lasted 0.6 s, over the 0.5 limit, and counts as a drag.
    if (now - _pointerDownTime > POINTER_DOWN_TIME_FOR_SWIPE) return;

    // _pointerDownPosition holds the release point here, _pointerUpPosition the press point.
    const float vertical = std::fabs(_pointerDownPosition.y - _pointerUpPosition.y);
    if (!(vertical > SWIPE_THRESHOLD)) return;
    const float horizontal = std::fabs(_pointerDownPosition.x - _pointerUpPosition.x);
    // A tie counts as sideways: 30 up and 30 across raises nothing, 30 up and 10 across raises
    // _OnSwipeUp.
    if (!(vertical > horizontal)) return;

    const float travel = _pointerDownPosition.y - _pointerUpPosition.y;
    if (travel > 0) {
        _OnSwipeUp.Raise();
    } else if (travel < 0) {
        _OnSwipeDown.Raise();
    }
    _pointerUpPosition = _pointerDownPosition;
}

void PlayerInput::ResetForTests() {
    ResetReadings();
    _pointerUpPosition = platform::Vector3();
    _pointerDownPosition = platform::Vector3();
    _pointerDownTime = 0;
}
