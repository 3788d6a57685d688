#pragma once
// A road authored as a path, a width and a thickness: when created, builds a solid road
// slab along a TrackPath into the MeshFilter of its own object (adding one if missing), so
// that the renderer and a mesh collider on that object both read it.
//
// The mesh is in this object's local space, also when the path sits on another object.
// Sub-mesh 0 is the slab (material slot 0). With `_edgeWidth` > 0, sub-mesh 1 holds a
// painted stripe along each edge; with `_dashLength` > 0, sub-mesh 2 holds a dashed centre
// line. Markings lie `_markingLift` above the surface; a renderer with fewer material slots
// simply leaves them undrawn.
//
// The filter's mesh keeps every vertex of the path, so that what collides with it drives
// exactly along the path. A MeshRenderer on the object is given a lighter mesh of its own
// to draw: the same road through only the path vertices that its bends need to stay within
// `_drawTolerance` (0 draws the filter's mesh).
//
// Scene data:
//     {"type": "RoadMesh", "_trackPath": {"ref": "track1"}, "_width": 36, "_thickness": 2,
//      "_edgeWidth": 1.2, "_dashLength": 6, "_dashGap": 8}
//
// It builds before other components of the scene are created (an early execution order),
// so a collider that reads the mesh when it is enabled finds it.

#include <memory>
#include <vector>

#include "platform/path/road_geometry.h"
#include "platform/path/track_path.h"
#include "platform/scene/component.h"

namespace platform {

class Mesh;

class RoadMesh : public Component {
public:
    static constexpr int kExecutionOrder = -500;

    RoadMesh();
    ~RoadMesh() override;

    // The built mesh (null before creation, or when the road could not be built).
    Mesh* mesh() const { return _mesh.get(); }
    // The mesh its renderer draws in place of mesh(), when it needs fewer vertices (else null).
    Mesh* drawMesh() const { return _drawMesh.get(); }
    // Builds the mesh again from the path and the fields; false (with an error logged, and
    // no mesh left on the filter) when there is no usable path.
    bool Rebuild();

    TrackPath* trackPath() const;
    void trackPath(TrackPath* value) { _trackPath = value; }
    float width() const { return _width; }
    void width(float value) { _width = value; }
    float thickness() const { return _thickness; }
    void thickness(float value) { _thickness = value; }
    float edgeWidth() const { return _edgeWidth; }
    void edgeWidth(float value) { _edgeWidth = value; }
    float drawTolerance() const { return _drawTolerance; }
    void drawTolerance(float value) { _drawTolerance = value; }
    void dashes(float length, float gap) {
        _dashLength = length;
        _dashGap = gap;
    }

    void OnCreate() override;

    static void Describe(TypeBuilder<RoadMesh>& t);

private:
    // The road through the path vertices `rings` into `mesh`; false when it cannot be built.
    bool Build(Mesh& mesh, const VertexPath& path, RoadSpace space, const std::vector<int>& rings) const;

    Ref<TrackPath> _trackPath;
    float _width = 10.0f;
    float _thickness = 1.0f;
    float _edgeWidth = 0.0f;
    float _dashLength = 0.0f;
    float _dashGap = 0.0f;
    float _markingLift = 0.05f;
    // Well under the markings' lift, so they never sink into the drawn slab.
    float _drawTolerance = 0.01f;

    std::unique_ptr<Mesh> _mesh;
    std::unique_ptr<Mesh> _drawMesh;
};

}  // namespace platform
