#pragma once
// Road geometry along a vertex path: plain vertex and index lists that a mesh and a mesh
// collider can both take.
//
// The road's top surface is centred on the path, `width` across, facing the path normal;
// with a `thickness` it is a solid slab below the path (top, bottom, both sides and the
// two end caps, each face with its own vertices so that its edges stay sharp); with none
// it is the top surface alone. Triangles are wound like the rest of the engine's meshes
// (cross(b - a, c - a) points out of the front face). The top's u runs across (0 left, 1
// right) and v along in units of the width; the sides' u runs down from the top edge.

#include <cstdint>
#include <vector>

#include "platform/math/math.h"
#include "platform/path/vertex_path.h"

namespace platform {

struct RoadGeometry {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<std::uint32_t> indices;  // three per triangle

    // Appends a vertex and returns its index.
    std::uint32_t AddVertex(Vector3 position, Vector3 normal, Vector2 uv);
};

enum class RoadSpace {
    Local,  // relative to the path's object (for a mesh on that object)
    World,
};

// The road's frame at vertex `i` of the path: the centre line's point and direction, the
// normal the top faces, and the unit vector across the road to the right.
struct RoadFrame {
    Vector3 point, tangent, normal, right;
};
RoadFrame RoadFrameAt(const VertexPath& path, int i, RoadSpace space);

// Empty, with an error logged, for a path of fewer than two vertices or a width that is
// not positive; a negative thickness counts as none.
RoadGeometry BuildRoad(const VertexPath& path, float width, float thickness, RoadSpace space = RoadSpace::Local);
// The same road through the path vertices `rings` only (ascending indices, first and last
// included; others are ignored), for a drawn stand-in of a road whose collision keeps them
// all. Fewer than two usable indices give an empty geometry, with an error logged.
RoadGeometry BuildRoad(const VertexPath& path, const std::vector<int>& rings, float width, float thickness,
                       RoadSpace space = RoadSpace::Local);

// The path vertices that a road `width` across and `thickness` deep needs so that its
// corners and faces, drawn straight from one kept vertex to the next, stay within
// `tolerance` of the road through every vertex (and its faces within about a degree):
// long straight stretches keep their two ends, curves keep what their bend needs. Always
// holds the first and the last vertex; a tolerance that is not positive keeps them all.
std::vector<int> SimplifiedRings(const VertexPath& path, float width, float thickness, float tolerance,
                                 RoadSpace space = RoadSpace::Local);

}  // namespace platform
