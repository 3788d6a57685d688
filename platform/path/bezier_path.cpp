/*
 * Turns anchors into cubic segments, evaluates those, and reads and writes anchors as JSON.
 * Segment is where authored handles and auto-smoothing meet: either way it returns absolute
 * control points, so Evaluate and Derivative work the same for both. Nothing is cached, so each
 * Segment call computes from the anchors.
 */
#include "platform/path/bezier_path.h"

#include <cmath>

namespace platform {

Vector3 BezierSegment::Evaluate(float t) const {
    const float u = 1.0f - t;
    // The four weights sum to 1 (1/8, 3/8, 3/8, 1/8 at t = 0.5), and t = 0 and t = 1 give p0 and
    // p1.
    return p0 * (u * u * u) + c0 * (3.0f * u * u * t) + c1 * (3.0f * u * t * t) + p1 * (t * t * t);
}

Vector3 BezierSegment::Derivative(float t) const {
    const float u = 1.0f - t;
    return (c0 - p0) * (3.0f * u * u) + (c1 - c0) * (6.0f * u * t) + (p1 - c1) * (3.0f * t * t);
}

BezierPath BezierPath::Through(const std::vector<Vector3>& points) {
    // The handles keep their defaults, since the autoSmooth flag passed below makes Segment ignore
    // them.
    std::vector<PathAnchor> anchors(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) anchors[i].position = points[i];
    return BezierPath(std::move(anchors), true);
}

BezierSegment BezierPath::Segment(int i) const {
    const int n = static_cast<int>(_anchors.size());
    // The last anchor starts no segment, so it is rejected along with indices outside the path;
    // the caller gets a default segment, not an error.
    if (i < 0 || i + 1 >= n) return {};
    const PathAnchor& a = _anchors[static_cast<std::size_t>(i)];
    const PathAnchor& b = _anchors[static_cast<std::size_t>(i) + 1];
    if (!_autoSmooth) return {a.position, a.position + a.out, b.position + b.in, b.position};

    // The direction through an anchor runs from its previous to its next neighbour; each
    // handle is a third of its own segment's chord, so uneven spacing does not overshoot.
    auto through = [&](int k) {
        // At either end the anchor stands in for its missing neighbour, so the direction is that
        // of the one adjacent chord.
        const Vector3 prev = _anchors[static_cast<std::size_t>(k > 0 ? k - 1 : k)].position;
        const Vector3 next = _anchors[static_cast<std::size_t>(k + 1 < n ? k + 1 : k)].position;
        return (next - prev).normalized();
    };
    const float chord = Vector3::Distance(a.position, b.position);
    // Neighbouring segments use the same direction at their shared anchor, so the tangent does not
    // kink there, though handle lengths differ: chords of 3 and 6 give handles of 1 and 2.
    return {a.position, a.position + through(i) * (chord / 3.0f), b.position - through(i + 1) * (chord / 3.0f),
            b.position};
}

std::string BezierPath::Problem() const {
    if (_anchors.size() < 2)
        return "a path needs at least two anchors (it has " + std::to_string(_anchors.size()) + ")";
    auto finite = [](const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (std::size_t i = 0; i < _anchors.size(); ++i) {
        const PathAnchor& a = _anchors[i];
        // Only the first bad anchor is reported, by its zero-based index.
        if (!finite(a.position) || !finite(a.in) || !finite(a.out) || !std::isfinite(a.angle))
            return "anchor " + std::to_string(i) + " has a number that is not finite";
    }
    return {};
}

void FieldTraits<PathAnchor>::Read(PathAnchor& v, const Json& j, LoadContext& ctx) {
    // Resetting first means omitted keys get defaults instead of values left in v.
    v = PathAnchor{};
    if (j.is_array()) {
        FieldTraits<Vector3>::Read(v.position, j, ctx);
        return;
    }
    if (!j.is_object()) detail::ThrowExpected("an anchor ([x, y, z] or {\"position\": ...})", j);
    // Checked up front because the loop only sees keys that are present.
    if (!j.contains("position")) throw DataError("an anchor needs a \"position\"");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        try {
            if (key == "position") FieldTraits<Vector3>::Read(v.position, it.value(), ctx);
            else if (key == "in") FieldTraits<Vector3>::Read(v.in, it.value(), ctx);
            else if (key == "out") FieldTraits<Vector3>::Read(v.out, it.value(), ctx);
            else if (key == "angle") FieldTraits<float>::Read(v.angle, it.value(), ctx);
            else throw DataError("unknown anchor key (expected position, in, out, angle)");
        } catch (const DataError& e) {
            // Prefixes the key to the message, including for the unknown-key error thrown inside
            // the same try.
            throw DataError("\"" + key + "\": " + e.what());
        }
    }
}

// Writes the object form even for an anchor read from an array, with exactly the keys Read
// accepts.
Json FieldTraits<PathAnchor>::Write(const PathAnchor& v) {
    return Json{{"position", FieldTraits<Vector3>::Write(v.position)},
                {"in", FieldTraits<Vector3>::Write(v.in)},
                {"out", FieldTraits<Vector3>::Write(v.out)},
                {"angle", v.angle}};
}

}  // namespace platform
