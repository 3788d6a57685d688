#include "platform/path/road_geometry.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"

namespace platform {

namespace {

struct Builder {
    RoadGeometry& g;

    std::uint32_t Add(Vector3 p, Vector3 n, Vector2 uv) { return g.AddVertex(p, n, uv); }
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        g.indices.push_back(a);
        g.indices.push_back(b);
        g.indices.push_back(c);
    }
};

}  // namespace

std::uint32_t RoadGeometry::AddVertex(Vector3 position, Vector3 normal, Vector2 uv) {
    vertices.push_back(position);
    normals.push_back(normal);
    uvs.push_back(uv);
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

RoadFrame RoadFrameAt(const VertexPath& path, int i, RoadSpace space) {
    const bool world = space == RoadSpace::World;
    RoadFrame f;
    f.point = world ? path.GetPoint(i) : path.GetLocalPoint(i);
    f.tangent = world ? path.GetTangent(i) : path.GetLocalTangent(i);
    f.normal = world ? path.GetNormal(i) : path.GetLocalNormal(i);
    f.right = Vector3::Cross(f.normal, f.tangent).normalized();
    return f;
}

RoadGeometry BuildRoad(const VertexPath& path, float width, float thickness, RoadSpace space) {
    RoadGeometry g;
    const int rings = path.NumPoints();
    if (rings < 2) {
        Log::Error("BuildRoad: the path has " + std::to_string(rings) + " vertices; a road needs at least two");
        return g;
    }
    if (!(width > 0.0f) || !std::isfinite(width)) {
        Log::Error("BuildRoad: width " + std::to_string(width) + " is not a positive number");
        return g;
    }
    if (!(thickness > 0.0f) || !std::isfinite(thickness)) thickness = 0.0f;
    const bool solid = thickness > 0.0f;

    const std::size_t perRing = solid ? 8 : 2;
    g.vertices.reserve(perRing * static_cast<std::size_t>(rings) + (solid ? 8 : 0));
    g.normals.reserve(g.vertices.capacity());
    g.uvs.reserve(g.vertices.capacity());
    g.indices.reserve((solid ? 24 : 6) * static_cast<std::size_t>(rings) + (solid ? 12 : 0));
    Builder b{g};

    // Every face is a strip of two vertices per ring, (a, b) across it; a strip's front
    // faces the way of cross(tangent, b - a).
    enum Face { Top, Bottom, Left, Right };
    const int faces = solid ? 4 : 1;
    const float half = width * 0.5f;
    for (int i = 0; i < rings; ++i) {
        const RoadFrame frame = RoadFrameAt(path, i, space);
        const Vector3 p = frame.point, n = frame.normal, r = frame.right;
        const float v = path.GetDistance(i) / width;
        const Vector3 left = p - r * half;
        const Vector3 right = p + r * half;
        const Vector3 down = n * thickness;
        for (int f = 0; f < faces; ++f) {
            switch (f) {
                case Top:
                    b.Add(left, n, {0, v});
                    b.Add(right, n, {1, v});
                    break;
                case Bottom:
                    b.Add(right - down, -n, {1, v});
                    b.Add(left - down, -n, {0, v});
                    break;
                case Left:
                    b.Add(left - down, -r, {1, v});
                    b.Add(left, -r, {0, v});
                    break;
                case Right:
                    b.Add(right, r, {0, v});
                    b.Add(right - down, r, {1, v});
                    break;
            }
        }
    }
    const auto stride = static_cast<std::uint32_t>(perRing);
    for (std::uint32_t i = 0; i + 1 < static_cast<std::uint32_t>(rings); ++i) {
        for (std::uint32_t f = 0; f < static_cast<std::uint32_t>(faces); ++f) {
            const std::uint32_t a0 = i * stride + 2 * f;
            const std::uint32_t b0 = a0 + 1;
            const std::uint32_t a1 = a0 + stride;
            const std::uint32_t b1 = b0 + stride;
            b.Triangle(a0, a1, b0);
            b.Triangle(b0, a1, b1);
        }
    }

    if (solid) {
        // End caps, facing back at the start and forward at the end.
        for (int end = 0; end < 2; ++end) {
            const int ring = end == 0 ? 0 : rings - 1;
            const Vector3 t = RoadFrameAt(path, ring, space).tangent;
            const Vector3 outward = end == 0 ? -t : t;
            const std::uint32_t base = static_cast<std::uint32_t>(ring) * stride;
            // Corners: top-left, top-right (from the top face), bottom-right, bottom-left.
            const Vector3 tl = g.vertices[base + 0];
            const Vector3 tr = g.vertices[base + 1];
            const Vector3 br = g.vertices[base + 2];
            const Vector3 bl = g.vertices[base + 3];
            const std::uint32_t c0 = b.Add(tl, outward, {0, 0});
            const std::uint32_t c1 = b.Add(tr, outward, {1, 0});
            const std::uint32_t c2 = b.Add(br, outward, {1, 1});
            const std::uint32_t c3 = b.Add(bl, outward, {0, 1});
            // Wind so that the front faces outward.
            if (Vector3::Dot(Vector3::Cross(tr - tl, br - tl), outward) >= 0) {
                b.Triangle(c0, c1, c2);
                b.Triangle(c0, c2, c3);
            } else {
                b.Triangle(c0, c2, c1);
                b.Triangle(c0, c3, c2);
            }
        }
    }
    return g;
}

}  // namespace platform
