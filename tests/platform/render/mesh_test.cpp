// Meshes built in code: ribbons, sub-meshes, bounds and normals.

#include <cmath>
#include <set>
#include <string>

#include "render_fixture.h"

using namespace platform;
using rendertest::Near;
using rendertest::RenderTest;

namespace {

class MeshTest : public RenderTest {};

TEST_F(MeshTest, RibbonFollowsItsPointsAtItsWidthAndFacesUp) {
    const std::vector<Vector3> points = {{0, 0, 0}, {0, 0, 5}, {0, 1, 10}};
    std::unique_ptr<Mesh> road(Mesh::Ribbon(points, {}, 4));
    ASSERT_EQ(road->vertexCount(), 6);
    EXPECT_EQ(road->indices().size(), 12u);
    // Left edge at -x (right = up x forward in the left-handed world), 4 wide.
    EXPECT_NEAR(road->vertices()[0].x, -2, 1e-5f);
    EXPECT_NEAR(road->vertices()[1].x, 2, 1e-5f);
    EXPECT_NEAR(road->uv()[2].y, 5.0f / 4.0f, 1e-5f);  // v counts widths along
    EXPECT_NEAR(road->bounds().size().x, 4, 1e-4f);
    EXPECT_NEAR(road->bounds().max().z, 10, 1e-4f);
    for (std::size_t i = 0; i < road->indices().size(); i += 3) {
        const auto& v = road->vertices();
        const auto& idx = road->indices();
        const Vector3 face = Vector3::Cross(v[idx[i + 1]] - v[idx[i]], v[idx[i + 2]] - v[idx[i]]);
        EXPECT_GT(face.y, 0) << "triangle " << i / 3 << " faces down";
    }
    // Banked: the surface tilts with its up vectors.
    std::unique_ptr<Mesh> banked(Mesh::Ribbon({{0, 0, 0}, {0, 0, 5}}, {Vector3(1, 1, 0).normalized()}, 2));
    EXPECT_NEAR(banked->vertices()[1].y - banked->vertices()[0].y, -std::sqrt(2.0f), 1e-4f);
    EXPECT_EQ(std::unique_ptr<Mesh>(Mesh::Ribbon({{0, 0, 0}}, {}, 1))->vertexCount(), 0);

    // Seen from above it shows; from below it is culled.
    Camera* cam = MakeCamera({0, 6, 5});
    cam->transform().LookAt({0, 0, 5.01f});
    MeshRenderer* r = MakeBox(NewMaterial("Unlit", Color(1, 1, 1)));
    r->mesh(road.get());
    Render();
    EXPECT_TRUE(Near(At(32, 32), 255, 255, 255));
    cam->transform().position({0, -6, 5});
    cam->transform().LookAt({0, 0, 5.01f});
    Render();
    EXPECT_TRUE(IsBlack(At(32, 32)));
}

// The segmented box is the unit box (same bounds, every face out) with vertices all along
// each axis, so that a deformer can curve it; the plain box has only its corners.
TEST_F(MeshTest, SegmentedBoxIsTheUnitBoxCutAlongEveryAxis) {
    for (const char* name : {"box", "segmentedBox"}) {
        SCOPED_TRACE(name);
        const Mesh* m = Mesh::Primitive(name);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->bounds().min().x, -0.5f, 1e-6f);
        EXPECT_NEAR(m->bounds().max().z, 0.5f, 1e-6f);
        const auto& v = m->vertices();
        const auto& n = m->normals();
        const auto& idx = m->indices();
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            const Vector3 face = Vector3::Cross(v[idx[t + 1]] - v[idx[t]], v[idx[t + 2]] - v[idx[t]]);
            ASSERT_GT(Vector3::Dot(face, n[idx[t]]), 0) << "triangle " << t / 3 << " faces in";
        }
        std::set<float> zs;
        for (const Vector3& p : v) zs.insert(std::round(p.z * 1000) / 1000);
        EXPECT_EQ(zs.size(), std::string(name) == "box" ? 2u : 7u);
        EXPECT_EQ(m->triangleCount(0), std::string(name) == "box" ? 12 : 6 * 36 * 2);
    }
}

TEST_F(MeshTest, SubMeshesDrawWithTheirOwnMaterials) {
    MakeCamera({0, 0, -2});
    auto mesh = std::make_unique<Mesh>();
    // Two quads facing -z: left and right halves.
    mesh->vertices({{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0}, {0, -1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 1, 0}});
    mesh->SetIndices({0, 2, 1, 0, 3, 2}, 0);
    mesh->SetIndices({4, 6, 5, 4, 7, 6}, 1);
    mesh->RecalculateNormals();
    EXPECT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->indices().size(), 12u);
    EXPECT_EQ(mesh->GetIndices(1), (std::vector<std::uint32_t>{4, 6, 5, 4, 7, 6}));
    EXPECT_NEAR(mesh->normals()[0].z, -1, 1e-5f);
    MeshRenderer* r = MakeBox(nullptr);
    r->mesh(mesh.get());
    r->sharedMaterials({NewMaterial("Unlit", Color(1, 0, 0)), NewMaterial("Unlit", Color(0, 1, 0))});
    Render();
    EXPECT_TRUE(Near(At(20, 32), 255, 0, 0));
    EXPECT_TRUE(Near(At(44, 32), 0, 255, 0));
    // Changing the vertices moves the drawing (the GPU copy is refreshed).
    auto v = mesh->vertices();
    for (Vector3& p : v) p.y += 5;
    mesh->vertices(v);
    Render();
    EXPECT_TRUE(IsBlack(At(20, 32)));
}

}  // namespace
