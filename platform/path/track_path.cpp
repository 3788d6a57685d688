/*
 * Samples the authored anchors into a vertex path on first request, or at once when a setter
 * changes them.
 */
#include "platform/path/track_path.h"

#include "platform/scene/scene_object.h"

namespace platform {

void TrackPath::Describe(TypeBuilder<TrackPath>& t) {
    t.Field("_anchors", &TrackPath::_anchors)
        .Field("_autoSmooth", &TrackPath::_autoSmooth)
        .Field("_spacing", &TrackPath::_spacing)
        .Field("_normals", &TrackPath::_normals);
}

const VertexPath& TrackPath::path() {
    if (!_built) Rebuild();
    return _path;
}

void TrackPath::Rebuild() {
    // Set even if the path proves unusable, so path() does not sample and log the error again at
    // every call.
    _built = true;
    _path = VertexPath(bezier(), _spacing, _normals, &transform(), "TrackPath on '" + sceneObject().name() + "'");
}

void TrackPath::SetAnchors(std::vector<PathAnchor> anchors, bool autoSmooth) {
    _anchors = std::move(anchors);
    _autoSmooth = autoSmooth;
    Rebuild();
}

void TrackPath::SetPoints(const std::vector<Vector3>& points) {
    SetAnchors(BezierPath::Through(points).anchors(), true);
}

void TrackPath::spacing(float value) {
    // Stored as given: for 0, VertexPath samples at 0.5 instead, yet spacing() still returns 0.
    _spacing = value;
    Rebuild();
}

void TrackPath::normals(PathNormals value) {
    _normals = value;
    Rebuild();
}

}  // namespace platform
