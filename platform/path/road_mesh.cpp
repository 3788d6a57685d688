#include "platform/path/road_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/path/road_geometry.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"

namespace platform {

namespace {

// Flat strips lying on the road: the markings share the slab's frame at each ring.
struct Markings {
    RoadGeometry& g;
    const VertexPath& path;
    RoadSpace space;
    float lift;

    // A quad from ring i to ring j across [from, to] (offsets to the right of the path),
    // wound like the slab's top.
    void Quad(std::vector<std::uint32_t>& out, int i, int j, float from, float to) {
        const RoadFrame f0 = RoadFrameAt(path, i, space), f1 = RoadFrameAt(path, j, space);
        const Vector3 p0 = f0.point + f0.normal * lift, p1 = f1.point + f1.normal * lift;
        const float v0 = path.GetDistance(i);
        const float v1 = path.GetDistance(j);
        const std::uint32_t a0 = g.AddVertex(p0 + f0.right * from, f0.normal, {0, v0});
        const std::uint32_t b0 = g.AddVertex(p0 + f0.right * to, f0.normal, {1, v0});
        const std::uint32_t a1 = g.AddVertex(p1 + f1.right * from, f1.normal, {0, v1});
        const std::uint32_t b1 = g.AddVertex(p1 + f1.right * to, f1.normal, {1, v1});
        out.insert(out.end(), {a0, a1, b0, b0, a1, b1});
    }
};

}  // namespace

RoadMesh::RoadMesh() = default;
RoadMesh::~RoadMesh() = default;

void RoadMesh::Describe(TypeBuilder<RoadMesh>& t) {
    t.Field("_trackPath", &RoadMesh::_trackPath)
        .Field("_width", &RoadMesh::_width)
        .Field("_thickness", &RoadMesh::_thickness)
        .Field("_edgeWidth", &RoadMesh::_edgeWidth)
        .Field("_dashLength", &RoadMesh::_dashLength)
        .Field("_dashGap", &RoadMesh::_dashGap)
        .Field("_markingLift", &RoadMesh::_markingLift)
        .ExecutionOrder(kExecutionOrder);
}

TrackPath* RoadMesh::trackPath() const {
    if (TrackPath* p = _trackPath.get()) return p;
    return GetComponent<TrackPath>();
}

void RoadMesh::OnCreate() { Rebuild(); }

bool RoadMesh::Rebuild() {
    const std::string who = "[RoadMesh:" + sceneObject().name() + "] ";
    auto* filter = GetComponent<MeshFilter>();
    if (!filter) filter = AddComponent<MeshFilter>();
    TrackPath* track = trackPath();
    if (!track) {
        Log::Error(who + "no TrackPath: set _trackPath or put one on the same object; no road is built");
        filter->sharedMesh(nullptr);
        _mesh.reset();
        return false;
    }
    const VertexPath& path = track->path();
    // The path's own frame when it sits on this object; otherwise built in the world and
    // brought into this object's frame.
    const bool world = &track->sceneObject() != &sceneObject();
    const RoadSpace space = world ? RoadSpace::World : RoadSpace::Local;
    RoadGeometry g = BuildRoad(path, _width, _thickness, space);
    if (g.vertices.empty()) {
        Log::Error(who + "the road along '" + track->sceneObject().name() + "' could not be built");
        filter->sharedMesh(nullptr);
        _mesh.reset();
        return false;
    }
    std::vector<std::uint32_t> slab = std::move(g.indices);
    g.indices.clear();

    Markings marks{g, path, space, _markingLift};
    const int rings = path.NumPoints();
    const float half = _width * 0.5f;
    std::vector<std::uint32_t> edges;
    if (_edgeWidth > 0.0f && std::isfinite(_edgeWidth)) {
        const float w = std::min(_edgeWidth, half);
        edges.reserve(static_cast<std::size_t>(rings) * 12);
        for (int i = 0; i + 1 < rings; ++i) {
            marks.Quad(edges, i, i + 1, -half, -half + w);
            marks.Quad(edges, i, i + 1, half - w, half);
        }
    }
    std::vector<std::uint32_t> dashes;
    if (_dashLength > 0.0f && std::isfinite(_dashLength)) {
        const float period = _dashLength + std::max(0.0f, std::isfinite(_dashGap) ? _dashGap : 0.0f);
        const float w = std::min(_edgeWidth > 0.0f ? _edgeWidth : _width * 0.03f, half) * 0.5f;
        for (int i = 0; i + 1 < rings; ++i)
            if (std::fmod(path.GetDistance(i), period) < _dashLength) marks.Quad(dashes, i, i + 1, -w, w);
    }

    if (world) {
        const Transform& self = transform();
        for (Vector3& v : g.vertices) v = self.InverseTransformPoint(v);
        for (Vector3& n : g.normals) n = self.InverseTransformDirection(n);
    }
    if (!_mesh) _mesh = std::make_unique<Mesh>();
    _mesh->Clear();
    _mesh->name("Road " + sceneObject().name());
    _mesh->vertices(std::move(g.vertices));
    _mesh->normals(std::move(g.normals));
    _mesh->uv(std::move(g.uvs));
    _mesh->SetIndices(slab, 0);
    if (!edges.empty() || !dashes.empty()) _mesh->SetIndices(edges, 1);
    if (!dashes.empty()) _mesh->SetIndices(dashes, 2);
    filter->sharedMesh(_mesh.get());
    return true;
}

}  // namespace platform
