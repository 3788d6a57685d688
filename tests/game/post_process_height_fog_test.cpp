// The height-fog image effect: its inverse view-projection, its set-up on the camera and
// what it does to the drawn image (low and far turns to fog, near or high stays clear).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/post_process_height_fog.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/render_fixture.h"
#include "platform/render/render_texture.h"
#include "platform/render/shader.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

class HeightFogTest : public testsupport::EngineTest {};

TEST_F(HeightFogTest, InverseViewProjectionTakesClipPointsBackToTheWorld) {
    SceneObject* o = SceneObject::Create("Cam");
    o->transform().SetPositionAndRotation({12, 30, -40}, Quaternion::Euler(20, 35, 0));
    auto* camera = o->AddComponent<Camera>();
    camera->fieldOfView = 70;
    camera->nearClipPlane = 0.5f;
    camera->farClipPlane = 3000;
    const Matrix4x4 viewProjection =
        Graphics::GetGPUProjectionMatrix(camera->projectionMatrix(), true) * camera->worldToCameraMatrix();
    const Matrix4x4 inverse = PostProcessHeightFog::InverseViewProjection(*camera);
    for (Vector3 world : {Vector3(0, 0, 0), Vector3(50, -10, 400), Vector3(-300, 5, 2000)}) {
        SCOPED_TRACE(world.z);
        const Vector3 clip = viewProjection.MultiplyPoint(world);
        const Vector3 back = inverse.MultiplyPoint(clip);
        // A float depth loses precision with the square of the distance (near plane 0.5,
        // 2000 units out: a few tenths of a unit along the view), so the tolerance grows
        // with the distance; a wrong matrix misses by tens or hundreds of units.
        const float tolerance = 0.05f + 5e-4f * Vector3::Distance(world, camera->transform().position());
        EXPECT_NEAR(back.x, world.x, tolerance);
        EXPECT_NEAR(back.y, world.y, tolerance);
        EXPECT_NEAR(back.z, world.z, tolerance);
    }
    // Also the corners of the view at the near and far planes, where the fog shader reads.
    for (Vector3 clip : {Vector3(-1, -1, -1), Vector3(1, 1, -1), Vector3(-1, 1, 1), Vector3(1, -1, 1)}) {
        const Vector3 world = inverse.MultiplyPoint(clip);
        const Vector3 local = camera->transform().InverseTransformPoint(world);
        const float depth = clip.z < 0 ? camera->nearClipPlane : camera->farClipPlane;
        EXPECT_NEAR(local.z, depth, depth * 1e-3f);
        const float halfHeight = depth * std::tan(camera->fieldOfView * 0.5f * Mathf::Deg2Rad);
        EXPECT_NEAR(local.y, clip.y * halfHeight, depth * 1e-3f);
    }
}

TEST_F(HeightFogTest, AsksForDepthAndPassesTheImageThroughWithoutAMaterial) {
    ASSERT_NE(Shader::Find(PostProcessHeightFog::SHADER_NAME), nullptr);
    SceneObject* o = SceneObject::Create("Cam");
    auto* camera = o->AddComponent<Camera>();
    LogCapture log;
    auto* fog = o->AddComponent<PostProcessHeightFog>();
    Frames(1);
    // Unset camera: the one beside it, with a warning; unset material: an error.
    EXPECT_EQ(fog->_pCamera(), camera);
    EXPECT_EQ(camera->depthTextureMode, DepthTextureMode::Depth);
    EXPECT_TRUE(log.Contains(LogType::Warning, "[PostProcessHeightFog] "));
    EXPECT_TRUE(log.Contains(LogType::Error, "[PostProcessHeightFog] No fog material"));

    RenderTexture source(4, 4), destination(4, 4);
    log.Clear();
    EXPECT_FALSE(fog->OnRenderImage(source, destination));
    EXPECT_FALSE(fog->OnRenderImage(source, destination));
    EXPECT_EQ(log.Count(LogType::Error), 1);  // said once, not every frame
}

class HeightFogPictureTest : public rendertest::RenderTest {};

// The same fog drawn two ways: as the camera's image effect, and by the world's shaders.
class HeightFogRenderTest : public rendertest::RenderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeightFogRenderTest, LowFarPointsTakeTheFogColourAndNearOrHighOnesStayClear) {
    const bool inShaders = GetParam();
    auto* fogMaterial = new Material(PostProcessHeightFog::SHADER_NAME);
    owned.emplace_back(fogMaterial);
    fogMaterial->SetColor("_FogColor", Color(0, 0, 1, 1));
    fogMaterial->SetFloat("_FogHeightStart", 0);
    fogMaterial->SetFloat("_FogHeightEnd", 100);
    fogMaterial->SetFloat("_FogDistanceStart", 100);
    fogMaterial->SetFloat("_FogDistanceEnd", 1000);
    fogMaterial->SetFloat("_FogDensity", 1);

    struct Case {
        const char* what;
        Vector3 cameraEuler;
        Vector3 boxPosition;
        float boxSize;
        bool fogged;
    };
    const std::vector<Case> cases = {
        {"near and low", {0, 0, 0}, {0, 5, 30}, 10, false},
        {"far and low", {0, 0, 0}, {0, 5, 2000}, 600, true},
        {"far and high", {-45, 0, 0}, {0, 1500, 1500}, 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera* camera = MakeCamera({0, 5, 0});
        camera->transform().rotation(Quaternion::Euler(c.cameraEuler));
        camera->nearClipPlane = 1;
        camera->farClipPlane = 3000;
        auto* fog = camera->sceneObject().AddComponent<PostProcessHeightFog>();
        fog->_pCamera(camera);
        fog->_pFogMaterial(fogMaterial);
        fog->_pInShaders(inShaders);
        MeshRenderer* box = MakeBox(NewMaterial("Unlit", Color(1, 0, 0)), c.boxPosition);
        box->transform().localScale({c.boxSize, c.boxSize, c.boxSize});
        Render();
        // In the shaders the fog needs no depth image.
        EXPECT_EQ(camera->depthTextureMode, inShaders ? DepthTextureMode::None : DepthTextureMode::Depth);
        const rendertest::Pixel centre = At(32, 32);
        if (c.fogged) {
            EXPECT_GT(centre.b, 200);
            EXPECT_LT(centre.r, 60);
        } else {
            EXPECT_TRUE(rendertest::Near(centre, 255, 0, 0, 6));
        }
        DestroyImmediate(&camera->sceneObject());
        DestroyImmediate(&box->sceneObject());
    }
}

INSTANTIATE_TEST_SUITE_P(Drawn, HeightFogRenderTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
    return p.param ? std::string("InShaders") : std::string("AsImageEffect");
});

// The two ways give the same picture: the sky (on the far plane), a low far box and a near
// one, pixel by pixel; disabling the component takes the fog away in both.
TEST_F(HeightFogPictureTest, BothWaysDrawTheSamePicture) {
    auto* fogMaterial = new Material(PostProcessHeightFog::SHADER_NAME);
    owned.emplace_back(fogMaterial);
    fogMaterial->SetColor("_FogColor", Color(0.9f, 0.9f, 1, 1));
    fogMaterial->SetFloat("_FogHeightStart", -10);
    fogMaterial->SetFloat("_FogHeightEnd", 60);
    fogMaterial->SetFloat("_FogDistanceStart", 20);
    fogMaterial->SetFloat("_FogDistanceEnd", 1500);
    fogMaterial->SetFloat("_FogDensity", 0.8f);
    Camera* camera = MakeCamera({0, 5, 0});
    camera->clearFlags = CameraClearFlags::Skybox;
    camera->nearClipPlane = 1;
    camera->farClipPlane = 2000;
    camera->transform().rotation(Quaternion::Euler(5, 0, 0));
    MakeBox(NewMaterial("Lit", Color(1, 0.2f, 0)), {-3, 0, 12});
    MeshRenderer* far = MakeBox(NewMaterial("Unlit", Color(0, 0.6f, 0.2f)), {200, 0, 900});
    far->transform().localScale({300, 100, 300});
    auto* fog = camera->sceneObject().AddComponent<PostProcessHeightFog>();
    fog->_pCamera(camera);
    fog->_pFogMaterial(fogMaterial);
    const auto picture = [this] {
        Render();
        std::vector<rendertest::Pixel> pixels;
        for (int y = 0; y < kSize; y += 3)
            for (int x = 0; x < kSize; x += 3) pixels.push_back(At(x, y));
        return pixels;
    };
    const std::vector<rendertest::Pixel> effect = picture();
    fog->_pInShaders(true);
    const std::vector<rendertest::Pixel> shaders = picture();
    ASSERT_EQ(effect.size(), shaders.size());
    int fogged = 0;
    for (std::size_t i = 0; i < effect.size(); ++i) {
        // Within a few levels: the image effect mixes into the stored 8-bit image and rebuilds
        // each point from the depth image, the shaders work on the exact surface point.
        EXPECT_TRUE(rendertest::Near(shaders[i], effect[i].r, effect[i].g, effect[i].b, 16)) << "sample " << i;
    }
    fog->enabled(false);
    const std::vector<rendertest::Pixel> clear = picture();
    for (std::size_t i = 0; i < effect.size(); ++i)
        fogged += std::abs(clear[i].r - shaders[i].r) + std::abs(clear[i].g - shaders[i].g) +
                      std::abs(clear[i].b - shaders[i].b) >
                  12;
    EXPECT_GT(fogged, static_cast<int>(effect.size()) / 10);  // the fog showed, and is gone
    EXPECT_EQ(RenderSettings::heightFog.density, 0.0f);
}

}  // namespace
