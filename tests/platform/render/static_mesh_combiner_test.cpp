// Static scenery combined into one mesh: the same picture in fewer draws, what is left
// alone, and the colliders' meshes untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/render/static_mesh_combiner.h"
#include "render_fixture.h"

using namespace platform;
using rendertest::RenderTest;

namespace {

class StaticMeshCombinerTest : public RenderTest {
protected:
    std::vector<std::uint8_t> ReadAll() const {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(kSize) * kSize * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    MeshRenderer* Place(SceneObject& parent, Material* m, Vector3 at, Vector3 euler, Vector3 scale,
                        const std::string& primitive) {
        MeshRenderer* r = MakeBox(m, at, primitive);
        r->transform().SetParent(&parent.transform(), true);
        r->transform().rotation(Quaternion::Euler(euler.x, euler.y, euler.z));
        r->transform().localScale(scale);
        return r;
    }
};

TEST_F(StaticMeshCombinerTest, DrawsTheSamePictureInFewerDrawsAndLeavesWhatItCannotTake) {
    MakeCamera({0, 0, -6});
    auto* sun = SceneObject::Create("Sun");
    sun->transform().rotation(Quaternion::Euler(40, -30, 0));
    sun->AddComponent<Light>();

    auto* group = SceneObject::Create("Scenery");
    group->transform().position({0.2f, -0.1f, 0.5f});
    group->transform().rotation(Quaternion::Euler(0, 15, 0));
    // Lit in three colours on three meshes (three draws as they are), one of them glowing
    // (a sub-mesh of its own once combined), placed at angles and scaled unevenly.
    MeshRenderer* box = Place(*group, NewMaterial("Lit", Color(0.9f, 0.2f, 0.2f)), {-1.6f, 0.8f, 0}, {20, 30, 0},
                              {1, 1.5f, 0.7f}, "box");
    MeshRenderer* quad =
        Place(*group, NewMaterial("Lit", Color(0.2f, 0.9f, 0.3f)), {0, 0.9f, 0}, {0, 0, 25}, {1.2f, 1, 1}, "quad");
    Material* glow = NewMaterial("Lit", Color(0.2f, 0.3f, 0.9f));
    glow->SetColor("_EmissionColor", Color(0.3f, 0, 0));
    MeshRenderer* plane = Place(*group, glow, {1.5f, -0.8f, 1}, {-70, 0, 0}, {0.15f, 1, 0.15f}, "plane");
    // Left alone: a sphere (it has a level of detail), a see-through quad, another layer,
    // and a disabled renderer.
    MeshRenderer* sphere =
        Place(*group, NewMaterial("Lit", Color(0.9f, 0.9f, 0.2f)), {-1.2f, -1.2f, 0}, {}, {1, 1, 1}, "sphere");
    Material* glass = NewMaterial("Sprite", Color(1, 1, 1, 0.5f));
    MeshRenderer* seeThrough = Place(*group, glass, {0.3f, -1.0f, -1}, {}, {1, 1, 1}, "quad");
    MeshRenderer* elsewhere = Place(*group, NewMaterial("Lit", Color(0.9f, 0.5f, 0.1f)), {0, 1.6f, 2}, {},
                                    {0.5f, 0.5f, 0.5f}, "segmentedBox");
    elsewhere->sceneObject().layer(5);
    MeshRenderer* off = Place(*group, quad->sharedMaterial(), {0, 0, 0}, {}, {3, 3, 3}, "quad");
    off->enabled(false);

    Render();
    const RenderStats before = Renderer::Stats();
    const std::vector<std::uint8_t> picture = ReadAll();
    EXPECT_EQ(before.drawCalls, 6);  // no sky: the camera clears to a colour

    auto* holder = SceneObject::Create("Static");
    holder->transform().position({3, 1, -2});  // its own place must not move what it draws
    auto* combiner = holder->AddComponent<StaticMeshCombiner>();
    combiner->sources().emplace_back(group);
    EXPECT_EQ(combiner->Combine(), 3);
    for (MeshRenderer* r : {box, quad, plane}) EXPECT_FALSE(r->enabled()) << r->sceneObject().name();
    for (MeshRenderer* r : {sphere, seeThrough, elsewhere}) EXPECT_TRUE(r->enabled()) << r->sceneObject().name();
    EXPECT_FALSE(off->enabled());
    ASSERT_NE(combiner->combinedMesh(), nullptr);
    EXPECT_EQ(combiner->combinedMesh()->subMeshCount(), 2) << "the glowing material draws apart";
    EXPECT_EQ(combiner->combinedMesh()->triangleCount(0) + combiner->combinedMesh()->triangleCount(1), 12 + 2 + 200);
    // The sources' own meshes are what they were (colliders read them).
    EXPECT_EQ(box->mesh(), Mesh::Primitive("box"));

    Render();
    EXPECT_EQ(Renderer::Stats().drawCalls, before.drawCalls - 1);
    EXPECT_EQ(Renderer::Stats().triangles, before.triangles);
    const std::vector<std::uint8_t> combined = ReadAll();
    // Vertices placed once instead of per draw may round differently: a pixel or two on
    // an edge may flip, nothing more.
    int differing = 0;
    for (std::size_t i = 0; i < picture.size(); i += 4) {
        int d = 0;
        for (std::size_t c = 0; c < 3; ++c)
            d = std::max(d, std::abs(static_cast<int>(picture[i + c]) - static_cast<int>(combined[i + c])));
        differing += d > 2 ? 1 : 0;
    }
    EXPECT_LE(differing, 3);

    // Combining again gives the sources back first: the result is the same.
    EXPECT_EQ(combiner->Combine(), 3);
    Render();
    EXPECT_EQ(Renderer::Stats().drawCalls, before.drawCalls - 1);
}

TEST_F(StaticMeshCombinerTest, NothingToTakeLeavesEverythingAsItWas) {
    MakeCamera();
    auto* holder = SceneObject::Create("Static");
    auto* lone = SceneObject::Create("Lone");
    lone->transform().SetParent(&holder->transform(), false);
    auto* combiner = holder->AddComponent<StaticMeshCombiner>();  // its children: none that draw
    EXPECT_EQ(combiner->Combine(), 0);
    EXPECT_EQ(combiner->combinedRenderer(), nullptr);
    Render();
    EXPECT_EQ(Renderer::Stats().drawCalls, 0);
}

}  // namespace
