// Camera projections, screen/viewport conversions and the main camera.

#include <cmath>

#include "render_fixture.h"

using namespace platform;
using rendertest::Near;
using rendertest::RenderTest;

namespace {

// Checks the camera's maths against the picture it gives: points are projected into the 64-pixel
// window, drawn, and read back at the computed pixel. Other tests turn screen points back into
// world points and rays, follow which camera counts as the main one, order cameras by depth and
// draw from a listener during the render. The drawing tests set up their scene first, then call
// Render, and only then read pixels with At.
class CameraTest : public RenderTest {};

TEST_F(CameraTest, WorldToScreenLandsOnTheDrawnPixel) {
    Camera* cam = MakeCamera({0, 0, 0});
    const Vector3 point(0.3f, -0.2f, 3.0f);
    auto* marker = MakeBox(NewMaterial("Unlit", Color::white()), point, "quad");
    // At depth 3 the quad is about 0.74 pixels wide and centred on (37.5, 28.3), so it covers the
    // centre of pixel (37, 28) and leaves the pixels three away black.
    marker->transform().localScale({0.04f, 0.04f, 1});
    // 60 degrees vertical over 64 pixels: x = (0.3 / (3 tan 30) + 1) / 2 * 64.
    const float t = std::tan(30.0f * Mathf::Deg2Rad) * 3.0f;
    const Vector3 s = cam->WorldToScreenPoint(point);
    EXPECT_NEAR(s.x, (0.3f / t + 1) * 32, 1e-3f);
    EXPECT_NEAR(s.y, (-0.2f / t + 1) * 32, 1e-3f);
    EXPECT_NEAR(s.z, 3.0f, 1e-4f);
    Render();
    EXPECT_TRUE(Near(At(static_cast<int>(s.x), static_cast<int>(s.y)), 255, 255, 255));
    EXPECT_TRUE(IsBlack(At(static_cast<int>(s.x) + 3, static_cast<int>(s.y))));
    EXPECT_TRUE(IsBlack(At(static_cast<int>(s.x), static_cast<int>(s.y) - 3)));

    // A half-width viewport on the right shifts and squeezes the same point.
    cam->rect = Rect(0.5f, 0, 0.5f, 1);
    const Vector3 half = cam->WorldToScreenPoint(point);
    // The viewport is 32 by 64 pixels, so its aspect of 0.5 halves the horizontal extent t, and 16
    // is half its width: 32 + 1.346 * 16 = 53.5.
    EXPECT_NEAR(half.x, 32 + (0.3f / (t * 0.5f) + 1) * 16, 1e-2f);
    Render();
    EXPECT_TRUE(Near(At(static_cast<int>(half.x), static_cast<int>(half.y)), 255, 255, 255));
}

TEST_F(CameraTest, RaysAndWorldPointsInvertScreenPoints) {
    Camera* cam = MakeCamera({1, 2, -3});
    cam->transform().rotation(Quaternion::Euler(20, 30, 0));
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        cam->orthographicSize = 2.5f;
        const Vector3 world(1.5f, 1.0f, 2.0f);
        const Vector3 screen = cam->WorldToScreenPoint(world);
        // The round trip needs screen.z, the distance in front of the camera; x and y alone would
        // fit a whole line of points.
        const Vector3 back = cam->ScreenToWorldPoint(screen);
        EXPECT_NEAR((back - world).magnitude(), 0, 1e-3f) << "ortho " << ortho;
        const Ray ray = cam->ScreenPointToRay(screen);
        // The ray passes through the point.
        const Vector3 toPoint = world - ray.origin;
        // For a unit direction this length is the distance from the point to the ray's line; the
        // dot product below rules out a ray pointing away from it.
        EXPECT_NEAR(Vector3::Cross(ray.direction, toPoint).magnitude(), 0, 1e-3f) << "ortho " << ortho;
        EXPECT_GT(Vector3::Dot(ray.direction, toPoint), 0);
        // The viewport centre looks straight ahead.
        const Ray centre = cam->ViewportPointToRay({0.5f, 0.5f, 0});
        EXPECT_NEAR(Vector3::Dot(centre.direction, cam->transform().forward()), 1, 1e-4f);
        EXPECT_NEAR(cam->ViewportToWorldPoint({0.5f, 0.5f, 4}).x,
                    (cam->transform().position() + cam->transform().forward() * 4).x, 1e-3f);
    }
    // Camera space looks down -z.
    const Vector3 ahead =
        cam->worldToCameraMatrix().MultiplyPoint3x4(cam->transform().position() + cam->transform().forward() * 5);
    EXPECT_NEAR(ahead.z, -5, 1e-4f);
}

TEST_F(CameraTest, MainCameraIsTheEnabledTaggedOne) {
    auto* plain = SceneObject::Create("Other")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* tagged = MakeCamera();
    EXPECT_EQ(Camera::main(), tagged);
    tagged->enabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    // Enabled again first, so that the null below comes from destroying the camera and not from
    // disabling it.
    tagged->enabled(true);
    DestroyImmediate(&tagged->sceneObject());
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras().size(), 1u);
    EXPECT_EQ(Camera::allCameras()[0], plain);
    EXPECT_EQ(plain->pixelWidth(), kSize);
}

TEST_F(CameraTest, CamerasDrawByDepthIntoTheirViewports) {
    Camera* back = MakeCamera();
    back->backgroundColor = Color(1, 0, 0);
    back->depth = 0;
    Camera* front = MakeCamera();
    front->sceneObject().tag("Untagged");
    front->backgroundColor = Color(0, 0, 1);
    front->depth = 1;
    // Pixel 10 lies in both viewports and shows which camera drew last; pixel 50 belongs to the
    // red one alone.
    front->rect = Rect(0, 0, 0.5f, 1);
    Render();
    EXPECT_TRUE(Near(At(10, 32), 0, 0, 255));
    EXPECT_TRUE(Near(At(50, 32), 255, 0, 0));
    front->depth = -1;  // now drawn first, then covered
    Render();
    EXPECT_TRUE(Near(At(10, 32), 255, 0, 0));
}

TEST_F(CameraTest, SkyClearShowsTheGradient) {
    Camera* cam = MakeCamera();
    cam->clearFlags = CameraClearFlags::Skybox;
    RenderSettings::skyTopColor = Color(0, 0, 1);
    RenderSettings::skyBottomColor = Color(1, 0, 0);
    Render();
    // Rows count upward from the bottom of the window, so 63 is the top one.
    const auto top = At(32, 63), bottom = At(32, 0);
    EXPECT_GT(top.b, 240);
    EXPECT_LT(top.r, 15);
    EXPECT_GT(bottom.r, 240);
    EXPECT_LT(bottom.b, 15);
}

}  // namespace

namespace {

TEST_F(CameraTest, PostRenderListenersDrawInTheCameraView) {
    Camera* cam = MakeCamera({0, 0, -2});
    Material* m = NewMaterial("Unlit", Color(1, 0, 0));
    Camera* seen = nullptr;
    auto token = Graphics::cameraPostRender().Add([&](Camera& c) {
        seen = &c;
        // A failed ASSERT returns from this lambda alone, so the test still goes on to remove the
        // listener.
        ASSERT_NE(Graphics::currentView(), nullptr);
        Graphics::DrawMesh(*Mesh::Primitive("box"), Matrix4x4::identity(), *m);
    });
    Render();
    // The listener captures locals by reference, so it must be gone before the test returns, or a
    // later render would call it with dangling references.
    Graphics::cameraPostRender().Remove(token);
    EXPECT_EQ(seen, cam);
    EXPECT_TRUE(Near(At(32, 32), 255, 0, 0));
}

}  // namespace
