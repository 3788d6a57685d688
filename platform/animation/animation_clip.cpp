/*
 * Turns play times into curve samples and event indices. Bind gives one channel index per curve,
 * Sample feeds weighted curve values into those channels, and AnimatedProperties::Apply later
 * writes them out. Events are sorted lazily, and EventsBetween works in a scratch buffer kept by
 * the clip, so const calls can change its internal storage.
 */
#include "platform/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/animation_bindings.h"

namespace platform {

namespace {
// A frame that spans more loops than this only reports the events of the last ones:
// a tiny looping clip under a long frame must not flood its receivers.
constexpr double kMaxEventLoops = 4;
}  // namespace

// A positive explicit length wins; otherwise the latest curve key sets it. Event times do not
// extend it.
float AnimationClip::length() const {
    if (_length > 0) return _length;
    float end = 0;
    for (const ClipCurve& c : _curves) end = std::max(end, c.curve.endTime());
    return end;
}

void AnimationClip::SetCurve(const std::string& path, const std::string& type, const std::string& property,
                             AnimationCurve curve) {
    // Replacing in place keeps the curve's index, so channel lists made by Bind still line up. An
    // appended curve needs a new Bind before Sample reaches it.
    for (ClipCurve& c : _curves) {
        if (c.path == path && c.type == type && c.property == property) {
            c.curve = std::move(curve);
            return;
        }
    }
    _curves.push_back(ClipCurve{path, type, property, std::move(curve)});
}

const std::vector<AnimationEvent>& AnimationClip::events() const {
    if (!_eventsSorted) {
        // Stable, so events with equal times keep their existing order.
        std::stable_sort(_events.begin(), _events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        _eventsSorted = true;
    }
    return _events;
}

// Calling events() also does any pending sort now. Three events reserve 3 * (4 + 2) = 18 entries
// in each buffer.
void AnimationClip::ReserveEventStorage(std::vector<int>& out) const {
    const std::size_t most = events().size() * (static_cast<std::size_t>(kMaxEventLoops) + 2);
    _scratch.reserve(most);
    out.reserve(most);
}

void AnimationClip::AddEvent(AnimationEvent event) {
    _events.push_back(std::move(event));
    _eventsSorted = false;
}

float AnimationClip::LocalTime(double t) const {
    const double len = length();
    if (len <= 0) return 0;
    if (_wrapMode == WrapMode::Loop) {
        // fmod keeps the sign of t, so negative times are shifted up: with length 2, -0.5 becomes
        // 1.5. An exact multiple of the length gives 0.
        double r = std::fmod(t, len);
        if (r < 0) r += len;
        return static_cast<float>(r);
    }
    if (_wrapMode == WrapMode::PingPong) {
        double r = std::fmod(t, 2 * len);
        if (r < 0) r += 2 * len;
        // With length 2, time 3 is on the way back and shows 4 - 3 = 1.
        return static_cast<float>(r > len ? 2 * len - r : r);
    }
    return static_cast<float>(std::clamp(t, 0.0, len));
}

void AnimationClip::Bind(SceneObject& root, AnimatedProperties& props, std::vector<int>& channels) const {
    channels.clear();
    channels.reserve(_curves.size());
    // Unresolved curves still push their -1, which keeps channels[i] paired with _curves[i].
    for (const ClipCurve& c : _curves) channels.push_back(props.Bind(root, c.path, c.type, c.property, name()));
}

void AnimationClip::Sample(float localTime, float weight, const std::vector<int>& channels,
                           AnimatedProperties& props) const {
    const std::size_t n = std::min(channels.size(), _curves.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (channels[i] < 0) continue;
        props.Accumulate(channels[i], _curves[i].curve.Evaluate(localTime), weight);
    }
}

void AnimationClip::EventsBetween(double from, double to, bool includeFrom, std::vector<int>& out) const {
    out.clear();
    const auto& evs = events();
    if (evs.empty() || !std::isfinite(from) || !std::isfinite(to)) return;
    const bool forward = to >= from;
    double lo = forward ? from : to;
    double hi = forward ? to : from;
    const double len = length();
    auto inside = [&](double g) {
        // Forward: (from, to]; backward: [to, from). The start counts when asked.
        if (forward) return (g > lo || (includeFrom && g == lo)) && g <= hi;
        return g >= lo && (g < hi || (includeFrom && g == hi));
    };
    _scratch.clear();
    if (!isLooping() || len <= 0) {
        for (std::size_t i = 0; i < evs.size(); ++i)
            if (inside(evs[i].time)) _scratch.push_back({evs[i].time, static_cast<int>(i)});
    } else {
        // With length 1, going from 0 to 10 leaves (6, 10]. The original start is cut off, so
        // includeFrom no longer applies.
        if (hi - lo > kMaxEventLoops * len) {
            if (forward) lo = hi - kMaxEventLoops * len;
            else hi = lo + kMaxEventLoops * len;
            includeFrom = false;
        }
        const bool ping = wrapMode() == WrapMode::PingPong;
        // floor puts time -0.5 in loop -1, where truncation would give loop 0.
        const long long first = static_cast<long long>(std::floor(lo / len));
        const long long last = static_cast<long long>(std::floor(hi / len));
        for (long long k = first; k <= last; ++k) {
            // Odd loops run backwards: with length 2, an event at 0.5 recurs in loop 1 at 2 + 1.5
            // = 3.5. Comparing with 0 also catches negative odd loops, whose remainder is -1.
            const bool mirrored = ping && (k % 2 != 0);
            for (std::size_t i = 0; i < evs.size(); ++i) {
                const double local = mirrored ? len - evs[i].time : evs[i].time;
                const double g = static_cast<double>(k) * len + local;
                if (inside(g)) _scratch.push_back({g, static_cast<int>(i)});
            }
        }
    }
    // A stable insertion sort: a handful of entries, nearly in order already, and std::stable_sort
    // would take a buffer from the heap in a frame of play.
    for (std::size_t i = 1; i < _scratch.size(); ++i) {
        const std::pair<double, int> e = _scratch[i];
        std::size_t j = i;
        // The strict comparisons leave entries with equal times in event order.
        for (; j > 0 && (forward ? e.first < _scratch[j - 1].first : e.first > _scratch[j - 1].first); --j)
            _scratch[j] = _scratch[j - 1];
        _scratch[j] = e;
    }
    for (const auto& [g, i] : _scratch) out.push_back(i);
}

}  // namespace platform
