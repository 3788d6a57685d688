// Rectangle layout: anchors, pivots, screen sizes, size notifications, canvas geometry.

#include <cmath>

#include "platform/ui/ui_geometry.h"
#include "ui_fixture.h"

using namespace platform;
using uitest::UiTest;

namespace {

// Expected corners in these tests are worked out for the fixture's 80 by 60 window, unless a test
// opens another size.
class UiLayoutTest : public UiTest {};

// Compares two opposite corners, 0 at the lower left and 2 at the upper right, in x and y. That is
// enough for rectangles that are not rotated; depth is not checked.
void ExpectCorners(const RectTransform& rt, Vector2 lo, Vector2 hi, const char* what) {
    Vector3 c[4];
    rt.GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, lo.x, 1e-3f) << what;
    EXPECT_NEAR(c[0].y, lo.y, 1e-3f) << what;
    EXPECT_NEAR(c[2].x, hi.x, 1e-3f) << what;
    EXPECT_NEAR(c[2].y, hi.y, 1e-3f) << what;
}

// Leaves anchors, pivot and size at their defaults, which centre the child on its parent. Tests
// set just what they depend on.
RectTransform* NewChild(const char* name, RectTransform& parent) {
    auto* o = SceneObject::CreateWith<RectTransform>(name);
    o->transform().SetParent(&parent, false);
    return static_cast<RectTransform*>(&o->transform());
}

// Counts notifications from the moment it is added, so tests add it after the initial layout to
// keep the setup out of the count.
struct SizeCounter : public Component {
    int calls = 0;
    void OnRectTransformDimensionsChange() override { ++calls; }
};

TEST_F(UiLayoutTest, StretchedAndFixedRectanglesFollowTwoScreenSizes) {
    Canvas* canvas = MakeCanvas();
    RectTransform& root = *canvas->rectTransform();
    RectTransform* stretched = NewChild("Stretched", root);
    stretched->anchorMin({0, 0});
    stretched->anchorMax({1, 1});
    // With the anchors on the parent's corners, the offsets are margins: 80 by 60 gives (5, 5) to
    // (80 - 5, 60 - 10) = (75, 50).
    stretched->offsetMin({5, 5});
    stretched->offsetMax({-5, -10});
    RectTransform* fixed = NewChild("Fixed", root);
    fixed->anchorMin({1, 1});
    fixed->anchorMax({1, 1});
    // Pivot and anchors are both the upper right corner, so that corner lands at (80 - 2, 60 - 3)
    // = (78, 57) and the size extends left and down to (58, 47).
    fixed->pivot({1, 1});
    fixed->sizeDelta({20, 10});
    fixed->anchoredPosition({-2, -3});
    // A centred child of the stretched one, pivot at its lower left.
    RectTransform* inner = NewChild("Inner", *stretched);
    // The anchor point is the middle of the stretched rectangle, (40, 27.5), and the lower left
    // corner sits on it.
    inner->pivot({0, 0});
    inner->sizeDelta({10, 4});
    auto* counter = stretched->sceneObject().AddComponent<SizeCounter>();

    ExpectCorners(root, {0, 0}, {80, 60}, "root");
    ExpectCorners(*stretched, {5, 5}, {75, 50}, "stretched");
    EXPECT_NEAR(stretched->rect().width, 70, 1e-3f);
    ExpectCorners(*fixed, {58, 47}, {78, 57}, "fixed");
    ExpectCorners(*inner, {40, 27.5f}, {50, 31.5f}, "inner");

    // The window is replaced, not resized, and the existing canvas has to take up the new size
    // within one frame. The stretched middle moves to (60, 42.5), and Inner moves with it.
    OpenWindow(120, 90);
    Frames(1);
    ExpectCorners(root, {0, 0}, {120, 90}, "root after resize");
    ExpectCorners(*stretched, {5, 5}, {115, 80}, "stretched after resize");
    ExpectCorners(*fixed, {98, 77}, {118, 87}, "fixed after resize");
    ExpectCorners(*inner, {60, 42.5f}, {70, 46.5f}, "inner after resize");
    EXPECT_EQ(counter->calls, 1) << "the screen's resize is a size change";
    // The fixed rectangle kept its size: its offsets from the corner are unchanged.
    EXPECT_NEAR(fixed->rect().width, 20, 1e-4f);
}

TEST_F(UiLayoutTest, EdgeInsetsSizesAndOffsets) {
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = NewChild("Panel", *canvas->rectTransform());
    panel->anchorMin({0, 0});
    panel->anchorMax({1, 1});
    panel->sizeDelta({0, 0});  // the whole screen

    RectTransform* row = NewChild("Row", *panel);
    // The inset is measured inwards from the named edge: the top is at 60 - 10 = 50 and the bottom
    // at 50 - 15 = 35.
    row->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 10, 15);
    row->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 4, 30);
    ExpectCorners(*row, {4, 35}, {34, 50}, "row from the top left");
    // Placing the row from the opposite edges replaces the earlier placement on each axis, so
    // nothing of the top left position remains.
    row->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 0, 10);
    row->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Bottom, 2, 6);
    ExpectCorners(*row, {70, 2}, {80, 8}, "row from the bottom right");

    RectTransform* bar = NewChild("Bar", *panel);
    bar->anchorMin({0, 0.5f});
    bar->anchorMax({1, 0.5f});
    // The horizontal anchors are 80 apart, so a width of 40 is stored as a size delta of 40 - 80 =
    // -40. Vertically the anchors meet, and the delta is the height itself.
    bar->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 40);
    bar->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 8);
    EXPECT_NEAR(bar->sizeDelta().x, -40, 1e-4f);
    ExpectCorners(*bar, {20, 26}, {60, 34}, "bar");
    // Offsets count from the anchors: x runs from 0 + 1 to 80 - 3, and y from 30 - 2 to 30 + 2.
    bar->offsetMin({1, -2});
    bar->offsetMax({-3, 2});
    ExpectCorners(*bar, {1, 28}, {77, 32}, "bar after offsets");
    EXPECT_NEAR(bar->offsetMin().x, 1, 1e-4f);
    EXPECT_NEAR(bar->offsetMax().y, 2, 1e-4f);

    // Moving the object directly moves its anchored position with it, and the layout keeps it.
    bar->position(bar->position() + Vector3(5, 0, 0));
    // The offsets 1 and -3 put the centre pivot at -1 from the anchors' middle, and the move adds
    // 5.
    EXPECT_NEAR(bar->anchoredPosition().x, -1 + 5, 1e-3f);
    // Sets the parent's size again to the same value; the bar must keep its moved place.
    panel->sizeDelta({0, 0});
    ExpectCorners(*bar, {6, 28}, {82, 32}, "bar after a direct move");
}

TEST_F(UiLayoutTest, SizeChangeNotificationOnlyWhenTheSizeChanges) {
    Canvas* canvas = MakeCanvas();
    RectTransform* parent = NewChild("Parent", *canvas->rectTransform());
    parent->sizeDelta({40, 20});
    RectTransform* child = NewChild("Child", *parent);
    child->anchorMin({0, 0});
    child->anchorMax({1, 1});
    child->sizeDelta({0, 0});
    // Both counters are added after the sizes are set, so they start from a settled layout.
    auto* own = parent->sceneObject().AddComponent<SizeCounter>();
    auto* stretched = child->sceneObject().AddComponent<SizeCounter>();

    parent->anchoredPosition({3, 3});  // a move is not a size change
    parent->sizeDelta({40, 20});       // nor the same size again
    EXPECT_EQ(own->calls, 0);
    EXPECT_EQ(stretched->calls, 0);
    parent->sizeDelta({50, 20});
    EXPECT_EQ(own->calls, 1);
    EXPECT_EQ(stretched->calls, 1) << "a stretched child resizes with its parent";
    EXPECT_NEAR(child->rect().width, 50, 1e-4f);
    stretched->enabled(false);
    // The child still stretches with its parent here; its counter stays at 1 because it is
    // disabled.
    parent->sizeDelta({60, 20});
    EXPECT_EQ(stretched->calls, 1) << "disabled components are not told";
    EXPECT_EQ(own->calls, 2);
}

TEST_F(UiLayoutTest, ScaledCanvasUnitsAndCopiesKeepTheirLayout) {
    Canvas* canvas = MakeCanvas();
    auto* scaler = canvas->sceneObject().AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {160, 240};
    scaler->matchWidthOrHeight = 1;  // by height: 60 / 240
    // Applies the scaler's settings at once instead of waiting for a frame. At 0.25 pixels per
    // unit, the 80 by 60 screen is 320 by 240 units.
    canvas->UpdateRoot();
    EXPECT_NEAR(canvas->scaleFactor(), 0.25f, 1e-5f);
    EXPECT_NEAR(canvas->rectTransform()->rect().height, 240, 1e-3f);
    EXPECT_NEAR(canvas->rectTransform()->rect().width, 320, 1e-3f);
    RectTransform* icon = NewChild("Icon", *canvas->rectTransform());
    icon->anchorMin({1, 0});
    icon->anchorMax({1, 0});
    icon->pivot({1, 0});
    // 40 units at a scale of 0.25 make 10 pixels, measured from the lower right corner at (80, 0).
    icon->sizeDelta({40, 40});
    // Overlay canvas: world positions are screen pixels whatever the scale.
    ExpectCorners(*icon, {70, 0}, {80, 10}, "scaled icon");
    SceneObject* copy = Instantiate(icon->sceneObject(), canvas->rectTransform());
    ExpectCorners(*static_cast<RectTransform*>(&copy->transform()), {70, 0}, {80, 10}, "copy under the same parent");
    // The scale doubles to 0.5, so the same 40 units now cover 20 pixels.
    scaler->matchWidthOrHeight = 0;  // by width: 80 / 160
    Frames(1);
    EXPECT_NEAR(canvas->scaleFactor(), 0.5f, 1e-5f);
    ExpectCorners(*icon, {60, 0}, {80, 20}, "icon after the scale changed");
}

TEST_F(UiLayoutTest, CameraCanvasFillsTheOrthographicViewAndConvertsScreenPoints) {
    auto* camObject = SceneObject::Create("UICamera");
    camObject->transform().position({1, 2, -10});
    auto* cam = camObject->AddComponent<Camera>();
    cam->orthographic = true;
    // Half the height of the view: around y = 2 it reaches from -3 to 7.
    cam->orthographicSize = 5;
    Canvas* canvas = MakeCanvas(RenderMode::ScreenSpaceCamera, cam);
    canvas->planeDistance(4);
    RectTransform& root = *canvas->rectTransform();
    // 10 world units high, 10 * 80/60 wide, on the plane 4 in front of the camera.
    const float halfW = 5.0f * kWidth / kHeight;
    Vector3 c[4];
    root.GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, 1 - halfW, 1e-3f);
    EXPECT_NEAR(c[0].y, -3, 1e-3f);
    EXPECT_NEAR(c[2].y, 7, 1e-3f);
    // The camera is at z = -10 and looks along +z, so a plane distance of 4 gives z = -6.
    EXPECT_NEAR(c[0].z, -6, 1e-3f);
    // 60 pixels cover 10 world units, so the canvas is scaled to 1/6 of a unit per pixel.
    EXPECT_NEAR(root.lossyScale().y, 10.0f / kHeight, 1e-5f);

    struct Case {
        Vector2 screen;
        Vector3 world;
    };
    // The centre, two opposite corners and one uneven point. For the last, y is -3 + 10 * 15 / 60
    // = -0.5.
    const Case cases[] = {
        {{40, 30}, {1, 2, -6}},
        {{0, 0}, {1 - halfW, -3, -6}},
        {{80, 60}, {1 + halfW, 7, -6}},
        {{60, 15}, {1 + halfW / 2, -0.5f, -6}},
    };
    for (const Case& k : cases) {
        Vector3 w;
        // Stops the test on a miss, since w is meaningful just when the call returns true.
        ASSERT_TRUE(canvas->ScreenToCanvasWorldPoint(k.screen, w));
        EXPECT_NEAR(w.x, k.world.x, 1e-3f);
        EXPECT_NEAR(w.y, k.world.y, 1e-3f);
        EXPECT_NEAR(w.z, k.world.z, 1e-3f);
        // And back to the same pixel.
        const Vector2 s = canvas->WorldToScreen(w);
        EXPECT_NEAR(s.x, k.screen.x, 1e-2f);
        EXPECT_NEAR(s.y, k.screen.y, 1e-2f);
    }
    // The canvas follows its camera.
    camObject->transform().position({0, 0, -10});
    Frames(1);
    Vector3 w;
    ASSERT_TRUE(canvas->ScreenToCanvasWorldPoint({40, 30}, w));
    EXPECT_NEAR(w.x, 0, 1e-3f);

    // A rectangle seen edge-on is missed; one behind the camera too.
    auto* side = SceneObject::CreateWith<RectTransform>("Side");
    side->transform().position({0, 0, 0});
    // Turned a quarter about y, the rectangle's plane runs along the view direction, so the ray
    // has no single crossing point with it.
    side->transform().rotation(Quaternion::Euler(0, 90, 0));
    EXPECT_FALSE(UiGeometry::ScreenPointToWorldPointInRectangle(*static_cast<RectTransform*>(&side->transform()),
                                                                {40, 30}, cam, w));
    // The rotation is undone first, so that lying behind the camera, at z = -20 against -10, is
    // the sole reason for the second miss.
    side->transform().rotation(Quaternion::identity());
    side->transform().position({0, 0, -20});
    EXPECT_FALSE(UiGeometry::ScreenPointToWorldPointInRectangle(*static_cast<RectTransform*>(&side->transform()),
                                                                {40, 30}, cam, w));
}

}  // namespace
