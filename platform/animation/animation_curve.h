#pragma once
// Keyframed float curves: the value of one animated property over time.
//
// Between two keys the value follows a cubic Hermite segment shaped by the left key's
// out-tangent and the right key's in-tangent (slopes in value per second). An infinite
// tangent on either side makes the segment a step that holds the left key's value.
// Outside the keys the curve repeats according to its wrap modes: Once / ClampForever /
// Default hold the end value, Loop repeats the key range, PingPong runs it back and forth.
// An empty curve is 0 everywhere; a one-key curve is that key's value.

#include <vector>

#include "platform/core/enum_names.h"

namespace platform {

// How a curve or a clip continues past its ends. For curves, every mode other than Loop
// and PingPong holds the end value. For clips: Once plays to the end and stops, Loop and
// PingPong repeat, ClampForever holds the last pose and keeps playing; Default is Once.
// "Clamp" is the curve-side name of ClampForever.
#define EVOLVE_WRAP_MODE_MEMBERS(X) X(Default) X(Once) X(Loop) X(PingPong) X(ClampForever)
EVOLVE_ENUM(WrapMode, int, EVOLVE_WRAP_MODE_MEMBERS, {"Clamp", WrapMode::ClampForever})

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;

    Keyframe() = default;
    Keyframe(float t, float v, float in = 0, float out = 0) : time(t), value(v), inTangent(in), outTangent(out) {}
    friend bool operator==(const Keyframe& a, const Keyframe& b) {
        return a.time == b.time && a.value == b.value && a.inTangent == b.inTangent && a.outTangent == b.outTangent;
    }
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in any order; they are sorted by time (a repeated time keeps the first key).
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // A smooth S from (t0, v0) to (t1, v1): flat tangents at both ends.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    // The value v from t0 to t1.
    static AnimationCurve Constant(float t0, float t1, float v);

    float Evaluate(float time) const;

    // Inserts a key in time order and returns its index; -1 when a key already has
    // this time (the curve is unchanged).
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    // Replaces key `index` (it moves to its new place in time order); returns the new
    // index, or -1 for a bad index or a time another key already has.
    int MoveKey(int index, const Keyframe& key);
    void RemoveKey(int index);
    void SetKeys(std::vector<Keyframe> keys);
    // Sets key `index`'s tangents to the slope through its neighbours (flat at the ends).
    void SmoothTangents(int index);

    const std::vector<Keyframe>& keys() const { return _keys; }
    int length() const { return static_cast<int>(_keys.size()); }
    const Keyframe& operator[](int index) const { return _keys[static_cast<std::size_t>(index)]; }

    WrapMode preWrapMode() const { return _preWrap; }
    void preWrapMode(WrapMode mode) { _preWrap = mode; }
    WrapMode postWrapMode() const { return _postWrap; }
    void postWrapMode(WrapMode mode) { _postWrap = mode; }

    // Time of the first and last key (0 for an empty curve).
    float startTime() const { return _keys.empty() ? 0.0f : _keys.front().time; }
    float endTime() const { return _keys.empty() ? 0.0f : _keys.back().time; }

    friend bool operator==(const AnimationCurve& a, const AnimationCurve& b) {
        return a._keys == b._keys && a._preWrap == b._preWrap && a._postWrap == b._postWrap;
    }

private:
    std::vector<Keyframe> _keys;
    WrapMode _preWrap = WrapMode::ClampForever;
    WrapMode _postWrap = WrapMode::ClampForever;
};

}  // namespace platform
