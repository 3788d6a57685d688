// The height-fog image effect: its inverse view-projection, its set-up on the camera and
// what it does to the drawn image (low and far turns to fog, near or high stays clear).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/post_process_height_fog.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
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

class HeightFogRenderTest : public rendertest::RenderTest {};

TEST_F(HeightFogRenderTest, LowFarPointsTakeTheFogColourAndNearOrHighOnesStayClear) {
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
        MeshRenderer* box = MakeBox(NewMaterial("Unlit", Color(1, 0, 0)), c.boxPosition);
        box->transform().localScale({c.boxSize, c.boxSize, c.boxSize});
        Render();
        EXPECT_EQ(camera->depthTextureMode, DepthTextureMode::Depth);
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

}  // namespace
