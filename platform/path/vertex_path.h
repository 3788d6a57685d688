#pragma once
// A path sampled into evenly spaced vertices, for moving along it by distance.
//
// Vertices are spaced equally along the curve, at most the requested spacing apart (the
// spacing is shortened so that the last vertex falls exactly on the path's end). Each has
// a point, a unit tangent (the direction of travel) and a unit normal (the path's up,
// perpendicular to the tangent); between vertices the values are interpolated.
//
// Distances are measured along the path in its own units and are clamped to 0..length():
// the path stops at its ends and never wraps. Values are in world space when the path has
// a space (the transform of the object that holds it), following that transform as it
// moves; distances are not scaled by it (keep path objects at unit scale).
//
// An empty path (no anchors) answers the origin and identity; the one building it has
// logged why.

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/path/bezier_path.h"

namespace platform {

class Transform;

class VertexPath {
public:
    VertexPath() = default;
    // Samples `path` every `spacing` units or less. A spacing that is not positive, or
    // that would make a huge number of vertices, is replaced (with a warning logged).
    // Messages about the path start with `logName`.
    VertexPath(const BezierPath& path, float spacing, PathNormals normals = PathNormals::RotationMinimising,
               Transform* space = nullptr, const std::string& logName = "VertexPath");

    // The transform that places the path in the world (null: local = world).
    void SetSpace(Transform* space);

    bool empty() const { return _points.empty(); }
    float length() const { return _length; }
    // The distance between neighbouring vertices.
    float spacing() const { return _step; }
    int NumPoints() const { return static_cast<int>(_points.size()); }

    // Vertex i in world space (an index out of range is clamped, with an error logged).
    Vector3 GetPoint(int i) const;
    Vector3 GetTangent(int i) const;
    Vector3 GetNormal(int i) const;
    float GetDistance(int i) const;
    // Vertex i in the path's own space.
    Vector3 GetLocalPoint(int i) const { return _points.empty() ? Vector3() : _points[Clamp(i)]; }
    Vector3 GetLocalTangent(int i) const { return _tangents.empty() ? Vector3::forward() : _tangents[Clamp(i)]; }
    Vector3 GetLocalNormal(int i) const { return _normals.empty() ? Vector3::up() : _normals[Clamp(i)]; }

    Vector3 GetPointAtDistance(float distance) const;
    // The unit tangent there.
    Vector3 GetDirectionAtDistance(float distance) const;
    Vector3 GetNormalAtDistance(float distance) const;
    // Forward = the tangent, up = the path normal.
    Quaternion GetRotationAtDistance(float distance) const;

    // The distance along the path of the point on it closest to `worldPoint`.
    float GetClosestDistanceAlongPath(Vector3 worldPoint) const;
    Vector3 GetClosestPointOnPath(Vector3 worldPoint) const {
        return GetPointAtDistance(GetClosestDistanceAlongPath(worldPoint));
    }

private:
    std::size_t Clamp(int i) const;
    // Vertex index and fraction towards the next one for a distance.
    void Locate(float distance, std::size_t& index, float& fraction) const;
    Quaternion SpaceRotation() const;

    std::vector<Vector3> _points;
    std::vector<Vector3> _tangents;
    std::vector<Vector3> _normals;
    std::vector<Quaternion> _rotations;
    float _length = 0.0f;
    float _step = 0.0f;
    Ref<Transform> _space;
};

}  // namespace platform
