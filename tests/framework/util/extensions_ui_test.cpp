// Rectangles in screen pixels (overlay and camera canvases, turned rectangles), combined
// rectangles and solid textures.
#include <gtest/gtest.h>

#include "framework/util/extensions.h"
#include "platform/ui/ui_fixture.h"

using namespace platform;

namespace {

// Checks how UI rectangles are turned into screen pixels, and how plain rectangles are joined and
// solid textures filled. The canvas test builds its objects through the fixture, while the second
// test needs no scene and stands outside it. Rectangle results from both go through one comparison
// that allows 0.01 on each field, enough for rounding in the rotation and camera arithmetic.
class ExtensionsUiTest : public uitest::UiTest {};

void ExpectRect(const Rect& r, const Rect& want, const char* what) {
    EXPECT_NEAR(r.x, want.x, 1e-2f) << what;
    EXPECT_NEAR(r.y, want.y, 1e-2f) << what;
    EXPECT_NEAR(r.width, want.width, 1e-2f) << what;
    EXPECT_NEAR(r.height, want.height, 1e-2f) << what;
}

TEST_F(ExtensionsUiTest, ScreenRectanglesOfOverlayAndCameraCanvases) {
    Canvas* overlay = MakeCanvas();
    RectTransform* box = MakeRect("Box", *overlay->rectTransform(), {10, 5}, {20, 10});
    ExpectRect(Extensions::GetScreenSpaceRect(*box), {10, 5, 20, 10}, "overlay");
    ExpectRect(Extensions::GetScreenSpaceRect(*box, true), {10, 5, 20, 10}, "the second argument changes nothing");
    // A turned rectangle gives the box around its corners.
    box->pivot({0.5f, 0.5f});
    box->anchoredPosition({40, 30});
    box->sizeDelta({20, 20});
    box->localRotation(Quaternion::Euler(0, 0, 45));
    // Half the diagonal of the 20 by 20 square is 14.14. Turned by 45 degrees about its centre at
    // (40, 30), the square spans 25.86 to 54.14 in x and 15.86 to 44.14 in y.
    const float half = 10.0f * std::sqrt(2.0f);
    ExpectRect(Extensions::GetScreenSpaceRect(*box), {40 - half, 30 - half, 2 * half, 2 * half}, "turned");

    auto* camObject = SceneObject::Create("UICamera");
    camObject->transform().position({1, 2, -10});
    auto* cam = camObject->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    Canvas* camera = MakeCanvas(RenderMode::ScreenSpaceCamera, cam);
    camera->planeDistance(4);
    // The canvas spans the whole view, so its rectangle units are the screen's pixels.
    RectTransform* inCamera = MakeRect("InCamera", *camera->rectTransform(), {8, 6}, {16, 12});
    const Rect r = Extensions::GetScreenSpaceRect(*inCamera);
    ExpectRect(r, {8, 6, 16, 12}, "camera canvas, in pixels");
    Vector3 corners[4];
    inCamera->GetWorldCorners(corners);
    // The camera stands away from the origin and its view is 10 world units high, so a conversion
    // that was skipped would show up as a clearly different x.
    EXPECT_GT(std::fabs(corners[0].x - r.x), 1.0f) << "not the world corners themselves";
    // A canvas nested in it is drawn through the same camera.
    RectTransform* nestedRoot = MakeRect("Nested", *camera->rectTransform(), {0, 0}, {80, 60});
    // The inner canvas is given no camera or render mode here, so the right pixels depend on the
    // outer canvas being taken into account.
    nestedRoot->sceneObject().AddComponent<Canvas>();
    RectTransform* inNested = MakeRect("InNested", *nestedRoot, {8, 6}, {16, 12});
    ExpectRect(Extensions::GetScreenSpaceRect(*inNested), {8, 6, 16, 12}, "nested canvas");
}

TEST(ExtensionsRectTest, CombineHoldsBothAndSolidTexturesAreFilled) {
    struct Case {
        Rect a, b, want;
    };
    // In the second case the x ranges are -5 to -4 and 3 to 5, and the y ranges 2 to 3 and -4 to
    // -3. Together they span -5 to 5 and -4 to 3, hence a size of 10 by 7.
    const Case cases[] = {
        {{0, 0, 2, 2}, {1, 1, 2, 2}, {0, 0, 3, 3}},       // overlapping
        {{-5, 2, 1, 1}, {3, -4, 2, 1}, {-5, -4, 10, 7}},  // apart
        {{0, 0, 10, 10}, {2, 2, 1, 1}, {0, 0, 10, 10}},   // one inside the other
    };
    for (const Case& c : cases) {
        ExpectRect(Extensions::Combine(c.a, c.b), c.want, "combined");
        ExpectRect(Extensions::Combine(c.b, c.a), c.want, "either way round");
    }
    const Color colour(1, 0.5f, 0, 1);
    auto texture = Extensions::GetSolidTexture(colour, 3, 2);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->height(), 2);
    // The tolerance is one step of an 8-bit channel, because 0.5 lies between 127/255 and 128/255.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_NEAR(texture->GetPixel(x, y).g, 0.5f, 1.0f / 255);
    EXPECT_EQ(Extensions::GetSolidTexture(colour)->width(), 1);
}

}  // namespace
