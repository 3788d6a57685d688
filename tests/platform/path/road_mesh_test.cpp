// Roads authored as a path + width + thickness: the mesh a scene load builds, where it lies,
// its markings, and a road without a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/path/road_mesh.h"
#include "platform/path/track_path.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Reads the mesh of its object's filter when enabled, as a road collider does; listed
// before the road on its object, so only the road's early build gives it a mesh.
class MeshReader : public Component {
public:
    static inline int vertices = -1;
    void OnEnable() override {
        auto* f = GetComponent<MeshFilter>();
        vertices = f && f->sharedMesh() ? f->sharedMesh()->vertexCount() : 0;
    }
    static void Describe(TypeBuilder<MeshReader>&) {}
};
[[maybe_unused]] const bool kMeshReaderRegistered = platform::RegisterComponent<MeshReader>();

class RoadMeshes : public testsupport::EngineTest {
protected:
    SceneObject* Root(const std::string& name) {
        for (SceneObject* o : SceneManager::GetActiveScene()->rootObjects())
            if (o->name() == name) return o;
        return nullptr;
    }
    static Bounds BoundsOf(const Mesh& m, const Transform& t) {
        Bounds b{t.TransformPoint(m.vertices()[0]), Vector3()};
        for (const Vector3& v : m.vertices()) b.Encapsulate(t.TransformPoint(v));
        return b;
    }
};

TEST_F(RoadMeshes, ASceneLoadBuildsTheRoadAlongItsOwnPathBeforeOthersReadIt) {
    WriteAsset("scenes/Road.json", R"({"objects": [
        {"name": "Road", "position": [5, 2, 0], "components": [
            {"type": "MeshReader"},
            {"type": "TrackPath", "_spacing": 1, "_anchors": [[0, 0, 0], [0, 0, 20], [10, 4, 60], [0, 0, 100], [0, 0, 120]]},
            {"type": "RoadMesh", "_width": 20, "_thickness": 2},
            {"type": "MeshFilter"},
            {"type": "MeshRenderer", "_materials": [null]}]}
    ]})");
    MeshReader::vertices = -1;
    LogCapture log;
    ASSERT_NE(SceneManager::LoadSceneImmediate("Road"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 0);
    SceneObject* road = Root("Road");
    ASSERT_NE(road, nullptr);
    auto* rm = road->GetComponent<RoadMesh>();
    auto* track = road->GetComponent<TrackPath>();
    ASSERT_NE(rm->mesh(), nullptr);
    EXPECT_EQ(road->GetComponent<MeshFilter>()->sharedMesh(), rm->mesh());
    // The renderer draws its own lighter copy; colliders read the filter's.
    ASSERT_NE(rm->drawMesh(), nullptr);
    EXPECT_EQ(road->GetComponent<MeshRenderer>()->mesh(), rm->drawMesh());

    // A solid slab: eight vertices per path vertex and two end caps; one sub-mesh.
    const int rings = track->path().NumPoints();
    EXPECT_GT(rings, 100);
    EXPECT_EQ(rm->mesh()->vertexCount(), 8 * rings + 8);
    EXPECT_EQ(rm->mesh()->subMeshCount(), 1);
    EXPECT_EQ(MeshReader::vertices, rm->mesh()->vertexCount());

    // The slab follows the path in the world: from z 0 to 120, bulging towards +x, its
    // top at the path and its bottom two units lower.
    const Bounds b = BoundsOf(*rm->mesh(), road->transform());
    EXPECT_NEAR(b.min().z, 0.0f, 0.5f);
    EXPECT_NEAR(b.max().z, 120.0f, 0.5f);
    EXPECT_NEAR(b.min().x, 5.0f - 10.0f, 0.5f);
    EXPECT_GT(b.max().x, 5.0f + 10.0f + 5.0f);
    EXPECT_GT(b.max().y, 2.0f + 3.0f);
    EXPECT_NEAR(b.min().y, 2.0f - 2.0f, 0.5f);
    for (int i = 0; i < rings; i += 25) {
        // Top edges of ring i straddle the path point, the road's width apart.
        const Vector3 left = road->transform().TransformPoint(rm->mesh()->vertices()[static_cast<std::size_t>(8 * i)]);
        const Vector3 right =
            road->transform().TransformPoint(rm->mesh()->vertices()[static_cast<std::size_t>(8 * i + 1)]);
        EXPECT_LT(Vector3::Distance((left + right) * 0.5f, track->path().GetPoint(i)), 1e-3f);
        EXPECT_NEAR(Vector3::Distance(left, right), 20.0f, 1e-3f);
    }
}

TEST_F(RoadMeshes, APathOnAnotherObjectIsBroughtIntoTheRoadsFrameWithMarkings) {
    WriteAsset("scenes/Road.json", R"({"objects": [
        {"name": "Track", "id": "t", "position": [0, 0, 100], "rotation": [0, 90, 0],
         "components": [{"type": "TrackPath", "_spacing": 2, "_anchors": [[0, 0, 0], [0, 0, 200]]}]},
        {"name": "Road", "position": [-50, 10, 0], "components": [
            {"type": "RoadMesh", "_trackPath": {"ref": "t"}, "_width": 30, "_thickness": 1,
             "_edgeWidth": 1, "_dashLength": 5, "_dashGap": 15}]}
    ]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Road"), nullptr);
    SceneObject* road = Root("Road");
    auto* rm = road->GetComponent<RoadMesh>();
    ASSERT_NE(road->GetComponent<MeshFilter>(), nullptr);  // added when missing
    ASSERT_NE(rm->mesh(), nullptr);
    // Turned a quarter to the right, the track runs along world +x from (0, 0, 100).
    const Bounds b = BoundsOf(*rm->mesh(), road->transform());
    EXPECT_NEAR(b.min().x, 0.0f, 1e-2f);
    EXPECT_NEAR(b.max().x, 200.0f, 1e-2f);
    EXPECT_NEAR(b.min().z, 100.0f - 15.0f, 1e-2f);
    EXPECT_NEAR(b.max().z, 100.0f + 15.0f, 1e-2f);
    EXPECT_NEAR(b.max().y, 0.05f, 1e-3f);  // the markings' lift
    EXPECT_NEAR(b.min().y, -1.0f, 1e-3f);

    // 100 spans of 2 units: two edge stripes per span; a 5-unit dash every 20 units
    // covers the spans starting at 0, 2 and 4 of every 20.
    ASSERT_EQ(rm->mesh()->subMeshCount(), 3);
    EXPECT_EQ(rm->mesh()->triangleCount(1), 2 * 2 * 100);
    EXPECT_EQ(rm->mesh()->triangleCount(2), 2 * 30);
    for (std::uint32_t i : rm->mesh()->GetIndices(1)) {
        // Stripes lie within a unit of either edge.
        const Vector3 p = road->transform().TransformPoint(rm->mesh()->vertices()[i]);
        EXPECT_GE(std::abs(p.z - 100.0f), 14.0f - 1e-3f);
    }
}

// Distance from p to the polyline through every `stride`-th vertex of m from `first` on.
float DistanceToPolyline(const Vector3& p, const Mesh& m, int first, int stride, int count) {
    float best = 1e30f;
    for (int k = 0; k + 1 < count; ++k) {
        const Vector3 a = m.vertices()[static_cast<std::size_t>(first + stride * k)];
        const Vector3 b = m.vertices()[static_cast<std::size_t>(first + stride * (k + 1))];
        const Vector3 ab = b - a;
        const float t = std::clamp(Vector3::Dot(p - a, ab) / std::max(1e-12f, ab.sqrMagnitude()), 0.0f, 1.0f);
        best = std::min(best, Vector3::Distance(p, a + ab * t));
    }
    return best;
}

float Area(const Mesh& m, int subMesh) {
    float area = 0;
    const std::vector<std::uint32_t> tri = m.GetIndices(subMesh);
    for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
        const Vector3 a = m.vertices()[tri[i]], b = m.vertices()[tri[i + 1]], c = m.vertices()[tri[i + 2]];
        area += 0.5f * Vector3::Cross(b - a, c - a).magnitude();
    }
    return area;
}

// What is drawn keeps only the path vertices the bends need, stays within the tolerance of
// the road the colliders get, and paints the same markings.
TEST_F(RoadMeshes, TheDrawnRoadIsLighterAndStaysOnTheCollidersRoad) {
    WriteAsset("scenes/Road.json", R"({"objects": [
        {"name": "Curvy", "components": [
            {"type": "TrackPath", "_spacing": 1, "_anchors": [[0, 0, 0], [0, 0, 80], [30, 6, 160], [30, 6, 240], [0, 0, 320]]},
            {"type": "RoadMesh", "_width": 20, "_thickness": 2, "_edgeWidth": 1, "_dashLength": 4, "_dashGap": 6},
            {"type": "MeshRenderer", "_materials": [null, null, null]}]},
        {"name": "Straight", "components": [
            {"type": "TrackPath", "_spacing": 1, "_anchors": [[0, 0, 0], [0, 0, 200]]},
            {"type": "RoadMesh", "_width": 20, "_thickness": 2},
            {"type": "MeshRenderer", "_materials": [null]}]},
        {"name": "Exact", "components": [
            {"type": "TrackPath", "_spacing": 1, "_anchors": [[0, 0, 0], [0, 0, 200]]},
            {"type": "RoadMesh", "_width": 20, "_thickness": 2, "_drawTolerance": 0},
            {"type": "MeshRenderer", "_materials": [null]}]}
    ]})");
    LogCapture log;
    ASSERT_NE(SceneManager::LoadSceneImmediate("Road"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 0);

    auto* curvy = Root("Curvy")->GetComponent<RoadMesh>();
    const int rings = Root("Curvy")->GetComponent<TrackPath>()->path().NumPoints();
    const Mesh& full = *curvy->mesh();
    ASSERT_NE(curvy->drawMesh(), nullptr);
    const Mesh& drawn = *curvy->drawMesh();
    EXPECT_EQ(full.vertexCount(), 8 * rings + 8 + 4 * (full.triangleCount(1) + full.triangleCount(2)) / 2);
    const int kept = (drawn.vertexCount() - 4 * (drawn.triangleCount(1) + drawn.triangleCount(2)) / 2 - 8) / 8;
    EXPECT_LT(drawn.triangleCount(0), full.triangleCount(0) / 2);
    EXPECT_LT(kept, rings / 2);
    // Both top edges and both bottom edges of every path vertex lie on the drawn road.
    float worst = 0;
    for (int i = 0; i < rings; ++i)
        for (int corner : {0, 1}) {
            const Vector3 top = full.vertices()[static_cast<std::size_t>(8 * i + corner)];
            worst = std::max(worst, DistanceToPolyline(top, drawn, corner, 8, kept));
            const Vector3 bottom = full.vertices()[static_cast<std::size_t>(8 * i + 2 + corner)];
            worst = std::max(worst, DistanceToPolyline(bottom, drawn, 2 + corner, 8, kept));
        }
    EXPECT_LE(worst, curvy->drawTolerance() * 1.01f);
    EXPECT_GT(worst, 0.0f) << "the curves were simplified at all";
    // The markings cover the same: the edge stripes and every dash.
    for (int sub : {1, 2}) EXPECT_NEAR(Area(drawn, sub), Area(full, sub), Area(full, sub) * 0.002f) << sub;

    // A straight stretch keeps a vertex every 64 at most; a tolerance of 0 draws the
    // colliders' road itself.
    auto* straight = Root("Straight")->GetComponent<RoadMesh>();
    ASSERT_NE(straight->drawMesh(), nullptr);
    EXPECT_LE(straight->drawMesh()->vertexCount(), 8 * (200 / 64 + 2) + 8);
    EXPECT_EQ(straight->mesh()->vertexCount(), 8 * 201 + 8);
    auto* exact = Root("Exact")->GetComponent<RoadMesh>();
    EXPECT_EQ(exact->drawMesh(), nullptr);
    EXPECT_EQ(Root("Exact")->GetComponent<MeshRenderer>()->mesh(), exact->mesh());
}

TEST_F(RoadMeshes, NoPathLogsAnErrorAndBuildsNothing) {
    WriteAsset("scenes/Road.json", R"({"objects": [
        {"name": "Lonely", "components": [{"type": "RoadMesh"}, {"type": "MeshFilter"}]},
        {"name": "Short", "components": [{"type": "TrackPath", "_anchors": [[0, 0, 0]]}, {"type": "RoadMesh"}]}
    ]})");
    LogCapture log;
    ASSERT_NE(SceneManager::LoadSceneImmediate("Road"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "[RoadMesh:Lonely] no TrackPath"));
    EXPECT_TRUE(log.Contains(LogType::Error, "[RoadMesh:Short] the road along 'Short' could not be built"));
    for (const char* name : {"Lonely", "Short"}) {
        SceneObject* o = Root(name);
        EXPECT_EQ(o->GetComponent<RoadMesh>()->mesh(), nullptr) << name;
        EXPECT_EQ(o->GetComponent<MeshFilter>()->sharedMesh(), nullptr) << name;
    }
    Frames(2);  // the frame goes on
}

}  // namespace
