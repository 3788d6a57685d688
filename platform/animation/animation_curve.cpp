/*
 * Stores keys sorted by time with no repeated times, and evaluates the curve between and beyond
 * them. SetKeys and AddKey establish that order, and Evaluate's binary search and the divisions by
 * key spacing rely on it. Evaluate first brings an outside time into the key range, then finds the
 * segment around it and interpolates.
 */
#include "platform/animation/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

bool Repeats(WrapMode m) { return m == WrapMode::Loop || m == WrapMode::PingPong; }

// Maps a time outside [start, end] back into it for a repeating wrap mode.
float WrapTime(float t, float start, float end, WrapMode mode) {
    // Needs end > start, which Evaluate ensures by returning early for fewer than two keys.
    const float span = end - start;
    const float offset = t - start;
    if (mode == WrapMode::Loop) {
        // floor also handles times before the start: with keys from 1 to 3, time 0.5 has offset
        // -0.5, which becomes 1.5 and gives 2.5. The clamps absorb float rounding.
        float r = offset - std::floor(offset / span) * span;
        if (r < 0) r = 0;
        if (r > span) r = span;
        return start + r;
    }
    // PingPong: repeat over twice the span, then fold the second half back.
    const float twice = span * 2.0f;
    float r = offset - std::floor(offset / twice) * twice;
    // With keys from 1 to 3, time 4 has offset 3, which folds to 4 - 3 = 1 and gives time 2.
    if (r > span) r = twice - r;
    if (r < 0) r = 0;
    return start + r;
}

float Hermite(const Keyframe& a, const Keyframe& b, float t) {
    const float dt = b.time - a.time;
    // Tested before the arithmetic, because an infinite tangent times a zero weight would be NaN.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    if (dt <= 0) return a.value;
    const float s = (t - a.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per second while s runs from 0 to 1, so they are scaled by dt. With flat
    // tangents from 0 to 1, s = 0.25 gives 0.15625.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

bool EarlierThan(const Keyframe& k, float t) { return k.time < t; }

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // One key avoids dividing by zero below; the later value v1 is kept.
    if (t0 == t1) return AnimationCurve({Keyframe(t0, v1)});
    const float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({Keyframe(t0, v0, slope, slope), Keyframe(t1, v1, slope, slope)});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe(t0, v1)});
    return AnimationCurve({Keyframe(t0, v0), Keyframe(t1, v1)});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    if (t0 == t1) return AnimationCurve({Keyframe(t0, v)});
    return AnimationCurve({Keyframe(t0, v), Keyframe(t1, v)});
}

float AnimationCurve::Evaluate(float time) const {
    if (_keys.empty()) return 0.0f;
    if (_keys.size() == 1 || std::isnan(time)) return _keys.front().value;
    const float start = _keys.front().time;
    const float end = _keys.back().time;
    if (time < start) {
        // An infinite time has no position within a loop, so it holds the end value even when
        // repeating.
        if (!Repeats(_preWrap) || !std::isfinite(time)) return _keys.front().value;
        time = WrapTime(time, start, end, _preWrap);
    } else if (time > end) {
        if (!Repeats(_postWrap) || !std::isfinite(time)) return _keys.back().value;
        time = WrapTime(time, start, end, _postWrap);
    }
    // The first key at or after `time`; the segment ends there.
    auto it = std::lower_bound(_keys.begin(), _keys.end(), time, EarlierThan);
    // Reached when time equals the first key, also after wrapping; it - 1 would not exist here.
    if (it == _keys.begin()) return it->value;
    if (it == _keys.end()) return _keys.back().value;
    // A step segment needs this: Hermite would still return the left value at the key where the
    // new one starts.
    if (it->time == time) return it->value;
    return Hermite(*(it - 1), *it, time);
}

int AnimationCurve::AddKey(const Keyframe& key) {
    auto it = std::lower_bound(_keys.begin(), _keys.end(), key.time, EarlierThan);
    if (it != _keys.end() && it->time == key.time) return -1;
    it = _keys.insert(it, key);
    return static_cast<int>(it - _keys.begin());
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
    if (index < 0 || index >= length()) return -1;
    // Checked before erasing, so a refused move leaves the curve unchanged and the AddKey below
    // finds no clash. Moving key 0 of times 0, 1, 2 to 1.5 returns index 1.
    for (int i = 0; i < length(); ++i)
        if (i != index && _keys[static_cast<std::size_t>(i)].time == key.time) return -1;
    _keys.erase(_keys.begin() + index);
    return AddKey(key);
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) return;
    _keys.erase(_keys.begin() + index);
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // unique drops only adjacent repeats, so sorting comes first; stability makes the first key
    // given for a time the one kept.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    keys.erase(
        std::unique(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
        keys.end());
    _keys = std::move(keys);
}

void AnimationCurve::SmoothTangents(int index) {
    if (index < 0 || index >= length()) return;
    Keyframe& k = _keys[static_cast<std::size_t>(index)];
    float slope = 0;
    if (index > 0 && index + 1 < length()) {
        const Keyframe& a = _keys[static_cast<std::size_t>(index - 1)];
        const Keyframe& b = _keys[static_cast<std::size_t>(index + 1)];
        // Neighbours (0, 0) and (3, 6) give slope 2, whatever the middle key's value. Distinct key
        // times keep the divisor above zero.
        slope = (b.value - a.value) / (b.time - a.time);
    }
    k.inTangent = slope;
    k.outTangent = slope;
}

}  // namespace platform
