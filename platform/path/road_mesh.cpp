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
        .Field("_drawTolerance", &RoadMesh::_drawTolerance)
        .ExecutionOrder(kExecutionOrder);
}

TrackPath* RoadMesh::trackPath() const {
    if (TrackPath* p = _trackPath.get()) return p;
    return GetComponent<TrackPath>();
}

void RoadMesh::OnCreate() { Rebuild(); }

namespace {

// All path vertices, in order.
std::vector<int> EveryRing(const VertexPath& path) {
    std::vector<int> all(static_cast<std::size_t>(std::max(0, path.NumPoints())));
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    return all;
}

// Whether the stretch of road that starts at path vertex `i` is painted with a dash.
bool OnDash(const VertexPath& path, int i, float length, float period) {
    return std::fmod(path.GetDistance(i), period) < length;
}

// `rings` and, merged in, the vertices where a dash starts or stops, so that every span
// between two of them is all dash or all gap.
std::vector<int> WithDashEnds(const VertexPath& path, const std::vector<int>& rings, float length, float period) {
    std::vector<int> out;
    out.reserve(rings.size() * 2);
    std::size_t next = 0;
    for (int i = 0; i < path.NumPoints(); ++i) {
        const bool listed = next < rings.size() && rings[next] == i;
        if (listed) ++next;
        if (listed || (i > 0 && i + 1 < path.NumPoints() &&
                       OnDash(path, i, length, period) != OnDash(path, i - 1, length, period)))
            out.push_back(i);
    }
    return out;
}

}  // namespace

bool RoadMesh::Build(Mesh& mesh, const VertexPath& path, RoadSpace space, const std::vector<int>& rings) const {
    RoadGeometry g = BuildRoad(path, rings, _width, _thickness, space);
    if (g.vertices.empty()) return false;
    std::vector<std::uint32_t> slab = std::move(g.indices);
    g.indices.clear();

    Markings marks{g, path, space, _markingLift};
    const float half = _width * 0.5f;
    std::vector<std::uint32_t> edges;
    if (_edgeWidth > 0.0f && std::isfinite(_edgeWidth)) {
        const float w = std::min(_edgeWidth, half);
        edges.reserve(rings.size() * 12);
        for (std::size_t k = 0; k + 1 < rings.size(); ++k) {
            marks.Quad(edges, rings[k], rings[k + 1], -half, -half + w);
            marks.Quad(edges, rings[k], rings[k + 1], half - w, half);
        }
    }
    std::vector<std::uint32_t> dashes;
    if (_dashLength > 0.0f && std::isfinite(_dashLength)) {
        const float period = _dashLength + std::max(0.0f, std::isfinite(_dashGap) ? _dashGap : 0.0f);
        const float w = std::min(_edgeWidth > 0.0f ? _edgeWidth : _width * 0.03f, half) * 0.5f;
        const std::vector<int> dashRings = WithDashEnds(path, rings, _dashLength, period);
        for (std::size_t k = 0; k + 1 < dashRings.size(); ++k)
            if (OnDash(path, dashRings[k], _dashLength, period))
                marks.Quad(dashes, dashRings[k], dashRings[k + 1], -w, w);
    }

    if (space == RoadSpace::World) {
        const Transform& self = transform();
        for (Vector3& v : g.vertices) v = self.InverseTransformPoint(v);
        for (Vector3& n : g.normals) n = self.InverseTransformDirection(n);
    }
    mesh.Clear();
    mesh.vertices(std::move(g.vertices));
    mesh.normals(std::move(g.normals));
    mesh.uv(std::move(g.uvs));
    mesh.SetIndices(slab, 0);
    if (!edges.empty() || !dashes.empty()) mesh.SetIndices(edges, 1);
    if (!dashes.empty()) mesh.SetIndices(dashes, 2);
    return true;
}

bool RoadMesh::Rebuild() {
    const std::string who = "[RoadMesh:" + sceneObject().name() + "] ";
    auto* filter = GetComponent<MeshFilter>();
    if (!filter) filter = AddComponent<MeshFilter>();
    auto* renderer = GetComponent<MeshRenderer>();
    const auto fail = [&]() {
        filter->sharedMesh(nullptr);
        if (renderer && _drawMesh && renderer->ownMesh() == _drawMesh.get()) renderer->mesh(nullptr);
        _mesh.reset();
        _drawMesh.reset();
        return false;
    };
    TrackPath* track = trackPath();
    if (!track) {
        Log::Error(who + "no TrackPath: set _trackPath or put one on the same object; no road is built");
        return fail();
    }
    const VertexPath& path = track->path();
    // The path's own frame when it sits on this object; otherwise built in the world and
    // brought into this object's frame.
    const bool world = &track->sceneObject() != &sceneObject();
    const RoadSpace space = world ? RoadSpace::World : RoadSpace::Local;
    if (!_mesh) _mesh = std::make_unique<Mesh>();
    if (!Build(*_mesh, path, space, EveryRing(path))) {
        Log::Error(who + "the road along '" + track->sceneObject().name() + "' could not be built");
        return fail();
    }
    _mesh->name("Road " + sceneObject().name());
    filter->sharedMesh(_mesh.get());

    // What is drawn leaves out the path vertices that straight stretches do not need; the
    // filter's mesh, which colliders read, keeps every one so the road drives the same.
    const std::vector<int> drawn = SimplifiedRings(path, _width, _thickness, _drawTolerance, space);
    if (renderer && static_cast<int>(drawn.size()) < path.NumPoints()) {
        if (!_drawMesh) _drawMesh = std::make_unique<Mesh>();
        if (Build(*_drawMesh, path, space, drawn)) {
            _drawMesh->name("Road " + sceneObject().name() + " (drawn)");
            renderer->mesh(_drawMesh.get());
            return true;
        }
    }
    if (renderer && _drawMesh && renderer->ownMesh() == _drawMesh.get()) renderer->mesh(nullptr);
    _drawMesh.reset();
    return true;
}

}  // namespace platform
