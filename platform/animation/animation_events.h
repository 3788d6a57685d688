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

#include <array>
#include <cstddef>
#include <string>
#include <vector>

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

// What a player sends while it walks the events due this frame. Receivers may play other clips
// on the same player, which refills its list of due events and sends again inside the walk, so
// the walk works from copies: the indices on the stack (a frame meets a handful), the event in
// storage the player keeps between frames (its strings keep their capacity) at the outermost
// level, in a local copy when nested.
class DueEvents {
public:
    DueEvents(const std::vector<int>& due, AnimationEvent& kept, bool& sending);
    ~DueEvents();
    DueEvents(const DueEvents&) = delete;
    DueEvents& operator=(const DueEvents&) = delete;

    std::size_t size() const { return _size; }
    // Copies event `i` of `clip` and sends it to `target`.
    void Send(SceneObject& target, const AnimationClip& clip, std::size_t i);

private:
    static constexpr std::size_t kInline = 16;
    std::array<int, kInline> _inline {};
    std::vector<int> _heap;
    const int* _indices = nullptr;
    std::size_t _size = 0;
    AnimationEvent _nested;
    AnimationEvent* _event = nullptr;
    bool* _sending = nullptr;
    bool _outermost = false;
};

}  // namespace platform
