// Render components authored in scene files.

#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_renderer.h"
#include "platform/scene/scene.h"
#include "render_fixture.h"

using namespace platform;
using rendertest::Near;
using rendertest::RenderTest;

namespace {

// Adds nothing to RenderTest; it only gives these tests a suite name of their own.
class SceneDataTest : public RenderTest {};

TEST_F(SceneDataTest, ASceneFileDescribesCamerasLightsMaterialsAndEffects) {
    WriteAsset("materials/Block.json", R"({"type": "Material", "_shader": "Lit", "_color": "#FF8000"})");
    // The culling mask 4294967295 is 2^32 - 1, all 32 bits set, and is too large for a signed
    // 32-bit integer. Burst is authored inactive so that the test itself decides when it starts.
    WriteAsset("scenes/Look.json", R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -2], "components": [
        {"type": "Camera", "_fieldOfView": 50, "_clearFlags": "SolidColor", "_backgroundColor": [0, 0, 0, 1],
         "_cullingMask": 4294967295}]},
      {"name": "Sun", "rotation": [0, 0, 0], "components": [{"type": "Light", "_intensity": 0.5}]},
      {"name": "Look", "components": [{"type": "SceneLighting", "_ambient": [0.5, 0.5, 0.5, 1], "_fog": false}]},
      {"name": "Block", "components": [
        {"type": "MeshRenderer", "_primitive": "box", "_materials": [{"asset": "materials/Block.json"}]},
        {"type": "TextMesh", "_text": "25", "_characterSize": 0.5, "_anchor": "MiddleCenter"}]},
      {"name": "Burst", "active": false, "components": [
        {"type": "ParticleSystem", "_main": {"_looping": false, "_startSpeed": 2, "_simulationSpace": "World"},
         "_emission": {"_rateOverTime": 0, "_bursts": [{"_time": 0, "_count": 12}]},
         "_shape": {"_shape": "Sphere", "_radius": 0.25}}]},
      {"name": "Trail", "components": [{"type": "TrailRenderer", "_time": 0.3, "_emitting": false}]}
    ]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Look"), nullptr);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    // SetUp reset the render settings, so this value has to come from the scene file.
    EXPECT_EQ(RenderSettings::ambientLight, Color(0.5f, 0.5f, 0.5f));
    auto* block = FindObjectOfType<MeshRenderer>();
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->sharedMaterial(), nullptr);
    // #FF8000 is 255, 128, 0 in bytes, hence 128 / 255 for green rather than 0.5.
    EXPECT_EQ(block->sharedMaterial()->color(), Color(1, 128 / 255.0f, 0));
    // The true argument includes inactive objects, which Burst still is here.
    auto* burst = FindObjectOfType<ParticleSystem>(true);
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->shape.shape, ParticleShape::Sphere);
    EXPECT_EQ(burst->main.simulationSpace, ParticleSpace::World);
    ASSERT_EQ(burst->emission.bursts.size(), 1u);
    burst->sceneObject().SetActive(true);
    // With a rate of 0 and one burst of 12 at time 0, activation alone must give exactly 12,
    // before any frame has run.
    EXPECT_EQ(burst->particleCount(), 12);
    EXPECT_FALSE(FindObjectOfType<TrailRenderer>()->emitting);

    Render();
    // (0.5 ambient + 0.5 light head-on) * orange, under the white "25".
    const auto side = At(32 + 12, 32 + 12);
    EXPECT_TRUE(Near(side, 255, 128, 0)) << side.r << " " << side.g << " " << side.b;

    // A copy keeps the shared material and the authored effect settings.
    SceneObject* copy = Instantiate(burst->sceneObject());
    auto* copied = copy->GetComponent<ParticleSystem>();
    EXPECT_EQ(copied->shape.shape, ParticleShape::Sphere);
    // Checked straight after Instantiate, with no frame run in between.
    EXPECT_EQ(copied->particleCount(), 12);
}

TEST_F(SceneDataTest, BadRenderFieldsAreReported) {
    // Has to exist before the loads, since the errors are logged while the files are read.
    LogCapture capture;
    WriteAsset("scenes/Bad.json", R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "_clearFlags": "Sometimes"}]}]})");
    SceneManager::LoadSceneImmediate("Bad");
    // The scene error must quote the bad value, while the material error below must name the
    // field, "_Glow".
    EXPECT_TRUE(capture.Contains(LogType::Error, "Sometimes"));
    WriteAsset("materials/Odd.json", R"({"type": "Material", "_values": {"_Glow": "bright"}})");
    auto* odd = Assets::Load<Material>("materials/Odd.json");
    // One bad value doesn't refuse the whole material: it still loads, and "_Glow" reads as 0.
    ASSERT_NE(odd, nullptr);
    EXPECT_FLOAT_EQ(odd->GetFloat("_Glow"), 0);
    EXPECT_TRUE(capture.Contains(LogType::Error, "_Glow"));
}

}  // namespace
