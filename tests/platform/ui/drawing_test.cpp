// What canvases draw: fills, clipping, group alpha, order, and the sample screen.

#include <cstdlib>
#include <filesystem>

#include "platform/animation/animation_bindings.h"
#include "platform/render/renderer.h"
#include "platform/render/screenshot.h"
#include "platform/render/texture.h"
#include "ui_fixture.h"

using namespace platform;
using platform::ui::Image;
using uitest::UiTest;

namespace {

// Builds small canvases in a window and checks what they draw by reading the pixels back. The
// drawing tests share one path: create images and labels, call Render, fetch the frame with
// ReadAll, then probe single pixels through At or count them over an area. A frame that was read
// is a snapshot, so a change to the scene shows only after another Render and ReadAll. Positions
// count from the lower left in canvas and pixels alike, which lets a probe reuse the numbers an
// element was placed with. The last test draws nothing and checks properties set by name instead.
class UiDrawingTest : public UiTest {
protected:
    struct Px {
        int r, g, b;
    };
    Px At(const std::vector<std::uint8_t>& px, int x, int y) const {
        // Four bytes per pixel, rows packed without gaps. In a window 240 wide, pixel (85, 20)
        // starts at byte (20 * 240 + 85) * 4 = 19540. The width comes from the current window, so
        // px must have been read from a window of that same width; x and y are not range-checked.
        const std::size_t i = (static_cast<std::size_t>(y) * window->pixelWidth() + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
    // The margins absorb rounding but reject blends: red at half strength over black gives about
    // 128 and does not count.
    static bool IsRed(Px p) { return p.r > 200 && p.g < 40 && p.b < 40; }
    // Counts over a half-open area: x1 and y1 are excluded, so 40, 30, 60, 50 covers 20 x 20
    // pixels.
    int CountRed(const std::vector<std::uint8_t>& px, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += IsRed(At(px, x, y)) ? 1 : 0;
        return n;
    }
};

TEST_F(UiDrawingTest, FillsCoverTheirShareOfTheImage) {
    Canvas* canvas = MakeCanvas();
    // Covers x 20 to 60 and y 10 to 50, so the centre the radial fills turn about is (40, 30).
    Image* img = MakeImage("Fill", *canvas->rectTransform(), {20, 10}, {40, 40}, Color::red());
    img->type(ImageType::Filled);
    img->fillMethod(FillMethod::Radial360);
    img->fillOrigin(2);  // from the top, clockwise
    img->fillAmount(0.25f);
    Render();
    auto px = ReadAll();
    const int total = CountRed(px, 0, 0, kWidth, kHeight);
    // The tolerance leaves room for pixels along the cut edges. The next check has none: all the
    // red must lie in the upper right quarter, so a fill of the right size in the wrong place
    // still fails.
    EXPECT_NEAR(total, 400, 24) << "a quarter of 40x40";
    // Clockwise from the top: the upper right quarter.
    EXPECT_EQ(CountRed(px, 40, 30, 60, 50), total);
    EXPECT_TRUE(IsRed(At(px, 50, 40)));
    EXPECT_FALSE(IsRed(At(px, 30, 40)));

    struct Case {
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        int expected;
        // One pixel that must be red and one that must not, which tell apart fills of equal area.
        Vector2 inside, outside;
    };
    // The image has 1600 pixels, so expected is 1600 * amount. In the second case the fill runs
    // clockwise from the right through the lower right, lower left and upper left quarters,
    // leaving (50, 40) in the upper right empty.
    const Case cases[] = {
        {FillMethod::Radial360, 0, false, 0.25f, 400, {50, 20}, {30, 20}},  // from the bottom, anticlockwise
        {FillMethod::Radial360, 1, true, 0.75f, 1200, {30, 40}, {50, 40}},  // from the right, three quarters
        {FillMethod::Horizontal, 1, true, 0.5f, 800, {50, 30}, {30, 30}},   // right half
        {FillMethod::Vertical, 0, true, 0.25f, 400, {40, 12}, {40, 30}},    // bottom quarter
        {FillMethod::Radial360, 3, true, 0.0f, 0, {0, 0}, {40, 30}},
    };
    // The same image is reused, so each case sets method, origin, direction and amount; one left
    // out would carry over from the case before.
    for (const Case& c : cases) {
        img->fillMethod(c.method);
        img->fillOrigin(c.origin);
        img->fillClockwise(c.clockwise);
        img->fillAmount(c.amount);
        Render();
        px = ReadAll();
        EXPECT_NEAR(CountRed(px, 0, 0, kWidth, kHeight), c.expected, 30)
            << static_cast<int>(c.method) << " " << c.origin;
        // With nothing filled there is no inside pixel to probe; the {0, 0} in that case is only a
        // filler.
        if (c.expected > 0) {
            EXPECT_TRUE(IsRed(At(px, static_cast<int>(c.inside.x), static_cast<int>(c.inside.y))));
        }
        EXPECT_FALSE(IsRed(At(px, static_cast<int>(c.outside.x), static_cast<int>(c.outside.y))));
    }
}

TEST_F(UiDrawingTest, OrderMasksAndGroupAlpha) {
    Canvas* canvas = MakeCanvas();
    Transform& root = *canvas->rectTransform();
    MakeImage("Back", root, {0, 0}, {40, 40}, Color::red());
    // Overlaps the red image from 20 to 40 on both axes, which is why (30, 30) is the pixel probed
    // for order and alpha.
    Image* front = MakeImage("Front", root, {20, 20}, {40, 40}, Color::blue());
    // A mask clips its children to its rectangle.
    auto* maskRect = MakeRect("Mask", root, {60, 0}, {10, 10});
    maskRect->sceneObject().AddComponent<RectMask2D>();
    // Placed relative to the mask, it would cover x 40 to 100 and y -20 to 40 if unclipped. The
    // probes at (65, 15) and (55, 5) are inside that area but outside the mask, so only clipping
    // keeps them dark.
    MakeImage("Clipped", *maskRect, {-20, -20}, {60, 60}, Color::green());
    Render();
    auto px = ReadAll();
    EXPECT_TRUE(IsRed(At(px, 10, 10)));
    Px overlap = At(px, 30, 30);
    EXPECT_GT(overlap.b, 200) << "the later sibling draws on top";
    EXPECT_LT(overlap.r, 40);
    EXPECT_GT(At(px, 65, 5).g, 200);
    EXPECT_LT(At(px, 65, 15).g, 40) << "outside the mask";
    EXPECT_LT(At(px, 55, 5).g, 40) << "outside the mask";

    // Half alpha through a group; a fully transparent group hides it.
    auto* group = front->sceneObject().AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    Render();
    px = ReadAll();
    overlap = At(px, 30, 30);
    // Half of blue over red leaves 0.5 * 255, about 128, in both channels.
    EXPECT_NEAR(overlap.r, 128, 8);
    EXPECT_NEAR(overlap.b, 128, 8);
    group->alpha = 0;
    Render();
    px = ReadAll();
    EXPECT_TRUE(IsRed(At(px, 30, 30)));
    // Sibling order decides: moving the back image last puts it on top.
    group->alpha = 1;
    // The group's alpha has to be back at 1 before this: with the blue image still hidden, red
    // would show whatever the order.
    root.GetChild(0)->SetAsLastSibling();
    Render();
    px = ReadAll();
    EXPECT_TRUE(IsRed(At(px, 30, 30)));
    // A disabled canvas draws nothing.
    canvas->enabled(false);
    Render();
    px = ReadAll();
    EXPECT_EQ(CountRed(px, 0, 0, kWidth, kHeight), 0);
}

// A HUD alternates images and the labels on them. Images that nothing drawn in between
// touches go out together, and so do the labels; an image over a label keeps it covered.
TEST_F(UiDrawingTest, ImagesAndLabelsShareDrawsWhereNothingBetweenThemTouches) {
    constexpr int W = 240, H = 80;
    // Opened before the canvas is made, and wide enough for three badges of 70 with gaps of 10
    // between them.
    OpenWindow(W, H);
    Canvas* canvas = MakeCanvas();
    Transform& root = *canvas->rectTransform();
    const auto label = [](Transform& parent, const char* text) {
        auto* rt = MakeRect("Label", parent, {0, 0}, {70, 40});
        Text* t = rt->sceneObject().AddComponent<Text>();
        t->text(text);
        t->fontSize(30);
        t->alignment(TextAnchor::MiddleCenter);
        t->color(Color::white());
        return t;
    };
    // Three badges side by side, each an image with its label on it.
    for (int i = 0; i < 3; ++i)
        label(MakeImage("Badge", root, {5.0f + 80.0f * i, 20}, {70, 40}, Color::red())->transform(), "88");
    Render();
    // Creation order alternates image and label, so drawing strictly in that order would take six
    // draws.
    EXPECT_EQ(Renderer::Stats().drawCalls, 2) << "one draw for the images, one for the labels";
    auto px = ReadAll();
    for (int i = 0; i < 3; ++i) {
        int white = 0, red = 0;
        for (int y = 20; y < 60; ++y)
            for (int x = 5 + 80 * i; x < 75 + 80 * i; ++x) {
                const Px p = At(px, x, y);
                // White needs green above 200 and red needs it below 40, so no pixel counts twice
                // and the blended glyph edges count as neither.
                white += (p.r > 200 && p.g > 200 && p.b > 200) ? 1 : 0;
                red += IsRed(p) ? 1 : 0;
            }
        EXPECT_GT(white, 40) << "badge " << i << ": its label is on top";
        EXPECT_GT(red, 600) << "badge " << i;
    }

    // A blue cover over the middle label must not join the red images' draw, which comes
    // before the labels: it is drawn after them and hides the label.
    MakeImage("Cover", root, {85, 20}, {70, 40}, Color::blue());
    Render();
    // Red images, labels, cover. Had the cover joined the images' draw, the count would have
    // stayed at 2 and the label would show through.
    EXPECT_EQ(Renderer::Stats().drawCalls, 3);
    px = ReadAll();
    int whiteUnder = 0;
    for (int y = 20; y < 60; ++y)
        for (int x = 85; x < 155; ++x) {
            const Px p = At(px, x, y);
            // Blue is left out of the test because the cover itself is blue; red and green
            // together can only come from the label.
            whiteUnder += (p.r > 200 && p.g > 200) ? 1 : 0;
        }
    EXPECT_EQ(whiteUnder, 0) << "the cover hides the middle label";
    EXPECT_GT(At(px, 120, 40).b, 200);
}

TEST_F(UiDrawingTest, SampleScreenShowsTextButtonBarAndImage) {
    constexpr int W = 360, H = 240;
    OpenWindow(W, H);
    auto* camObject = SceneObject::Create("UICamera");
    camObject->transform().position({0, 0, -10});
    auto* cam = camObject->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0.10f, 0.12f, 0.18f, 1);
    Canvas* canvas = MakeCanvas(RenderMode::ScreenSpaceCamera, cam);
    // The camera sits at z = -10 looking towards +z, so the canvas lies at z = -5.
    canvas->planeDistance(5);
    Transform& root = *canvas->rectTransform();

    auto* titleRect = MakeRect("Title", root, {20, 180}, {320, 44});
    Text* title = titleRect->sceneObject().AddComponent<Text>();
    title->text("Level 7");
    title->fontSize(36);
    title->alignment(TextAnchor::MiddleCenter);
    title->color(Color(1, 0.85f, 0.2f, 1));

    Image* bar = MakeImage("BarBack", root, {40, 140}, {280, 20}, Color(0.25f, 0.25f, 0.3f, 1));
    Image* fill = MakeImage("BarFill", bar->transform(), {0, 0}, {280, 20}, Color(0.2f, 0.8f, 0.3f, 1));
    fill->type(ImageType::Filled);
    fill->fillMethod(FillMethod::Horizontal);
    // 0.6 of 280 is 168, so green runs from x = 40 to 208. The probe at x = 60 falls inside it and
    // the one at x = 300 on the bare bar.
    fill->fillAmount(0.6f);

    // A checkered image from a texture.
    Texture2D tex(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tex.SetPixel(x, y, ((x / 4 + y / 4) % 2) ? Color(0.9f, 0.2f, 0.6f, 1) : Color(0.2f, 0.6f, 1.0f, 1));
    tex.filterMode(FilterMode::Point);
    tex.Apply();
    Image* icon = MakeImage("Icon", root, {40, 30}, {80, 80}, Color::white());
    icon->sprite(&tex);

    Image* buttonImage = MakeImage("Play", root, {160, 40}, {160, 60}, Color(0.9f, 0.35f, 0.2f, 1));
    buttonImage->sceneObject().AddComponent<Button>();
    auto* labelRect = MakeRect("Label", buttonImage->transform(), {0, 0}, {160, 60});
    // No colour is set here, so the count of light pixels below relies on the default text colour
    // being light.
    Text* label = labelRect->sceneObject().AddComponent<Text>();
    label->text("PLAY");
    label->fontSize(28);
    label->alignment(TextAnchor::MiddleCenter);

    Render();
    const auto px = ReadAll();
    auto at = [&](int x, int y) { return At(px, x, y); };
    // Filled part of the bar green, the rest the bar's grey.
    EXPECT_GT(at(60, 150).g, 180);
    EXPECT_LT(at(60, 150).r, 80);
    const Px rest = at(300, 150);
    EXPECT_NEAR(rest.r, 64, 6);
    EXPECT_NEAR(rest.b, 76, 6);
    // The image's checks: lower left blue, lower right pink.
    EXPECT_GT(at(50, 40).b, 230);
    EXPECT_LT(at(50, 40).r, 70);
    EXPECT_GT(at(110, 40).r, 210);
    EXPECT_LT(at(110, 40).g, 70);
    // The button: its colour at the edge, light text pixels in the middle.
    EXPECT_GT(at(165, 45).r, 210);
    EXPECT_LT(at(165, 45).b, 70);
    int light = 0, gold = 0;
    // The button's own green and blue are about 89 and 51, so pixels with both above 200 come from
    // the label.
    for (int y = 40; y < 100; ++y)
        for (int x = 160; x < 320; ++x) light += (at(x, y).g > 200 && at(x, y).b > 200) ? 1 : 0;
    for (int y = 180; y < 224; ++y)
        for (int x = 20; x < 340; ++x) gold += (at(x, y).r > 200 && at(x, y).g > 160 && at(x, y).b < 90) ? 1 : 0;
    EXPECT_GT(light, 100) << "the button's label";
    EXPECT_GT(gold, 150) << "the title";
    // The background stays outside the elements.
    EXPECT_NEAR(at(5, 5).r, 26, 4);

    const std::string path = (std::filesystem::path(::testing::TempDir()) / "ui_sample.png").string();
    // Stops the test on failure, because file_size throws when the file does not exist.
    ASSERT_TRUE(Screenshot::Capture(path));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    // Unset in an ordinary run, which then leaves no picture behind. When set, it names where to
    // copy the picture before the temporary one is removed.
    if (const char* out = std::getenv("EVOLVE_UI_SAMPLE_OUT"))
        std::filesystem::copy_file(path, out, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(path);
    // The sprite was given the address of a texture local to this test, so it is cleared before
    // that texture goes out of scope.
    icon->sprite(nullptr);
}

TEST_F(UiDrawingTest, LabelsWrapFitAndStayInTheirRectangle) {
    Canvas* canvas = MakeCanvas();
    auto* rt = MakeRect("Label", *canvas->rectTransform(), {10, 10}, {40, 40});
    Text* label = rt->sceneObject().AddComponent<Text>();
    label->text("go go go go");
    label->fontSize(12);
    label->color(Color::red());
    label->alignment(TextAnchor::LowerRight);
    EXPECT_NE(label->displayedText().find('\n'), std::string::npos) << "wrapped at the width";
    EXPECT_LE(label->font()->MeasureText(label->displayedText(), 12).x, 40.0f);
    label->wrap(false);
    // Wrapping affects only the displayed text; the line breaks never enter the text that was set.
    EXPECT_EQ(label->displayedText(), "go go go go");
    // Best fit: the largest size that fits, on one line here.
    label->bestFit(true);
    label->minSize(4);
    label->maxSize(30);
    const float fitted = label->displayedSize();
    // Size 12 needed wrapping to fit 40 across, so a single line has to come out smaller.
    EXPECT_LT(fitted, 12.0f);
    EXPECT_GE(fitted, 4.0f);
    EXPECT_LE(label->font()->MeasureText("go go go go", fitted).x, 40.0f);
    // One size up no longer fits, which shows the result is the largest and not merely one that
    // fits.
    EXPECT_GT(label->font()->MeasureText("go go go go", fitted + 1).x, 40.0f);

    // Back to wrapped text at the fixed size before drawing; the pixel checks below are about that
    // layout.
    label->bestFit(false);
    label->wrap(true);
    Render();
    const auto px = ReadAll();
    int inside = 0, outside = 0, lowerRight = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Looser than IsRed so that faint glyph edges count too: a half-covered pixel of about
            // 128 is kept, and stray ones outside the rectangle are not missed.
            if (!IsRed(At(px, x, y)) && At(px, x, y).r < 100) continue;
            // The rectangle covers pixels 10 to 49; the slack allows for soft edges at its border.
            const bool in = x >= 9 && x <= 51 && y >= 9 && y <= 51;
            (in ? inside : outside)++;
            if (x >= 30 && y < 30) ++lowerRight;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(lowerRight, 0) << "aligned to the lower right";
}

TEST_F(UiDrawingTest, WorldCanvasDrawsInTheSceneAndTakesHitsThroughItsCamera) {
    auto* camObject = SceneObject::Create("Camera");
    // The canvas below is given no camera, so this tag is what lets it find one for its events.
    camObject->tag("MainCamera");
    camObject->transform().position({0, 0, -10});
    auto* cam = camObject->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    Canvas* canvas = MakeCanvas(RenderMode::WorldSpace);
    auto* root = canvas->rectTransform();
    root->sizeDelta({100, 100});
    root->position({0, 0, 0});
    root->localScale({0.05f, 0.05f, 0.05f});  // five world units across, ~26 pixels at 10 units
    Image* img = MakeImage("Panel", *root, {0, 0}, {50, 100}, Color::red());  // the left half
    EXPECT_EQ(canvas->eventCamera(), cam) << "the main camera by default";
    Render();
    const auto px = ReadAll();
    // Three probes on one row: the red left half, the empty right half, and a point beyond the
    // canvas's left edge.
    EXPECT_TRUE(IsRed(At(px, 33, 30)));
    EXPECT_FALSE(IsRed(At(px, 46, 30)));
    EXPECT_FALSE(IsRed(At(px, 20, 30)));
    std::vector<RaycastResult> hits;
    EventSystem::RaycastScreenPoint({33, 30}, hits);
    // Must stop here on failure, since hits[0] is read next.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].graphic, img);
    // The canvas stands at z = 0, so the hit is reported on its plane and not at the camera.
    EXPECT_NEAR(hits[0].worldPosition.z, 0, 1e-3f);
    // The list still holds the first hit when passed in, so the empty result also shows that the
    // call replaces old contents.
    EventSystem::RaycastScreenPoint({46, 30}, hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(UiDrawingTest, AnimationWritesUiPropertiesThroughTheirSetters) {
    Canvas* canvas = MakeCanvas();
    Image* img = MakeImage("Arrow", *canvas->rectTransform(), {10, 10}, {10, 10}, Color::white());
    auto* group = img->sceneObject().AddComponent<CanvasGroup>();
    Ref<Object> owner;
    std::string error;
    auto set = [&](const char* type, const char* property, float v) {
        FloatSetter s = AnimationBindings::Resolve(img->sceneObject(), type, property, owner, error);
        // A failed assertion leaves only this lambda, which keeps an unresolved setter from being
        // called; the test itself goes on and reports the later checks too.
        ASSERT_TRUE(s) << type << "." << property << ": " << error;
        s(v);
    };
    set("Image", "color.a", 0.25f);
    EXPECT_FLOAT_EQ(img->color().a, 0.25f);
    set("Image", "fillAmount", 0.5f);
    EXPECT_FLOAT_EQ(img->fillAmount(), 0.5f);
    set("CanvasGroup", "alpha", 0.5f);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    set("RectTransform", "anchoredPosition.y", 40);
    Vector3 c[4];
    img->rectTransform()->GetWorldCorners(c);
    // Corner 0 is the lower left, which moves up from y = 10 to 40.
    EXPECT_NEAR(c[0].y, 40, 1e-4f) << "the layout followed";
    set("RectTransform", "sizeDelta.x", 30);
    img->rectTransform()->GetWorldCorners(c);
    // Corner 2 is the upper right: the left edge stays at 10 and the new width of 30 puts it at
    // 40.
    EXPECT_NEAR(c[2].x, 40, 1e-4f);
}

}  // namespace
