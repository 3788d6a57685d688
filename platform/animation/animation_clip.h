#pragma once
// Animation clips: curves over named properties of an object and its children, plus
// events that call named methods at set times. Loaded from data files:
//
//     {"type": "AnimationClip", "length": 1.0, "wrapMode": "Loop",
//      "curves": [{"path": "Panel/Icon", "type": "Transform", "property": "localScale.x",
//                  "curve": {"keys": [[0, 1], [0.5, 1.2], [1, 1]]}}],
//      "events": [{"time": 1.0, "function": "ANIM_EVENT_EndTweenIn"}]}
//
// "length" is optional: it defaults to the time of the latest key. "wrapMode" (default
// Once) decides what happens past the end (see WrapMode). An event may carry one
// argument: "stringParameter", "floatParameter" or "intParameter". The clip's name is
// its file name without extension.

#include <string>
#include <vector>

#include "platform/animation/animation_curve.h"
#include "platform/animation/curve_fields.h"
#include "platform/data/assets.h"

namespace platform {

class AnimatedProperties;
class SceneObject;

// One animated property: the object path below the animated object ("" for the object
// itself), the component type name and the property name (see animation_bindings.h).
struct ClipCurve {
    std::string path;
    std::string type;
    std::string property;
    AnimationCurve curve;

    static void Describe(TypeBuilder<ClipCurve>& t) {
        t.Field("path", &ClipCurve::path).Field("type", &ClipCurve::type).Field("property", &ClipCurve::property);
        t.Field("curve", &ClipCurve::curve);
    }
};

struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;

    static void Describe(TypeBuilder<AnimationEvent>& t) {
        t.Field("time", &AnimationEvent::time).Field("function", &AnimationEvent::functionName);
        t.Field("stringParameter", &AnimationEvent::stringParameter);
        t.Field("floatParameter", &AnimationEvent::floatParameter);
        t.Field("intParameter", &AnimationEvent::intParameter);
    }
};

class AnimationClip : public DataAsset {
public:
    float length() const;
    void length(float seconds) { _length = seconds; }
    WrapMode wrapMode() const { return _wrapMode; }
    void wrapMode(WrapMode mode) { _wrapMode = mode; }
    // Whether playback repeats (Loop or PingPong).
    bool isLooping() const { return _wrapMode == WrapMode::Loop || _wrapMode == WrapMode::PingPong; }

    const std::vector<ClipCurve>& curves() const { return _curves; }
    void SetCurve(const std::string& path, const std::string& type, const std::string& property, AnimationCurve curve);
    // Events in time order.
    const std::vector<AnimationEvent>& events() const;
    void AddEvent(AnimationEvent event);

    // The clip time shown at play time `t` (seconds since the start, any size): wrapped
    // for looping clips, clamped to [0, length] otherwise.
    float LocalTime(double t) const;

    // Binds every curve of the clip to `props` below `root`: one channel index per curve
    // (-1 for a curve that does not resolve).
    void Bind(SceneObject& root, AnimatedProperties& props, std::vector<int>& channels) const;
    // Adds the clip's values at clip time `localTime` with `weight` to the bound channels.
    void Sample(float localTime, float weight, const std::vector<int>& channels, AnimatedProperties& props) const;

    // The events whose play time lies in (from, to] (with `includeFrom`, also at `from`),
    // following loops and ping-pong turns, in the order playback meets them (backwards
    // when to < from). `out` receives event indices; it is cleared first.
    void EventsBetween(double from, double to, bool includeFrom, std::vector<int>& out) const;
    // Makes the storage EventsBetween needs for this clip (its own, and `out`'s), so that
    // events met during play take nothing from the heap.
    void ReserveEventStorage(std::vector<int>& out) const;

    static void Describe(TypeBuilder<AnimationClip>& t) {
        t.Field("length", &AnimationClip::_length).Field("wrapMode", &AnimationClip::_wrapMode);
        t.Field("curves", &AnimationClip::_curves).Field("events", &AnimationClip::_events);
    }

private:
    float _length = 0;  // 0: the latest key time
    WrapMode _wrapMode = WrapMode::Default;
    std::vector<ClipCurve> _curves;
    mutable std::vector<AnimationEvent> _events;
    mutable bool _eventsSorted = false;
    mutable std::vector<std::pair<double, int>> _scratch;
};

}  // namespace platform
