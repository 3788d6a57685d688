#pragma once
// Animation events: a clip names a method, and the player calls it on every component
// of the animated object whose class has a method of that name. Classes name such
// methods in their Describe, beside their fields:
//
//     static void Describe(TypeBuilder<Screen>& t) { t.Method("ANIM_EVENT_EndTweenIn", &Screen::ANIM_EVENT_EndTweenIn); }
//
// A method takes nothing, or the event's float, int or string argument, or the whole
// event. A method of a base class is found on derived components too. An event that
// reaches no method logs a warning naming it and the object.

#include <string>

#include "platform/animation/animation_clip.h"

namespace platform {

class SceneObject;

class AnimationEvents {
public:
    // Calls the event's method on every live component of `target` that has it, in
    // component order; disabled components receive it too (a screen waiting for its
    // "tween in ended" call must not stall because its script was switched off).
    // Returns how many were called (0 logs a warning).
    static int Send(SceneObject& target, const AnimationEvent& event);
};

}  // namespace platform
