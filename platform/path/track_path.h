#pragma once
// A track's path as a component: the authored Bezier path in its object's local space,
// and the evenly spaced vertex path sampled from it, which follows the object's transform.
//
// Scene data:
//     {"type": "TrackPath", "_spacing": 0.5, "_autoSmooth": true, "_normals": "RotationMinimising",
//      "_anchors": [[0, 0, 0], [0, 0, 50], {"position": [20, 0, 80], "angle": 10}]}
// (anchor format: see bezier_path.h). The vertex path is built the first time it is asked
// for; after changing the path at run time call Rebuild (the setters do).

#include <vector>

#include "platform/path/bezier_path.h"
#include "platform/path/vertex_path.h"
#include "platform/scene/component.h"

namespace platform {

class TrackPath : public Component {
public:
    static void Describe(TypeBuilder<TrackPath>& t);

    // The sampled path in world space.
    const VertexPath& path();
    BezierPath bezier() const { return BezierPath(_anchors, _autoSmooth); }

    const std::vector<PathAnchor>& anchors() const { return _anchors; }
    void SetAnchors(std::vector<PathAnchor> anchors, bool autoSmooth);
    // An auto-smoothed path through these points.
    void SetPoints(const std::vector<Vector3>& points);
    float spacing() const { return _spacing; }
    void spacing(float value);
    PathNormals normals() const { return _normals; }
    void normals(PathNormals value);

    // Samples the path again from the authored fields.
    void Rebuild();

private:
    std::vector<PathAnchor> _anchors;
    bool _autoSmooth = true;
    float _spacing = 0.5f;
    PathNormals _normals = PathNormals::RotationMinimising;

    VertexPath _path;
    bool _built = false;
};

}  // namespace platform
