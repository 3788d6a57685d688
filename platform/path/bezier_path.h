#pragma once
// A track's shape as authored: a chain of cubic Bezier segments through anchor points.
//
// Each anchor has a position and two handles, given as offsets from the anchor: `in`
// shapes the segment arriving at it, `out` the segment leaving it (segment i runs from
// anchor i through anchor i + out, anchor i+1 + in, to anchor i+1). An auto-smoothed path
// ignores the handles and derives them Catmull-Rom style: each anchor's handles lie along
// the line from its previous to its next anchor, a third of the adjacent segment's chord
// long (one-sided at the two ends), so any list of points makes a smooth curve.
//
// `angle` rolls the path normal about the tangent at that anchor, in degrees by the
// left-hand rule about the direction of travel (positive tips the normal towards the
// path's left); it is interpolated along each segment.
//
// In data (a TrackPath's "_anchors"), an anchor is either [x, y, z] (position only) or
// {"position": [x, y, z], "in": [..], "out": [..], "angle": degrees}, every key but
// "position" optional.

#include <string>
#include <vector>

#include "platform/data/fields.h"
#include "platform/math/math.h"

namespace platform {

struct PathAnchor {
    Vector3 position;
    Vector3 in;   // handle before the anchor, relative to it
    Vector3 out;  // handle after the anchor, relative to it
    float angle = 0.0f;
};

// One cubic segment: p0 -> p1 with control points c0, c1.
struct BezierSegment {
    Vector3 p0, c0, c1, p1;
    Vector3 Evaluate(float t) const;
    // d/dt of the position (not normalised; zero where a handle is zero-length at an end).
    Vector3 Derivative(float t) const;
};

// How the path normal (a vehicle's up) is carried along the path.
#define EVOLVE_PATH_NORMALS_MEMBERS(X)                                                       \
    /* Starts as world up made perpendicular to the first tangent, then turns as little */   \
    /* as possible from vertex to vertex (no twist of its own), plus the anchors' angles. */ \
    X(RotationMinimising)                                                                    \
    /* World up made perpendicular to the tangent at every vertex, plus the anchors' */      \
    /* angles (ill-defined where the path runs straight up or down). */                      \
    X(WorldUp)
EVOLVE_ENUM(PathNormals, int, EVOLVE_PATH_NORMALS_MEMBERS)

class BezierPath {
public:
    BezierPath() = default;
    explicit BezierPath(std::vector<PathAnchor> anchors, bool autoSmooth = false)
            : _anchors(std::move(anchors)), _autoSmooth(autoSmooth) {}
    // An auto-smoothed path through these points.
    static BezierPath Through(const std::vector<Vector3>& points);

    const std::vector<PathAnchor>& anchors() const { return _anchors; }
    bool autoSmooth() const { return _autoSmooth; }

    int NumSegments() const { return _anchors.size() < 2 ? 0 : static_cast<int>(_anchors.size()) - 1; }
    // The control points of segment i (derived for an auto-smoothed path).
    BezierSegment Segment(int i) const;

    // Empty when the path can be sampled; otherwise what is wrong with it.
    std::string Problem() const;

private:
    std::vector<PathAnchor> _anchors;
    bool _autoSmooth = false;
};

template <>
struct FieldTraits<PathAnchor> {
    static const char* Name() { return "PathAnchor"; }
    static void Read(PathAnchor& v, const Json& j, LoadContext& ctx);
    static Json Write(const PathAnchor& v);
    static void Copy(PathAnchor& d, const PathAnchor& s, CopyContext&) { d = s; }
};

}  // namespace platform
