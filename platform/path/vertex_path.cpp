#include "platform/path/vertex_path.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/transform.h"

namespace platform {

namespace {

constexpr float kDefaultSpacing = 0.5f;
constexpr double kMaxVertices = 1'000'000.0;
// Fine samples per requested spacing when measuring arc length.
constexpr float kFinePerSpacing = 8.0f;
constexpr int kMinFinePerSegment = 16;
constexpr int kMaxFinePerSegment = 1 << 16;

// A unit tangent at t, also where the derivative vanishes (a zero-length handle at an
// end): then the direction towards a nearby point on the curve, else the chord.
Vector3 TangentAt(const BezierSegment& s, float t, Vector3 fallback) {
    Vector3 d = s.Derivative(t);
    if (d.sqrMagnitude() > 1e-12f) return d.normalized();
    const float a = std::max(0.0f, t - 1e-3f);
    const float b = std::min(1.0f, t + 1e-3f);
    d = s.Evaluate(b) - s.Evaluate(a);
    if (d.sqrMagnitude() > 1e-14f) return d.normalized();
    d = s.p1 - s.p0;
    if (d.sqrMagnitude() > 1e-12f) return d.normalized();
    return fallback;
}

// World up made perpendicular to the tangent; pitched straight up the normal points back
// (as a vehicle's roof would), straight down it points forward.
Vector3 UpAcross(Vector3 tangent) {
    Vector3 n = Vector3::ProjectOnPlane(Vector3::up(), tangent);
    if (n.sqrMagnitude() > 1e-8f) return n.normalized();
    n = Vector3::ProjectOnPlane(tangent.y > 0 ? Vector3::back() : Vector3::forward(), tangent);
    return n.normalized();
}

Vector3 Reflect(Vector3 v, Vector3 axis, float axisSqr) { return v - axis * (2.0f * Vector3::Dot(axis, v) / axisSqr); }

struct FineSample {
    int segment;
    float t;
    double length;  // along the path from its start
};

}  // namespace

VertexPath::VertexPath(const BezierPath& path, float spacing, PathNormals normalMode, Transform* space,
                       const std::string& logName)
        : _space(space) {
    const std::string problem = path.Problem();
    if (!problem.empty()) {
        // One anchor is still a place to stand on.
        if (path.anchors().size() == 1 && problem.find("not finite") == std::string::npos) {
            _points = {path.anchors()[0].position};
            _tangents = {Vector3::forward()};
            _normals = {Vector3::up()};
            _rotations = {Quaternion::identity()};
        }
        Log::Error(logName + ": " + problem);
        return;
    }
    if (!(spacing > 0.0f) || !std::isfinite(spacing)) {
        Log::Warning(logName + ": spacing " + std::to_string(spacing) + " is not a positive number; using " +
                     std::to_string(kDefaultSpacing));
        spacing = kDefaultSpacing;
    }

    // Arc length, measured over fine chords of every segment.
    const int segments = path.NumSegments();
    std::vector<BezierSegment> curves(static_cast<std::size_t>(segments));
    double controlLength = 0;
    for (int s = 0; s < segments; ++s) {
        const BezierSegment c = path.Segment(s);
        curves[static_cast<std::size_t>(s)] = c;
        controlLength += Vector3::Distance(c.p0, c.c0) + Vector3::Distance(c.c0, c.c1) + Vector3::Distance(c.c1, c.p1);
    }
    if (controlLength / spacing > kMaxVertices) {
        const float wider = static_cast<float>(controlLength / kMaxVertices);
        Log::Warning(logName + ": spacing " + std::to_string(spacing) +
                     " would make more than a million vertices; using " + std::to_string(wider));
        spacing = wider;
    }
    std::vector<FineSample> fine;
    fine.push_back({0, 0.0f, 0.0});
    double total = 0;
    for (int s = 0; s < segments; ++s) {
        const BezierSegment& c = curves[static_cast<std::size_t>(s)];
        const float net = Vector3::Distance(c.p0, c.c0) + Vector3::Distance(c.c0, c.c1) + Vector3::Distance(c.c1, c.p1);
        const int n = std::clamp(static_cast<int>(std::ceil(net * kFinePerSpacing / spacing)), kMinFinePerSegment,
                                 kMaxFinePerSegment);
        Vector3 prev = c.p0;
        for (int k = 1; k <= n; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(n);
            const Vector3 p = c.Evaluate(t);
            total += Vector3::Distance(prev, p);
            prev = p;
            fine.push_back({s, t, total});
        }
    }
    _length = static_cast<float>(total);

    // Vertices at equal distances along the path.
    const int spans = std::max(1, static_cast<int>(std::ceil(total / spacing - 1e-4)));
    _step = _length / static_cast<float>(spans);
    const std::size_t count = static_cast<std::size_t>(spans) + 1;
    _points.resize(count);
    _tangents.resize(count);
    _normals.resize(count);
    _rotations.resize(count);
    std::vector<float> roll(count);
    std::size_t k = 0;
    Vector3 lastTangent = Vector3::forward();
    for (std::size_t i = 0; i < count; ++i) {
        const double d = i + 1 == count ? total : static_cast<double>(i) * total / spans;
        while (k + 2 < fine.size() && fine[k + 1].length < d) ++k;
        const FineSample& a = fine[k];
        const FineSample& b = fine[k + 1];
        // A fine chord that crosses into the next segment starts at that segment's t = 0.
        const int segment = b.segment;
        const float ta = a.segment == segment ? a.t : 0.0f;
        const double span = b.length - a.length;
        const float f = span > 0 ? static_cast<float>(std::clamp((d - a.length) / span, 0.0, 1.0)) : 0.0f;
        const float t = i + 1 == count ? 1.0f : ta + (b.t - ta) * f;
        const BezierSegment& c = curves[static_cast<std::size_t>(segment)];
        _points[i] = i + 1 == count ? c.p1 : (i == 0 ? c.p0 : c.Evaluate(t));
        _tangents[i] = lastTangent = TangentAt(c, t, lastTangent);
        const float angleA = path.anchors()[static_cast<std::size_t>(segment)].angle;
        const float angleB = path.anchors()[static_cast<std::size_t>(segment) + 1].angle;
        roll[i] = angleA + (angleB - angleA) * t;
    }

    // Normals: carried along by double reflection (a rotation-minimising frame), or
    // world up at each vertex; then rolled by the anchors' angles.
    _normals[0] = UpAcross(_tangents[0]);
    for (std::size_t i = 1; i < count; ++i) {
        if (normalMode == PathNormals::WorldUp) {
            _normals[i] = UpAcross(_tangents[i]);
            continue;
        }
        Vector3 n = _normals[i - 1];
        Vector3 t = _tangents[i - 1];
        const Vector3 v1 = _points[i] - _points[i - 1];
        const float c1 = v1.sqrMagnitude();
        if (c1 > 1e-12f) {
            n = Reflect(n, v1, c1);
            t = Reflect(t, v1, c1);
        }
        const Vector3 v2 = _tangents[i] - t;
        const float c2 = v2.sqrMagnitude();
        if (c2 > 1e-12f) n = Reflect(n, v2, c2);
        n = Vector3::ProjectOnPlane(n, _tangents[i]);
        _normals[i] = n.sqrMagnitude() > 1e-10f ? n.normalized() : UpAcross(_tangents[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (roll[i] != 0.0f) _normals[i] = (Quaternion::AngleAxis(roll[i], _tangents[i]) * _normals[i]).normalized();
        _rotations[i] = Quaternion::LookRotation(_tangents[i], _normals[i]);
    }
}

void VertexPath::SetSpace(Transform* space) { _space = space; }

std::size_t VertexPath::Clamp(int i) const {
    const int n = static_cast<int>(_points.size());
    if (i >= 0 && i < n) return static_cast<std::size_t>(i);
    Log::Error("VertexPath: vertex " + std::to_string(i) + " is out of range (0.." + std::to_string(n - 1) + ")");
    return static_cast<std::size_t>(i < 0 || n == 0 ? 0 : n - 1);
}

Quaternion VertexPath::SpaceRotation() const { return _space ? _space->rotation() : Quaternion::identity(); }

Vector3 VertexPath::GetPoint(int i) const {
    const Vector3 p = GetLocalPoint(i);
    return _space ? _space->TransformPoint(p) : p;
}

Vector3 VertexPath::GetTangent(int i) const { return SpaceRotation() * GetLocalTangent(i); }
Vector3 VertexPath::GetNormal(int i) const { return SpaceRotation() * GetLocalNormal(i); }

float VertexPath::GetDistance(int i) const {
    if (_points.empty()) return 0.0f;
    const std::size_t k = Clamp(i);
    return k + 1 == _points.size() ? _length : _step * static_cast<float>(k);
}

void VertexPath::Locate(float distance, std::size_t& index, float& fraction) const {
    index = 0;
    fraction = 0.0f;
    if (_points.size() < 2 || !(_step > 0.0f)) return;
    const float d = std::isnan(distance) ? 0.0f : std::clamp(distance, 0.0f, _length);
    const float f = d / _step;
    const std::size_t last = _points.size() - 2;
    index = std::min(static_cast<std::size_t>(f), last);
    fraction = std::clamp(f - static_cast<float>(index), 0.0f, 1.0f);
}

Vector3 VertexPath::GetPointAtDistance(float distance) const {
    if (_points.empty()) return Vector3();
    std::size_t i;
    float f;
    Locate(distance, i, f);
    const Vector3 p = _points.size() < 2 ? _points[0] : Vector3::Lerp(_points[i], _points[i + 1], f);
    return _space ? _space->TransformPoint(p) : p;
}

Vector3 VertexPath::GetDirectionAtDistance(float distance) const {
    if (_points.size() < 2) return SpaceRotation() * Vector3::forward();
    std::size_t i;
    float f;
    Locate(distance, i, f);
    const Vector3 t = Vector3::Lerp(_tangents[i], _tangents[i + 1], f).normalized();
    return SpaceRotation() * (t.sqrMagnitude() > 0 ? t : _tangents[i]);
}

Vector3 VertexPath::GetNormalAtDistance(float distance) const {
    return GetRotationAtDistance(distance) * Vector3::up();
}

Quaternion VertexPath::GetRotationAtDistance(float distance) const {
    if (_points.size() < 2) return SpaceRotation();
    std::size_t i;
    float f;
    Locate(distance, i, f);
    // Neighbouring vertices turn by small angles, where a normalised lerp matches a slerp.
    return SpaceRotation() * Quaternion::Lerp(_rotations[i], _rotations[i + 1], f);
}

float VertexPath::GetClosestDistanceAlongPath(Vector3 worldPoint) const {
    if (_points.size() < 2) return 0.0f;
    // In world space, so that the answer is right however the path object is placed.
    const Matrix4x4 toWorld = _space ? _space->localToWorldMatrix() : Matrix4x4::identity();
    const Quaternion turn = SpaceRotation();
    float best = Mathf::Infinity;
    float bestDistance = 0.0f;
    Vector3 a = toWorld.MultiplyPoint3x4(_points[0]);
    Vector3 ta = turn * _tangents[0];
    for (std::size_t i = 0; i + 1 < _points.size(); ++i) {
        const Vector3 b = toWorld.MultiplyPoint3x4(_points[i + 1]);
        const Vector3 tb = turn * _tangents[i + 1];
        // Between two vertices the path runs along the chord while its direction turns
        // from one tangent to the next. The closest place is where the direction there is
        // square to the offset: (a + (b-a) f - q) . (ta + (tb-ta) f) = 0, a quadratic in f.
        // (Projecting on the chord alone would drift for points well off a curve.)
        const Vector3 A = a - worldPoint;
        const Vector3 B = b - a;
        const Vector3 D = tb - ta;
        const float c2 = Vector3::Dot(B, D);
        const float c1 = Vector3::Dot(A, D) + Vector3::Dot(B, ta);
        const float c0 = Vector3::Dot(A, ta);
        // Inner vertices are found as roots of their neighbouring spans (the direction is
        // continuous there); only the path's two ends are candidates of their own, since a
        // vertex on a curve is nearer to a point outside it than the chord's root is.
        float candidates[4] = {i == 0 ? 0.0f : -1.0f, i + 2 == _points.size() ? 1.0f : -1.0f, -1.0f, -1.0f};
        // Solved without cancellation: c2 is often tiny (the tangents turn almost square
        // to the chord), which the textbook formula turns into noise.
        const float disc = c1 * c1 - 4.0f * c2 * c0;
        if (disc >= 0.0f) {
            const float q = -0.5f * (c1 + std::copysign(std::sqrt(disc), c1));
            if (q != 0.0f) candidates[2] = c0 / q;
            if (c2 != 0.0f) candidates[3] = q / c2;
        }
        for (float f : candidates) {
            if (!(f >= 0.0f && f <= 1.0f)) continue;
            const float d2 = (A + B * f).sqrMagnitude();
            if (d2 < best) {
                best = d2;
                const float d0 = _step * static_cast<float>(i);
                const float d1 = i + 2 == _points.size() ? _length : d0 + _step;
                bestDistance = d0 + (d1 - d0) * f;
            }
        }
        a = b;
        ta = tb;
    }
    if (best < Mathf::Infinity) return bestDistance;
    // No place square to the path (only possible with degenerate tangents): the nearest vertex.
    for (int i = 0; i < NumPoints(); ++i) {
        const float d2 = (toWorld.MultiplyPoint3x4(_points[static_cast<std::size_t>(i)]) - worldPoint).sqrMagnitude();
        if (d2 < best) {
            best = d2;
            bestDistance = GetDistance(i);
        }
    }
    return bestDistance;
}

}  // namespace platform
