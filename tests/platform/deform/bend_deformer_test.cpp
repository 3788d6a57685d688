// Bend deformers on a real mesh renderer: the bent copy's vertices and normals against the
// arc they should lie on, and what the renderer draws as the deformer comes and goes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/core/log.h"
#include "platform/deform/bend_deformer.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// A bar `length` long from z = 0 to z = length, 2 * halfWidth across x and y, cut into
// `segments` rings so that the middle can curve.
std::unique_ptr<Mesh> Bar(float length, float halfWidth, int segments) {
    std::vector<Vector3> v, n;
    std::vector<std::uint32_t> idx;
    for (int s = 0; s <= segments; ++s) {
        const float z = length * static_cast<float>(s) / static_cast<float>(segments);
        for (int corner = 0; corner < 4; ++corner) {
            const float x = (corner == 0 || corner == 3) ? -halfWidth : halfWidth;
            const float y = corner < 2 ? -halfWidth : halfWidth;
            v.push_back({x, y, z});
            n.push_back(Vector3(x, y, 0).normalized());
        }
    }
    for (int s = 0; s < segments; ++s) {
        for (int c = 0; c < 4; ++c) {
            const auto a = static_cast<std::uint32_t>(s * 4 + c), b = static_cast<std::uint32_t>(s * 4 + (c + 1) % 4);
            idx.insert(idx.end(), {a, a + 4, b, b, a + 4, b + 4});
        }
    }
    // An end cap vertex facing +z, to follow a normal round the bend.
    v.push_back({0, 0, length});
    n.push_back({0, 0, 1});
    auto mesh = std::make_unique<Mesh>();
    mesh->vertices(v);
    mesh->normals(n);
    mesh->indices(idx);
    return mesh;
}

class BendDeformerTest : public testsupport::EngineTest {
protected:
    BendDeformer* MakeBent(Mesh* mesh) {
        SceneObject* o = SceneObject::Create("Vehicle");
        renderer = o->AddComponent<MeshRenderer>();
        renderer->mesh(mesh);
        return o->AddComponent<BendDeformer>();
    }
    MeshRenderer* renderer = nullptr;
    std::unique_ptr<Material> material = std::make_unique<Material>("Lit");
};

TEST_F(BendDeformerTest, ZeroAngleDrawsTheOriginalVerticesExactlyOnACopy) {
    auto bar = Bar(4, 0.1f, 8);
    BendDeformer* bend = MakeBent(bar.get());
    Frames(1);
    Mesh* copy = bend->deformedMesh();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, bar.get());
    EXPECT_EQ(renderer->mesh(), copy);
    EXPECT_EQ(copy->indices(), bar->indices());
    ASSERT_EQ(copy->vertexCount(), bar->vertexCount());
    for (int i = 0; i < bar->vertexCount(); ++i) {
        EXPECT_EQ(copy->vertices()[i].x, bar->vertices()[i].x);
        EXPECT_EQ(copy->vertices()[i].y, bar->vertices()[i].y);
        EXPECT_EQ(copy->vertices()[i].z, bar->vertices()[i].z);
    }

    // Bent and back to 0: the original again, exactly; the shared mesh never changed.
    const std::vector<Vector3> before = bar->vertices();
    bend->angle(35);
    Frames(1);
    bend->angle(0);
    Frames(1);
    for (int i = 0; i < bar->vertexCount(); ++i) {
        EXPECT_EQ(copy->vertices()[i].x, before[i].x);
        EXPECT_EQ(copy->vertices()[i].z, before[i].z);
        EXPECT_EQ(bar->vertices()[i].x, before[i].x);
        EXPECT_EQ(bar->vertices()[i].z, before[i].z);
    }
}

TEST_F(BendDeformerTest, NinetyDegreesLaysTheBarOnAQuarterCircle) {
    const float length = 4;
    auto bar = Bar(length, 0.1f, 8);
    BendDeformer* bend = MakeBent(bar.get());
    for (float degrees : {90.0f, -90.0f}) {
        bend->angle(degrees);
        Frames(1);
        const Mesh* copy = bend->deformedMesh();
        ASSERT_NE(copy, nullptr);
        const float sign = degrees > 0 ? 1.0f : -1.0f;
        const float radius = length / (Mathf::PI * 0.5f);  // a quarter turn over the bar's length
        for (int i = 0; i < bar->vertexCount(); ++i) {
            const Vector3 o = bar->vertices()[i];
            const Vector3 b = copy->vertices()[i];
            const float phi = (Mathf::PI * 0.5f) * o.z / length;
            // The circle's centre is `radius` to the side the bar turns towards; a vertex
            // keeps its distance from the centre line and its height.
            const float r = radius - sign * o.x;
            EXPECT_NEAR(b.x, sign * (radius - r * std::cos(phi)), 1e-4f) << "vertex " << i << " at " << degrees;
            EXPECT_NEAR(b.z, r * std::sin(phi), 1e-4f) << "vertex " << i << " at " << degrees;
            EXPECT_EQ(b.y, o.y);
        }
        // The far end now points along the side axis, its cap facing that way too.
        const Vector3 end = copy->vertices().back();
        EXPECT_NEAR(end.x, sign * radius, 1e-4f);
        EXPECT_NEAR(end.z, radius, 1e-4f);
        const Vector3 capNormal = copy->normals().back();
        EXPECT_NEAR(capNormal.x, sign, 1e-5f);
        EXPECT_NEAR(capNormal.z, 0, 1e-5f);
    }
}

TEST_F(BendDeformerTest, BendsOnlyWhenTheAngleChanges) {
    auto bar = Bar(2, 0.1f, 4);
    BendDeformer* bend = MakeBent(bar.get());
    bend->angle(20);
    Frames(1);
    // Every bend hands the mesh a fresh vertex array, so an untouched array is no bend.
    const Vector3* data = bend->deformedMesh()->vertices().data();
    Frames(5);
    EXPECT_EQ(bend->deformedMesh()->vertices().data(), data);
    bend->angle(20);
    Frames(1);
    EXPECT_EQ(bend->deformedMesh()->vertices().data(), data);
    bend->angle(21);
    Frames(1);
    EXPECT_NE(bend->deformedMesh()->vertices().data(), data);
}

// Frames that draw nothing bend nothing: the renderer bends its copy as it gathers it.
TEST_F(BendDeformerTest, FramesThatDrawNothingBendNothing) {
    auto bar = Bar(2, 0.1f, 4);
    BendDeformer* bend = MakeBent(bar.get());
    renderer->sharedMaterial(material.get());
    Frames(1);
    Mesh* copy = renderer->mesh();
    ASSERT_EQ(copy, bend->deformedMesh());
    const Vector3* straight = copy->vertices().data();
    const Vector3 tip = copy->vertices().back();
    bend->angle(45);
    Frames(10);
    EXPECT_EQ(copy->vertices().data(), straight);  // nobody drew it
    std::vector<DrawItem> items;
    CameraView everywhere;  // no planes: sees everything
    renderer->Collect(everywhere, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].mesh, copy);
    EXPECT_NE(copy->vertices().data(), straight);
    EXPECT_GT(copy->vertices().back().x, tip.x + 0.1f);
    // Gone, it leaves the renderer nothing to call.
    DestroyImmediate(bend);
    EXPECT_EQ(renderer->drawHook(), nullptr);
    items.clear();
    renderer->Collect(everywhere, items);
    EXPECT_EQ(items.size(), 1u);
}

TEST_F(BendDeformerTest, OtherAxesAndACentredMeshBendBothWaysFromTheMiddle) {
    // A bar centred on its origin, bent about X along Z: both halves curl towards +-Y and
    // the middle stays put.
    auto bar = Bar(4, 0.1f, 8);
    std::vector<Vector3> centred = bar->vertices();
    for (Vector3& v : centred) v.z -= 2;
    bar->vertices(centred);
    BendDeformer* bend = MakeBent(bar.get());
    bend->bendAxis(DeformAxis::X);
    bend->angle(60);
    Frames(1);
    const Mesh* copy = bend->deformedMesh();
    for (int i = 0; i < bar->vertexCount(); ++i) {
        const Vector3 o = bar->vertices()[i];
        const Vector3 b = copy->vertices()[i];
        EXPECT_EQ(b.x, o.x);  // along the bend axis nothing moves
        if (o.z == 0) {
            EXPECT_NEAR(b.y, o.y, 1e-5f);
            EXPECT_NEAR(b.z, 0, 1e-5f);
        }
    }
    // Turning about +X takes +Z towards -Y. Each half turns by 30 degrees away from the
    // middle, so both ends lift to the same side by the same amount.
    const float radius60 = 4 / (Mathf::PI / 3);
    const float lift = -2 * radius60 * std::pow(std::sin(Mathf::PI / 12), 2.0f);
    const Vector3 front = copy->vertices().back();  // the cap at z = +2
    EXPECT_NEAR(front.y, lift, 1e-4f);
    EXPECT_NEAR(front.z, radius60 * 0.5f, 1e-4f);
    Vector3 rear;  // the rear ring's middle
    for (int i = 0; i < 4; ++i) rear += copy->vertices()[i] * 0.25f;
    EXPECT_NEAR(rear.y, lift, 1e-4f);
    EXPECT_NEAR(rear.z, -radius60 * 0.5f, 1e-4f);

    // An explicit range bends only inside it; the mesh goes on straight beyond.
    bend->bendAxis(DeformAxis::Y);
    bend->SetRange(0, 1);
    bend->angle(90);
    Frames(1);
    copy = bend->deformedMesh();  // bent to the new settings as it is read
    const float radius = 1 / (Mathf::PI * 0.5f);
    const Vector3 tip = copy->vertices().back();  // z = 2: one unit past the range's end
    EXPECT_NEAR(tip.x, radius + 1, 1e-4f);
    EXPECT_NEAR(tip.z, radius, 1e-4f);
    for (int i = 0; i < 4; ++i) {  // the rear ring lies before the range: untouched
        EXPECT_NEAR(copy->vertices()[i].x, bar->vertices()[i].x, 1e-6f);
        EXPECT_NEAR(copy->vertices()[i].z, bar->vertices()[i].z, 1e-6f);
    }
}

TEST_F(BendDeformerTest, DisablingShowsTheOriginalAndBadSetupsAreReported) {
    auto bar = Bar(2, 0.1f, 4);
    BendDeformer* bend = MakeBent(bar.get());
    bend->angle(45);
    Frames(1);
    Mesh* copy = bend->deformedMesh();
    EXPECT_EQ(renderer->mesh(), copy);
    bend->enabled(false);
    EXPECT_EQ(renderer->mesh(), bar.get());
    bend->enabled(true);
    Frames(1);
    EXPECT_EQ(renderer->mesh(), copy);
    DestroyImmediate(bend);
    EXPECT_EQ(renderer->mesh(), bar.get());

    LogCapture log;
    SceneObject* bare = SceneObject::Create("Bare");
    BendDeformer* lonely = bare->AddComponent<BendDeformer>();
    lonely->angle(30);
    Frames(3);
    EXPECT_EQ(lonely->deformedMesh(), nullptr);
    EXPECT_TRUE(log.Contains("no MeshRenderer"));

    BendDeformer* same = MakeBent(bar.get());
    same->alongAxis(DeformAxis::Y);
    same->angle(30);
    Frames(1);
    EXPECT_TRUE(log.Contains("the same"));
    EXPECT_EQ(same->deformedMesh()->vertices()[5].z, bar->vertices()[5].z);  // left straight
}

TEST_F(BendDeformerTest, ReadFromData) {
    WriteAsset("scenes/Bend.json", R"({"objects": [{"name": "Body", "components": [
        {"type": "MeshRenderer", "_primitive": "box"},
        {"type": "BendDeformer", "_angle": 30, "_bendAxis": "X", "_autoRange": false, "_from": -0.5, "_to": 0.5}]}]})");
    SceneManager::LoadScene("Bend");
    Frames(2);
    auto* bend = FindObjectOfType<BendDeformer>();
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(bend->angle(), 30.0f);
    EXPECT_EQ(bend->bendAxis(), DeformAxis::X);
    ASSERT_NE(bend->deformedMesh(), nullptr);
    EXPECT_EQ(bend->originalMesh(), Mesh::Primitive("box"));
    EXPECT_NE(bend->deformedMesh()->vertices(), Mesh::Primitive("box")->vertices());
}

}  // namespace
