#include "platform/path/road_geometry.h"

#include <algorithm>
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
    std::vector<int> all(static_cast<std::size_t>(std::max(0, path.NumPoints())));
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    return BuildRoad(path, all, width, thickness, space);
}

RoadGeometry BuildRoad(const VertexPath& path, const std::vector<int>& ringList, float width, float thickness,
                       RoadSpace space) {
    RoadGeometry g;
    // Ascending indices inside the path: anything else would fold the road back on itself.
    std::vector<int> ringIndex;
    ringIndex.reserve(ringList.size());
    for (int i : ringList)
        if (i >= 0 && i < path.NumPoints() && (ringIndex.empty() || i > ringIndex.back())) ringIndex.push_back(i);
    const int rings = static_cast<int>(ringIndex.size());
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
    for (int ring = 0; ring < rings; ++ring) {
        const int i = ringIndex[static_cast<std::size_t>(ring)];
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
            const Vector3 t = RoadFrameAt(path, ringIndex[static_cast<std::size_t>(ring)], space).tangent;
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

std::vector<int> SimplifiedRings(const VertexPath& path, float width, float thickness, float tolerance,
                                 RoadSpace space) {
    const int count = path.NumPoints();
    std::vector<int> kept;
    if (count <= 0) return kept;
    if (!(tolerance > 0.0f) || !std::isfinite(tolerance) || count <= 2) {
        kept.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) kept[static_cast<std::size_t>(i)] = i;
        return kept;
    }
    if (!(thickness > 0.0f) || !std::isfinite(thickness)) thickness = 0.0f;
    const float half = std::isfinite(width) ? std::fabs(width) * 0.5f : 0.0f;
    // A face may turn by about a degree before its light would show the difference.
    const float minCos = 0.99985f;
    std::vector<RoadFrame> frames(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) frames[static_cast<std::size_t>(i)] = RoadFrameAt(path, i, space);
    const auto corner = [&](const RoadFrame& f, int c) {
        const Vector3 across = f.right * ((c & 1) ? half : -half);
        return f.point + across - ((c & 2) ? f.normal * thickness : Vector3::zero());
    };
    // Whether every vertex strictly between a and b lies on the straight road from a to b.
    const auto spans = [&](int a, int b) {
        const RoadFrame& fa = frames[static_cast<std::size_t>(a)];
        const RoadFrame& fb = frames[static_cast<std::size_t>(b)];
        const float da = path.GetDistance(a), db = path.GetDistance(b);
        if (!(db > da)) return false;
        const int corners = thickness > 0.0f ? 4 : 2;
        for (int k = a + 1; k < b; ++k) {
            const RoadFrame& f = frames[static_cast<std::size_t>(k)];
            const float t = (path.GetDistance(k) - da) / (db - da);
            if (Vector3::Distance(Vector3::Lerp(fa.point, fb.point, t), f.point) > tolerance) return false;
            for (int c = 0; c < corners; ++c)
                if (Vector3::Distance(Vector3::Lerp(corner(fa, c), corner(fb, c), t), corner(f, c)) > tolerance)
                    return false;
            if (Vector3::Dot(f.normal, fa.normal) < minCos || Vector3::Dot(f.normal, fb.normal) < minCos ||
                Vector3::Dot(f.right, fa.right) < minCos || Vector3::Dot(f.right, fb.right) < minCos)
                return false;
        }
        return true;
    };
    // From each kept vertex reach far along the road while it stays straight: the span is
    // doubled while it holds, then halved back between the longest that held and the first
    // that did not. Any span that holds draws within the tolerance, so this costs a level's
    // load a few checks a span instead of one a vertex. Spans are capped so that a long
    // straight costs a bounded amount of checking.
    constexpr int kLongestSpan = 64;
    kept.push_back(0);
    int a = 0;
    while (a < count - 1) {
        const int last = std::min(count - 1, a + kLongestSpan);
        int good = a + 1;  // nothing lies between neighbours
        int step = 1;
        while (good + step <= last && spans(a, good + step)) {
            good += step;
            step *= 2;
        }
        int bad = std::min(good + step, last + 1);
        while (bad - good > 1) {
            const int mid = good + (bad - good) / 2;
            if (spans(a, mid)) {
                good = mid;
            } else {
                bad = mid;
            }
        }
        kept.push_back(good);
        a = good;
    }
    return kept;
}

}  // namespace platform
