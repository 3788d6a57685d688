// Road geometry along vertex paths: the slab's shape, winding that agrees with its
// normals, texture coordinates, spaces, and refusal of unusable sizes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/log.h"
#include "platform/path/road_geometry.h"
#include "platform/path/track_path.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Builds roads with BuildRoad from sampled paths and checks the returned vertex, normal, uv and
// index arrays directly, without a mesh or renderer. The tests rely on one layout: the vertices of
// ring i start at i times the vertices per ring, the top left and top right edges come first, and
// the end caps follow the last ring. The solid and curved cases share one winding check.
class Roads : public testsupport::EngineTest {};

// Every triangle faces the way its corners' normals point (and indices are in range).
void ExpectWindingMatchesNormals(const RoadGeometry& g) {
    ASSERT_EQ(g.indices.size() % 3, 0u);
    ASSERT_EQ(g.normals.size(), g.vertices.size());
    ASSERT_EQ(g.uvs.size(), g.vertices.size());
    for (std::size_t i = 0; i < g.indices.size(); i += 3) {
        // Range checks come before the reads below, as a bad index would read past the array. A
        // failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_LT(g.indices[i], g.vertices.size());
        ASSERT_LT(g.indices[i + 1], g.vertices.size());
        ASSERT_LT(g.indices[i + 2], g.vertices.size());
        const Vector3 a = g.vertices[g.indices[i]];
        const Vector3 b = g.vertices[g.indices[i + 1]];
        const Vector3 c = g.vertices[g.indices[i + 2]];
        const Vector3 face = Vector3::Cross(b - a, c - a).normalized();
        // 0.99 allows about 8 degrees, because on a bend the corner normals follow the path while
        // the face is flat.
        for (int k = 0; k < 3; ++k)
            ASSERT_GT(Vector3::Dot(face, g.normals[g.indices[i + static_cast<std::size_t>(k)]]), 0.99f)
                << "triangle " << i / 3;
    }
}

TEST_F(Roads, ASolidRoadIsASlabUnderThePathWoundOutward) {
    const VertexPath path(BezierPath::Through({{0, 0, 0}, {0, 0, 10}}), 1.0f);
    const RoadGeometry g = BuildRoad(path, 4.0f, 0.5f);
    const std::size_t rings = static_cast<std::size_t>(path.NumPoints());
    // 11 path points give 8 * 11 + 8 = 96 vertices and 4 * 6 * 10 + 12 = 252 indices.
    EXPECT_EQ(g.vertices.size(), 8 * rings + 8);               // four faces of two per ring, two caps
    EXPECT_EQ(g.indices.size(), 4 * 6 * (rings - 1) + 2 * 6);  // two triangles per face per span
    ExpectWindingMatchesNormals(g);
    Bounds box{g.vertices[0], Vector3()};
    for (const Vector3& v : g.vertices) box.Encapsulate(v);
    EXPECT_EQ(box.min(), Vector3(-2, -0.5f, 0));
    EXPECT_EQ(box.max(), Vector3(2, 0, 10));
    // The top: u across (0 left, 1 right), v along in widths.
    float topV = 0.0f;
    for (std::size_t i = 0; i < g.vertices.size(); ++i) {
        if (g.normals[i] != Vector3::up()) continue;
        EXPECT_FLOAT_EQ(g.vertices[i].y, 0.0f);
        EXPECT_FLOAT_EQ(g.uvs[i].x, g.vertices[i].x < 0 ? 0.0f : 1.0f);
        EXPECT_NEAR(g.uvs[i].y, g.vertices[i].z / 4.0f, 1e-5f);
        // Also proves that the loop met top vertices: had none matched, topV would stay 0 and miss
        // 10 / 4 = 2.5.
        topV = std::max(topV, g.uvs[i].y);
    }
    EXPECT_FLOAT_EQ(topV, 2.5f);
}

TEST_F(Roads, CurvedAndThinRoadsKeepTheirWinding) {
    struct Case {
        float thickness;
        std::size_t perRing;
    };
    const VertexPath curve(BezierPath::Through({{0, 0, 0}, {0, 2, 20}, {20, 0, 30}, {25, -3, 60}}), 0.5f);
    // A thickness of zero or less leaves just the top surface: two vertices per ring and no caps.
    for (const Case c : {Case{1.0f, 8}, Case{0.0f, 2}, Case{-1.0f, 2}}) {
        SCOPED_TRACE(c.thickness);
        const RoadGeometry g = BuildRoad(curve, 6.0f, c.thickness);
        EXPECT_EQ(g.vertices.size(),
                  c.perRing * static_cast<std::size_t>(curve.NumPoints()) + (c.perRing == 8 ? 8 : 0));
        ExpectWindingMatchesNormals(g);
        // Each ring's top edge is the path's width across, centred on the path.
        for (int i = 0; i < curve.NumPoints(); i += 17) {
            // The top edge pair leads the ring in both layouts, so one offset serves 8 and 2 per
            // ring.
            const std::size_t at = c.perRing * static_cast<std::size_t>(i);
            EXPECT_NEAR(Vector3::Distance(g.vertices[at], g.vertices[at + 1]), 6.0f, 1e-3f);
            EXPECT_EQ((g.vertices[at] + g.vertices[at + 1]) * 0.5f, curve.GetLocalPoint(i));
        }
    }
}

TEST_F(Roads, LocalOrWorldSpace) {
    SceneObject* o = SceneObject::Create("Road");
    o->transform().position(Vector3(0, 10, 0));
    auto* track = o->AddComponent<TrackPath>();
    track->SetPoints({{0, 0, 0}, {0, 0, 10}});
    // Without a space argument the vertices stay in the track's own frame, so its height of 10
    // shows only in the world version.
    const RoadGeometry local = BuildRoad(track->path(), 2.0f, 0.0f);
    const RoadGeometry world = BuildRoad(track->path(), 2.0f, 0.0f, RoadSpace::World);
    ASSERT_EQ(local.vertices.size(), world.vertices.size());
    EXPECT_EQ(local.vertices[0], Vector3(-1, 0, 0));
    EXPECT_EQ(world.vertices[0], Vector3(-1, 10, 0));
}

TEST_F(Roads, UnusableSizesGiveNoGeometryAndAnError) {
    const VertexPath path(BezierPath::Through({{0, 0, 0}, {0, 0, 10}}), 1.0f);
    // NaN compares false with everything, so a plain "width <= 0" test would not catch it.
    for (float width : {0.0f, -2.0f, std::nanf("")}) {
        // A fresh capture per width keeps an earlier error from satisfying this check.
        LogCapture log;
        const RoadGeometry g = BuildRoad(path, width, 1.0f);
        EXPECT_TRUE(g.vertices.empty());
        EXPECT_TRUE(g.indices.empty());
        EXPECT_TRUE(log.Contains(LogType::Error, "width"));
    }
    LogCapture log;
    // The width is valid here, so the empty path alone causes the error.
    EXPECT_TRUE(BuildRoad(VertexPath(), 2.0f, 1.0f).vertices.empty());
    EXPECT_TRUE(log.Contains(LogType::Error, "at least two"));
}

}  // namespace
