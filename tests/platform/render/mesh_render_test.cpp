// Meshes, materials, lighting and the dissolve, drawn offscreen and read back.

#include <cmath>

#include "render_fixture.h"

using namespace platform;
using rendertest::Near;
using rendertest::RenderTest;

namespace {

class MeshRenderTest : public RenderTest {};

TEST_F(MeshRenderTest, LitBoxShowsAmbientPlusDiffuseOnItsFacingSide) {
    MakeCamera({0, 0, -2});
    RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f);
    auto* lightObject = SceneObject::Create("Sun");
    // Shines along +z turned 60 degrees about y: cos(60) = 0.5 on the face looking at -z.
    lightObject->transform().rotation(Quaternion::Euler(0, 60, 0));
    auto* light = lightObject->AddComponent<Light>();
    light->intensity = 0.8f;
    MakeBox(NewMaterial("Lit", Color(0.8f, 0.4f, 0.2f)));
    Render();
    // (0.1 + 0.8 * 0.5) * (0.8, 0.4, 0.2) = (0.4, 0.2, 0.1)
    EXPECT_TRUE(Near(At(32, 32), 102, 51, 26));
    EXPECT_TRUE(IsBlack(At(1, 1)));

    // Fog at full strength turns the box into the fog colour.
    RenderSettings::fog = true;
    RenderSettings::fogColor = Color(0, 1, 0);
    RenderSettings::fogStartDistance = 0.1f;
    RenderSettings::fogEndDistance = 0.2f;
    Render();
    EXPECT_TRUE(Near(At(32, 32), 0, 255, 0));
}

// The light comes from the vertices: over a curved surface it must still fall smoothly from
// the point facing the light to the rim, as the light of each pixel would.
TEST_F(MeshRenderTest, LitSphereDarkensSmoothlyFromItsFacingPointToItsRim) {
    MakeCamera({0, 0, -2});
    RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f);
    auto* light = SceneObject::Create("Sun")->AddComponent<Light>();
    light->intensity = 0.8f;
    MakeBox(NewMaterial("Lit", Color(1, 1, 1)), {}, "sphere");
    Render();
    // Facing the light: 0.1 + 0.8 = 0.9 of white, give or take the facets next to the pole.
    EXPECT_TRUE(Near(At(32, 32), 230, 230, 230, 8));
    int previous = 255, steps = 0;
    for (int x = 32; x < kSize && !IsBlack(At(x, 32)); ++x, ++steps) {
        const int r = At(x, 32).r;
        EXPECT_LE(r, previous + 1) << "at x=" << x;
        previous = r;
    }
    EXPECT_GT(steps, 8);
    // Near the rim the surface turns away from the light: far darker than the middle, yet
    // still above the ambient light alone.
    EXPECT_LT(previous, 180);
    EXPECT_GE(previous, 25);
}

TEST_F(MeshRenderTest, PrimitivesFaceOutwardFromEverySide) {
    // Back faces are culled: a primitive wound the wrong way shows nothing from some side.
    Camera* cam = MakeCamera();
    Material* white = NewMaterial("Unlit", Color::white());
    const Vector3 sides[] = {{0, 0, -3}, {0, 0, 3}, {3, 0, 0}, {-3, 0, 0}, {0, 3, 0.01f}, {0, -3, 0.01f}};
    for (const char* primitive : {"box", "sphere", "cylinder", "capsule"}) {
        MeshRenderer* r = MakeBox(white, {}, primitive);
        for (const Vector3& side : sides) {
            cam->transform().position(side);
            cam->transform().LookAt(Vector3::zero());
            Render();
            EXPECT_TRUE(Near(At(32, 32), 255, 255, 255)) << primitive << " seen from " << side.ToString();
        }
        DestroyImmediate(&r->sceneObject());
    }
    // A plane shows from above only; a quad from -z only.
    MeshRenderer* plane = MakeBox(white, {}, "plane");
    cam->transform().position({0, 3, 0.01f});
    cam->transform().LookAt(Vector3::zero());
    Render();
    EXPECT_TRUE(Near(At(32, 32), 255, 255, 255));
    cam->transform().position({0, -3, 0.01f});
    cam->transform().LookAt(Vector3::zero());
    Render();
    EXPECT_TRUE(IsBlack(At(32, 32)));
    DestroyImmediate(&plane->sceneObject());
}

TEST_F(MeshRenderTest, VehicleDissolvesBySliceWithAGlowingEdge) {
    MakeCamera({0, 0, -2});
    RenderSettings::ambientLight = Color(1, 1, 1);
    Material* m = NewMaterial("Vehicle", Color(0.2f, 0.4f, 0.8f));
    MakeBox(m);
    const int top = 32 + 13, bottom = 32 - 11, justAboveCut = 32 + 3;

    Shader::SetGlobalFloat("Slice", -20);
    Render();
    EXPECT_TRUE(Near(At(32, top), 51, 102, 204));
    EXPECT_TRUE(Near(At(32, bottom), 51, 102, 204));

    Shader::SetGlobalFloat("Slice", 20);
    Render();
    for (int y : {top, 32, bottom}) EXPECT_TRUE(IsBlack(At(32, y))) << "y " << y;

    // Half way through the box's height band: the bottom is gone, the top stays, and a
    // bright band marks the cut.
    Shader::SetGlobalFloat("Slice", -13.5f);
    Render();
    EXPECT_TRUE(IsBlack(At(32, bottom)));
    EXPECT_TRUE(Near(At(32, top), 51, 102, 204));
    EXPECT_TRUE(Near(At(32, justAboveCut), 255, 217, 51, 4));

    // A material's own value wins over the global one.
    m->SetFloat("Slice", -20);
    Render();
    EXPECT_TRUE(Near(At(32, bottom), 51, 102, 204));
}

TEST_F(MeshRenderTest, RendererColourChangeLeavesTheSharedMaterialAlone) {
    MakeCamera({0, 0, -3});
    Material* shared = NewMaterial("Unlit", Color(0, 0, 1));
    MeshRenderer* left = MakeBox(shared, {-0.8f, 0, 0});
    MeshRenderer* right = MakeBox(shared, {0.8f, 0, 0});
    Material* own = left->material();
    ASSERT_NE(own, shared);
    EXPECT_EQ(left->material(), own);  // made once
    own->color(Color(1, 0, 0));
    EXPECT_EQ(shared->color(), Color(0, 0, 1));
    EXPECT_EQ(right->sharedMaterial(), shared);
    Render();
    const Vector3 l = Camera::main()->WorldToScreenPoint({-0.8f, 0, -0.5f});
    const Vector3 r = Camera::main()->WorldToScreenPoint({0.8f, 0, -0.5f});
    EXPECT_TRUE(Near(At(static_cast<int>(l.x), static_cast<int>(l.y)), 255, 0, 0));
    EXPECT_TRUE(Near(At(static_cast<int>(r.x), static_cast<int>(r.y)), 0, 0, 255));
    // The copy dies with its renderer.
    Ref<Material> ownRef(own);
    DestroyImmediate(&left->sceneObject());
    EXPECT_FALSE(ownRef);
}

TEST_F(MeshRenderTest, FiveHundredMeshesInTwentyMaterialsNeedFewDrawCalls) {
    MakeCamera({0, 0, -30});
    std::vector<Material*> materials;
    for (int i = 0; i < 20; ++i)
        materials.push_back(NewMaterial(i % 2 ? "Lit" : "Vehicle", Color::HSVToRGB(i / 20.0f, 1, 1)));
    for (int i = 0; i < 500; ++i)
        MakeBox(materials[static_cast<std::size_t>(i % 20)],
                {static_cast<float>(i % 25) - 12.0f, static_cast<float>(i / 25) - 10.0f, 0},
                i % 2 ? "sphere" : "box");  // each material keeps one mesh
    Render();
    const RenderStats& s = Renderer::Stats();
    EXPECT_EQ(s.instances, 500);
    // The materials differ only in colour: one instanced draw per shader and mesh.
    EXPECT_EQ(s.batches, 2);
    EXPECT_EQ(s.drawCalls, 2);
    // 64 pixels of screen for 25 spheres across: every sphere is small and drawn coarse.
    Mesh* coarse = Mesh::Primitive("sphere")->LodFor(1);
    EXPECT_LT(coarse->triangleCount(0), Mesh::Primitive("sphere")->triangleCount(0));
    EXPECT_EQ(s.triangles, 250 * 12 + 250 * coarse->triangleCount(0));
}

// Two boxes side by side, the right one in a second material: what that material changes
// decides whether both still go out in one draw, and each keeps its own look.
TEST_F(MeshRenderTest, MaterialsDifferingOnlyInColourAndEmissionShareOneDraw) {
    struct Case {
        const char* what;
        void (*change)(Material& m);
        int batches;
    };
    const Case cases[] = {
        {"colour", [](Material& m) { m.color(Color(0, 1, 0)); }, 1},
        {"emission", [](Material& m) { m.SetColor("_EmissionColor", Color(0, 1, 0)); }, 1},
        {"another value", [](Material& m) { m.SetFloat("_Glow", 2); }, 2},
        {"blending", [](Material& m) { m.cullMode(CullMode::Off); }, 2},
        {"texture", [](Material& m) { m.mainTexture(Texture2D::blackTexture()); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera* cam = MakeCamera({0, 0, -3});
        Material* left = NewMaterial("Unlit", Color(1, 0, 0));
        Material* right = NewMaterial("Unlit", Color(1, 0, 0));
        c.change(*right);
        MeshRenderer* a = MakeBox(left, {-0.6f, 0, 0});
        MeshRenderer* b = MakeBox(right, {0.6f, 0, 0});
        Render();
        EXPECT_EQ(Renderer::Stats().batches, c.batches);
        EXPECT_TRUE(Near(At(20, 32), 255, 0, 0, 4));
        const rendertest::Pixel r = At(44, 32);
        if (std::string(c.what) == "colour") EXPECT_TRUE(Near(r, 0, 255, 0, 4));
        else if (std::string(c.what) == "emission") EXPECT_TRUE(Near(r, 255, 0, 0, 4));  // unlit: no emission
        else if (std::string(c.what) == "texture") EXPECT_TRUE(Near(r, 0, 0, 0, 4));
        else EXPECT_TRUE(Near(r, 255, 0, 0, 4));
        DestroyImmediate(&cam->sceneObject());
        DestroyImmediate(&a->sceneObject());
        DestroyImmediate(&b->sceneObject());
    }
}

TEST_F(MeshRenderTest, LitEmissionTravelsWithEachInstance) {
    MakeCamera({0, 0, -3});
    RenderSettings::ambientLight = Color::black();
    Material* dark = NewMaterial("Lit", Color(0, 0, 0));
    Material* glowing = NewMaterial("Lit", Color(0, 0, 0));
    glowing->SetColor("_EmissionColor", Color(0, 0, 1));
    MakeBox(dark, {-0.6f, 0, 0});
    MakeBox(glowing, {0.6f, 0, 0});
    Render();
    EXPECT_EQ(Renderer::Stats().batches, 1);
    EXPECT_TRUE(Near(At(20, 32), 0, 0, 0, 4));
    EXPECT_TRUE(Near(At(44, 32), 0, 0, 255, 4));
}

// Without a texture a material draws with a program that leaves the texture read out: the
// picture is that of the white texture, and giving it a texture brings the read back.
TEST_F(MeshRenderTest, MaterialsWithoutATextureLookAsWithAWhiteOne) {
    std::unique_ptr<Texture2D> cyan(Texture2D::Solid(4, 4, Color(0, 1, 1, 1)));
    for (const char* shader : {"Lit", "Unlit", "Vehicle"}) {
        SCOPED_TRACE(shader);
        Camera* cam = MakeCamera({0, 0, -3});
        RenderSettings::ambientLight = Color(1, 1, 1);
        Shader::SetGlobalFloat("Slice", -20);
        Material* plain = NewMaterial(shader, Color(1, 0.5f, 0.25f));
        Material* white = NewMaterial(shader, Color(1, 0.5f, 0.25f));
        white->mainTexture(Texture2D::whiteTexture());
        EXPECT_NE(plain->shader(), white->shader());
        MeshRenderer* a = MakeBox(plain, {-0.6f, 0, 0});
        MeshRenderer* b = MakeBox(white, {0.6f, 0, 0});
        Render();
        const rendertest::Pixel left = At(20, 32), right = At(44, 32);
        EXPECT_TRUE(Near(left, 255, 128, 64, 4));
        EXPECT_TRUE(Near(left, right.r, right.g, right.b, 1));

        plain->mainTexture(cyan.get());
        EXPECT_EQ(plain->shader(), white->shader());
        Render();
        EXPECT_TRUE(Near(At(20, 32), 0, 128, 64, 4));
        plain->mainTexture(nullptr);
        Render();
        EXPECT_TRUE(Near(At(20, 32), 255, 128, 64, 4));
        DestroyImmediate(&cam->sceneObject());
        DestroyImmediate(&a->sceneObject());
        DestroyImmediate(&b->sceneObject());
    }
}

// Opaque draws go out near first, inside a batch and from batch to batch. The materials
// here blend without writing depth, so that the order shows in the picture: red (near)
// under blue gives (64, 0, 128), blue under red (128, 0, 64).
TEST_F(MeshRenderTest, OpaqueDrawsGoOutNearFirst) {
    struct Case {
        const char* what;
        bool oneBatch;
        bool redNear;
    };
    const Case cases[] = {
        {"one batch, red near", true, true},
        {"one batch, blue near", true, false},
        {"two batches, red near", false, true},
        {"two batches, blue near", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera* cam = MakeCamera({0, 0, -3});
        const auto seeThrough = [&](Color colour, float glow) {
            Material* m = NewMaterial("Unlit", colour);
            m->blendMode(BlendMode::Alpha);
            m->zWrite(false);
            if (!c.oneBatch) m->SetFloat("_Glow", glow);  // a value of its own: a batch of its own
            return m;
        };
        Material* red = seeThrough(Color(1, 0, 0, 0.5f), 1);
        Material* blue = seeThrough(Color(0, 0, 1, 0.5f), 2);
        ASSERT_EQ(red->renderQueue(), kOpaqueQueue);
        MeshRenderer* r = MakeBox(red, {0, 0, c.redNear ? 0.0f : 2.0f});
        MeshRenderer* b = MakeBox(blue, {0, 0, c.redNear ? 2.0f : 0.0f});
        Render();
        EXPECT_EQ(Renderer::Stats().batches, c.oneBatch ? 1 : 2);
        const rendertest::Pixel p = At(32, 32);
        if (c.redNear) EXPECT_TRUE(Near(p, 64, 0, 128, 4));
        else EXPECT_TRUE(Near(p, 128, 0, 64, 4));
        DestroyImmediate(&cam->sceneObject());
        DestroyImmediate(&r->sceneObject());
        DestroyImmediate(&b->sceneObject());
    }
}

// A sphere is drawn from its coarse stand-in only once it is small on screen.
TEST_F(MeshRenderTest, SpheresFarAwayAreDrawnCoarse) {
    Mesh* sphere = Mesh::Primitive("sphere");
    Mesh* coarse = sphere->LodFor(1);
    ASSERT_NE(coarse, sphere);
    EXPECT_EQ(sphere->LodFor(1000), sphere);
    struct Case {
        float distance;
        bool coarse;
    };
    // 64 px window, 60 degrees: a unit sphere at 2 spans about 40 px, at 20 about 5.
    for (const Case& c : {Case{1.5f, false}, Case{20.0f, true}, Case{200.0f, true}}) {
        SCOPED_TRACE(c.distance);
        Camera* cam = MakeCamera({0, 0, -c.distance});
        MeshRenderer* r = MakeBox(NewMaterial("Unlit", Color::white()), {}, "sphere");
        Render();
        EXPECT_EQ(Renderer::Stats().triangles, (c.coarse ? coarse : sphere)->triangleCount(0));
        EXPECT_TRUE(r->isVisible());  // drawn either way
        DestroyImmediate(&cam->sceneObject());
        DestroyImmediate(&r->sceneObject());
    }
}

TEST_F(MeshRenderTest, CullingMaskAndDisabledRenderersHideObjects) {
    Camera* cam = MakeCamera();
    MeshRenderer* box = MakeBox(NewMaterial("Unlit", Color::white()));
    box->sceneObject().layer(5);
    cam->cullingMask = ~(1u << 5);
    Render();
    EXPECT_TRUE(IsBlack(At(32, 32)));
    cam->cullingMask = 1u << 5;
    Render();
    EXPECT_FALSE(IsBlack(At(32, 32)));
    box->enabled(false);
    Render();
    EXPECT_TRUE(IsBlack(At(32, 32)));
}

TEST_F(MeshRenderTest, BrokenMeshesAndShadersAreReportedNotDrawn) {
    MakeCamera();
    LogCapture capture;
    auto mesh = std::make_unique<Mesh>();
    mesh->vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->indices({0, 1, 7});
    MeshRenderer* r = MakeBox(NewMaterial("NoSuchShader", Color::white()));
    r->mesh(mesh.get());
    Render();
    EXPECT_TRUE(capture.Contains(LogType::Error, "index 7"));
    EXPECT_TRUE(capture.Contains(LogType::Error, "NoSuchShader"));
    EXPECT_TRUE(IsBlack(At(32, 32)));

    Shader::Register("Broken", "#version 300 es\nvoid main() { gl_Position = nope; }", "#version 300 es\n",
                     Shader::Options{});
    r->mesh(nullptr);
    r->sharedMaterial(NewMaterial("Broken", Color::white()));
    Render();
    EXPECT_TRUE(capture.Contains(LogType::Error, "'Broken'"));
}

}  // namespace
