// Textures from files and colours, render textures and image effects.

#include <stb_image_write.h>

#include "platform/render/render_texture.h"
#include "render_fixture.h"

using namespace platform;
using rendertest::Near;
using rendertest::RenderTest;

namespace {

class TextureTest : public RenderTest {
protected:
    void WritePng(const std::string& relative, int w, int h, const std::vector<std::uint8_t>& rgba) {
        WriteAsset(relative, "");
        ASSERT_TRUE(stbi_write_png((_dir / relative).string().c_str(), w, h, 4, rgba.data(), w * 4));
    }
};

// Writes its source through a material: an image effect.
class TestEffect : public Component {
public:
    Material* material = nullptr;
    bool handle = true;
    int calls = 0;
    bool OnRenderImage(RenderTexture& source, RenderTexture& destination) override {
        ++calls;
        if (!handle) return false;
        Graphics::Blit(source, destination, material);
        return true;
    }
};

// An image effect that declines is asked once; the camera then draws straight to the
// window (no offscreen image, no copy) until its components change or it is told to ask.
TEST_F(TextureTest, ACameraWhoseEffectsDeclineDrawsStraightToItsTarget) {
    Camera* cam = MakeCamera({0, 0, -2});
    MakeBox(NewMaterial("Unlit", Color(0.2f, 0.6f, 0)));
    Render();
    const int direct = Renderer::Stats().drawCalls;
    // Render() draws twice (the frame, then once more to read): asked at the first only.
    auto* effect = cam->sceneObject().AddComponent<TestEffect>();
    effect->handle = false;
    Render();
    EXPECT_EQ(effect->calls, 1);
    EXPECT_EQ(Renderer::Stats().drawCalls, direct);  // no offscreen copy
    EXPECT_TRUE(Near(At(32, 32), 51, 153, 0));
    Render();
    EXPECT_EQ(effect->calls, 1);

    // Told that the effect has changed its mind, the camera asks again, and goes on asking
    // while it processes (through the plain copy: an offscreen image and a copy more).
    effect->handle = true;
    cam->RefreshImageEffects();
    Render();
    EXPECT_EQ(effect->calls, 3);
    EXPECT_GT(Renderer::Stats().drawCalls, direct);
    EXPECT_TRUE(Near(At(32, 32), 51, 153, 0));

    // A new component beside the camera is asked as well.
    effect->handle = false;
    Render();
    auto* second = cam->sceneObject().AddComponent<TestEffect>();
    second->handle = false;
    Render();
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(Renderer::Stats().drawCalls, direct);
}

TEST_F(TextureTest, PngFilesLoadAsTexturesAndDrawOnMeshes) {
    // 2x2: top row (first in the file) red, green; bottom row blue, white.
    WritePng("textures/check.png", 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    auto* t = Assets::Load<Texture2D>("textures/check.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(t->name(), "check");
    EXPECT_EQ(t->GetPixel(0, 1), Color(1, 0, 0));  // y counts from the bottom
    EXPECT_EQ(t->GetPixel(0, 0), Color(0, 0, 1));

    MakeCamera({0, 0, -1});
    t->filterMode(FilterMode::Point);
    Material* m = NewMaterial("Unlit", Color::white());
    m->mainTexture(t);
    MakeBox(m, {0, 0, 0}, "quad")->transform().localScale({2, 2, 1});
    Render();
    EXPECT_TRUE(Near(At(8, 56), 255, 0, 0));
    EXPECT_TRUE(Near(At(56, 8), 255, 255, 255));

    // Material data files name their texture.
    WriteAsset(
        "materials/Road.json",
        R"({"type": "Material", "_shader": "Unlit", "_color": [0, 1, 0, 1], "_texture": {"asset": "textures/check.png"},
                   "_values": {"_Glow": 2, "_Tint": [1, 0.5, 0]}})");
    auto* road = Assets::Load<Material>("materials/Road.json");
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->mainTexture(), t);
    EXPECT_EQ(road->color(), Color(0, 1, 0));
    EXPECT_FLOAT_EQ(road->GetFloat("_Glow"), 2);
    EXPECT_EQ(road->GetColor("_Tint"), Color(1, 0.5f, 0, 1));
}

TEST_F(TextureTest, BrokenImagesAreReportedAndSolidTexturesAreFilled) {
    LogCapture capture;
    WriteAsset("textures/bad.png", "not an image");
    EXPECT_EQ(Assets::Load("textures/bad.png"), nullptr);
    EXPECT_TRUE(capture.Contains(LogType::Error, "bad.png"));
    EXPECT_EQ(Texture2D::LoadFile((_dir / "textures/none.png").string()), nullptr);
    EXPECT_TRUE(capture.Contains(LogType::Error, "none.png"));

    std::unique_ptr<Texture2D> solid(Texture2D::Solid(8, 4, Color(0, 0.5f, 1, 1)));
    EXPECT_EQ(solid->width(), 8);
    EXPECT_EQ(solid->height(), 4);
    EXPECT_TRUE(solid->GetPixel(7, 3) == Color(Color32(0, 128, 255, 255)));
    EXPECT_EQ(Texture2D::whiteTexture()->GetPixel(0, 0), Color::white());
    solid->SetPixelData({1, 2, 3});  // wrong size: refused
    EXPECT_TRUE(capture.Contains(LogType::Error, "SetPixelData"));
}

TEST_F(TextureTest, CameraRendersIntoItsTargetTexture) {
    Camera* cam = MakeCamera();
    cam->backgroundColor = Color(0, 0, 1);
    auto target = std::make_unique<RenderTexture>(16, 16);
    cam->targetTexture(target.get());
    MakeBox(NewMaterial("Unlit", Color(1, 1, 0)));
    EXPECT_EQ(cam->pixelWidth(), 16);
    Render();
    std::vector<std::uint8_t> px(16 * 16 * 4);
    target->ReadPixels(px.data());
    EXPECT_EQ(px[(8 * 16 + 8) * 4], 255);  // the box
    EXPECT_EQ(px[(8 * 16 + 8) * 4 + 1], 255);
    EXPECT_EQ(px[2], 255);             // corner: the blue background
    EXPECT_TRUE(IsBlack(At(32, 32)));  // nothing went to the window
}

TEST_F(TextureTest, ImageEffectsProcessTheCameraImageWithItsDepth) {
    Shader::Options full;
    full.cull = CullMode::Off;
    full.zWrite = false;
    const char* vs = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
out vec2 v_uv;
void main() { v_uv = a_uv; gl_Position = vec4(a_position.xy, 0.0, 1.0); })";
    Shader::Register("Test/Invert", vs, R"(#version 300 es
precision highp float;
in vec2 v_uv; out vec4 o_color; uniform sampler2D _MainTex;
void main() { o_color = vec4(1.0 - texture(_MainTex, v_uv).rgb, 1.0); })",
                     full);
    // World z rebuilt from the depth texture through the inverse view-projection, as a
    // height fog does: (z + 1) into red.
    Shader::Register("Test/WorldZ", vs, R"(#version 300 es
precision highp float;
in vec2 v_uv; out vec4 o_color;
uniform sampler2D _MainTex; uniform sampler2D _CameraDepthTexture; uniform mat4 _Matrix_Inv_VP;
void main() {
    float d = texture(_CameraDepthTexture, v_uv).r;
    vec4 world = _Matrix_Inv_VP * vec4(v_uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    world /= world.w;
    o_color = vec4(clamp(world.z + 1.0, 0.0, 1.0), texture(_MainTex, v_uv).g, 0.0, 1.0);
})",
                     full);

    Camera* cam = MakeCamera({0, 0, -2});
    MakeBox(NewMaterial("Unlit", Color(0.2f, 0.6f, 0)));
    auto* effect = cam->sceneObject().AddComponent<TestEffect>();
    effect->material = NewMaterial("Test/Invert", Color::white());
    Render();
    EXPECT_TRUE(Near(At(32, 32), 204, 102, 255));
    EXPECT_TRUE(Near(At(1, 1), 255, 255, 255));  // inverted black

    // An effect that declines leaves the image as it is.
    effect->handle = false;
    Render();
    EXPECT_TRUE(Near(At(32, 32), 51, 153, 0));

    effect->handle = true;
    cam->depthTextureMode = DepthTextureMode::Depth;
    Material* worldZ = NewMaterial("Test/WorldZ", Color::white());
    effect->material = worldZ;
    const Matrix4x4 vp = Graphics::GetGPUProjectionMatrix(cam->projectionMatrix(), true) * cam->worldToCameraMatrix();
    worldZ->SetMatrix("_Matrix_Inv_VP", vp.inverse());
    Render();
    const auto centre = At(32, 32);
    EXPECT_NEAR(centre.r, 128, 3);  // the box's front face is at z = -0.5
    EXPECT_NEAR(centre.g, 153, 2);  // the colour image came along
    EXPECT_EQ(At(1, 1).r, 255);     // far away
}

}  // namespace
