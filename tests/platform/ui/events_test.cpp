// Pointer events: hit order, blocking groups, the event system switch, scrolling, data-bound clicks.

#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "ui_fixture.h"

using namespace platform;
using platform::ui::Image;
using uitest::UiTest;

namespace {

// A target for methods bound in data.
class UiTestFrontEnd : public Component {
public:
    // Goes up once for each OnBtnStartPressed call, so tests read it as a running total.
    int starts = 0;
    int pressed = 0;
    void OnBtnStartPressed() { ++starts; }
    void OnAnalogPressed() { ++pressed; }
    // The strings are the names that scene data and UiMethods::Invoke look methods up by. They
    // must match the "method" values in the menu scene below, since a mismatch shows up when the
    // button is pressed and not at compile time.
    static void Describe(TypeBuilder<UiTestFrontEnd>& t) {
        t.Method("OnBtnStartPressed", &UiTestFrontEnd::OnBtnStartPressed)
            .Method("OnAnalogPressed", &UiTestFrontEnd::OnAnalogPressed);
    }
};
// The call runs while the program's globals are initialised, before a test body starts, so the
// menu scene can name the type. Nothing reads the bool; it exists to give the call a place to run.
[[maybe_unused]] const bool kUiTestFrontEndRegistered = platform::RegisterComponent<UiTestFrontEnd>();

// A screen built on the front end: it takes the base's methods into its own description.
class UiTestDerivedScreen : public UiTestFrontEnd {
public:
    // Adds no names of its own. The base's two methods become this type's list, which the last
    // test expects to hold exactly 2 entries.
    static void Describe(TypeBuilder<UiTestDerivedScreen>& t) { t.Base<UiTestFrontEnd>(); }
};
[[maybe_unused]] const bool kUiTestDerivedScreenRegistered = platform::RegisterComponent<UiTestDerivedScreen>();

// Never registered: only its base describes the method.
class UiTestUnregisteredScreen : public UiTestFrontEnd {};

// Records the pointer events it gets.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    // Events in order of arrival. Tests compare the whole sequence, so an extra, missing or
    // swapped event fails them.
    std::vector<std::string> log;
    // Written by down and drag but not by up, begin or end, so after a gesture it holds the place
    // of the last drag, or of the press if there was none.
    Vector2 lastPosition;
    int lastPointer = 0;
    void OnPointerDown(PointerEventData& d) override {
        log.push_back("down");
        lastPosition = d.position;
        lastPointer = d.pointerId;
        // Using the event here does not stop a Button on the same object from clicking: the
        // disabled event system test expects both the log entries and the click.
        d.Use();
    }
    void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
    void OnBeginDrag(PointerEventData&) override { log.push_back("begin"); }
    void OnDrag(PointerEventData& d) override {
        log.push_back("drag");
        lastPosition = d.position;
    }
    void OnEndDrag(PointerEventData&) override { log.push_back("end"); }
};

class UiEventsTest : public UiTest {
protected:
    // The Image gives the button an area that can be hit. The listener keeps a reference to
    // clicks, so the caller's counter must outlive every click the button can still get.
    Button* MakeButton(const char* name, Transform& parent, Vector2 at, Vector2 size, int& clicks) {
        Image* img = MakeImage(name, parent, at, size, Color::white());
        auto* b = img->sceneObject().AddComponent<Button>();
        b->onClick().Add([&clicks] { ++clicks; });
        return b;
    }
    // Runs three frames after the simulated click, so the press and release have been handled by
    // the time the caller checks its counters.
    void Click(Vector2 p) {
        InputSimulator::Click(p);
        Frames(3);
    }
};

TEST_F(UiEventsTest, ClickLandsOnTheTopMostAndNotThroughCoverings) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas();
    Transform& root = *canvas->rectTransform();
    // The counters are never reset, so each expectation below is a running total and depends on
    // the clicks before it.
    int under = 0, over = 0;
    // Under spans 10 to 40 on both axes and Over 25 to 55. The point (30, 30) is therefore inside
    // both, and (15, 15) is inside Under alone.
    MakeButton("Under", root, {10, 10}, {30, 30}, under);
    Button* top = MakeButton("Over", root, {25, 25}, {30, 30}, over);

    Click({30, 30});  // both buttons are here; the later sibling draws on top
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    Click({15, 15});  // only the lower one
    EXPECT_EQ(under, 1);
    EXPECT_EQ(over, 1);

    // A group that lets hits through: the one underneath gets it.
    auto* group = top->sceneObject().AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    Click({30, 30});
    EXPECT_EQ(under, 2);
    EXPECT_EQ(over, 1);
    // Blocking is restored so that the panel alone explains why the next two clicks reach neither
    // button.
    group->blocksRaycasts = true;

    // A panel drawn over both takes the hit, and nothing below is clicked.
    MakeImage("Panel", root, {0, 0}, {80, 60}, Color(0, 0, 0, 0.5f));
    // The panel spans the whole 80 by 60 window. Being half transparent does not let hits through.
    Click({30, 30});
    Click({15, 15});
    EXPECT_EQ(under, 2);
    EXPECT_EQ(over, 1);
    // Not when the panel is not a ray-cast target.
    root.GetChild(2)->sceneObject().GetComponent<Image>()->raycastTarget(false);
    Click({30, 30});
    EXPECT_EQ(over, 2);

    // Hit-testing from code lists everything under the point, top-most first.
    std::vector<RaycastResult> hits;
    // The position is the one field this query fills in; no press or pointer id is set.
    PointerEventData at;
    at.position = {30, 30};
    EventSystem::current()->RaycastAll(at, hits);
    // The panel is missing from the list because it is no longer a ray-cast target. A wrong count
    // ends the test here, before the indexing below could read past the end.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].object->name(), "Over");
    EXPECT_EQ(hits[1].object->name(), "Under");

    // A sorting order above lifts a whole canvas over another.
    Canvas* front = MakeCanvas();
    front->sortingOrder(5);
    int overlayClicks = 0;
    // Front spans 20 to 40 on both axes, so (30, 30) is inside it as well as inside Over and
    // Under. The sorting orders decide: with 10 against 5 Over gets the click, and with 0 against
    // 5 Front does.
    MakeButton("Front", *front->rectTransform(), {20, 20}, {20, 20}, overlayClicks);
    canvas->sortingOrder(10);
    Click({30, 30});
    EXPECT_EQ(overlayClicks, 0);
    EXPECT_EQ(over, 3);
    canvas->sortingOrder(0);
    Click({30, 30});
    EXPECT_EQ(overlayClicks, 1);
}

TEST_F(UiEventsTest, DisabledEventSystemDeliversNothing) {
    EventSystem* es = MakeEventSystem();
    Canvas* canvas = MakeCanvas();
    int clicks = 0;
    Button* b = MakeButton("Button", *canvas->rectTransform(), {0, 0}, {40, 40}, clicks);
    // Shares the button's object, so the same click must both raise the counter and be logged.
    auto* rec = b->sceneObject().AddComponent<Recorder>();
    es->enabled(false);
    // A disabled event system also stops being the current one, so code that uses
    // EventSystem::current() must expect null.
    EXPECT_EQ(EventSystem::current(), nullptr);
    Click({10, 10});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(rec->log.empty());
    es->enabled(true);
    EXPECT_EQ(EventSystem::current(), es);
    Click({10, 10});
    EXPECT_EQ(clicks, 1);
    // A single down and up shows that the click made while the system was off was dropped and not
    // replayed later.
    EXPECT_EQ(rec->log, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(rec->lastPointer, -1) << "the mouse is pointer -1";

    // A button that is not interactable (or under a group that is not) does not click.
    b->interactable(false);
    Click({10, 10});
    EXPECT_EQ(clicks, 1);
    // Turned back on first, so that the group on the button's own object is the sole reason the
    // next click is ignored.
    b->interactable(true);
    auto* g = b->sceneObject().AddComponent<CanvasGroup>();
    g->interactable = false;
    Click({10, 10});
    EXPECT_EQ(clicks, 1);
}

// Feeds the module fingers from a script.
class ScriptedTouches : public IInputSource {
public:
    std::vector<Touch> now;
    int touchCount() override { return static_cast<int>(now.size()); }
    // Does no range check: i must be below touchCount().
    Touch GetTouch(int i) override { return now[static_cast<std::size_t>(i)]; }
    // Replaces the whole list, so there is at most one finger at a time. The finger stays, with
    // the same phase, until the next Set or until now is cleared, so a test runs one frame per
    // call.
    void Set(int id, Vector2 p, TouchPhase phase) {
        Touch t;
        t.fingerId = id;
        t.position = p;
        t.phase = phase;
        now.assign(1, t);
    }
};

TEST_F(UiEventsTest, DragsBubbleToTheNearestHandlerWithAReplacedInputSource) {
    EventSystem* es = MakeEventSystem();
    ScriptedTouches touches;
    // The module is given the address of a local, so the source must be set back to null before
    // this test returns.
    es->inputModule()->SetInputSource(&touches);
    Canvas* canvas = MakeCanvas();
    Image* panel = MakeImage("Panel", *canvas->rectTransform(), {0, 0}, {60, 60}, Color::white());
    auto* rec = panel->sceneObject().AddComponent<Recorder>();
    Image* child = MakeImage("Child", panel->transform(), {10, 10}, {20, 20}, Color::red());
    (void)child;

    // The point is inside both Child (10 to 30) and Panel (0 to 60). Child has no handlers, so the
    // press goes up to the Recorder on its parent.
    touches.Set(3, {15, 15}, TouchPhase::Began);
    Frames(1);
    touches.Set(3, {18, 15}, TouchPhase::Moved);  // under the drag threshold
    Frames(1);
    // Now 25 pixels from the press, past the threshold: this frame logs both "begin" and "drag".
    // The point has left Child but the panel keeps getting the drag.
    touches.Set(3, {40, 15}, TouchPhase::Moved);
    Frames(1);
    // The finger also moved in its last frame, so a second "drag" comes before "up" and "end".
    touches.Set(3, {45, 20}, TouchPhase::Ended);
    Frames(1);
    touches.now.clear();
    Frames(1);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));
    EXPECT_EQ(rec->lastPointer, 3);
    // OnPointerUp stores nothing, so this position comes from the drag delivered in the frame the
    // finger ended.
    EXPECT_EQ(rec->lastPosition, Vector2(45, 20));
    es->inputModule()->SetInputSource(nullptr);
}

TEST_F(UiEventsTest, ScrollViewClampsAtItsEnds) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas();
    // Fully transparent, yet it still takes the touches that drive the scrolling.
    Image* view = MakeImage("Viewport", *canvas->rectTransform(), {10, 10}, {60, 40}, Color(0, 0, 0, 0));
    view->sceneObject().AddComponent<RectMask2D>();
    auto* content = SceneObject::CreateWith<RectTransform>("Content");
    content->transform().SetParent(&view->transform(), false);
    // The cast is valid because CreateWith made the object with a RectTransform.
    auto* crt = static_cast<RectTransform*>(&content->transform());
    crt->anchorMin({0, 1});
    crt->anchorMax({1, 1});
    crt->pivot({0.5f, 1});
    crt->sizeDelta({0, 120});  // three views high, top aligned
    auto* scroll = view->sceneObject().AddComponent<ScrollRect>();
    scroll->content(crt);
    scroll->horizontal = false;
    scroll->movementType = MovementType::Clamped;
    scroll->inertia = false;

    // Moves the finger in four equal steps, one frame each: from 15 to 45 it passes 22.5, 30, 37.5
    // and 45. The cast to float matters, as i / 4 in whole numbers would be 0 until the last step.
    auto drag = [&](Vector2 from, Vector2 to) {
        InputSimulator::TouchDown(0, from);
        Frames(1);
        for (int i = 1; i <= 4; ++i) {
            InputSimulator::TouchMove(0, from + (to - from) * (static_cast<float>(i) / 4));
            Frames(1);
        }
        InputSimulator::TouchUp(0, to);
        Frames(2);
    };
    drag({40, 15}, {40, 45});  // up by 30: scrolls 30
    EXPECT_NEAR(crt->anchoredPosition().y, 30, 0.5f);
    EXPECT_NEAR(crt->anchoredPosition().x, 0, 1e-4f);
    drag({40, 12}, {40, 48});
    EXPECT_NEAR(crt->anchoredPosition().y, 66, 0.5f);
    // 66 + 36 would be 102, but the content is 120 high in a view of 40, which leaves 80 to
    // scroll.
    drag({40, 12}, {40, 48});  // more than what is left: stops at the bottom end (80)
    Frames(30);
    EXPECT_NEAR(crt->anchoredPosition().y, 80, 1e-3f);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0, 1e-3f);
    // Three drags of 36 make 108, more than the 80 needed to get back, so the top end must stop
    // the content at 0.
    drag({40, 48}, {40, 12});
    drag({40, 48}, {40, 12});
    drag({40, 48}, {40, 12});
    Frames(30);
    EXPECT_NEAR(crt->anchoredPosition().y, 0, 1e-3f) << "and at the top end";
    EXPECT_NEAR(scroll->normalizedPosition().y, 1, 1e-3f);

    // Elastic: pulled past the end it gives way, then springs back.
    scroll->movementType = MovementType::Elastic;
    // The content rests at its top end, so moving the finger down by 36 pulls it past that end and
    // its position goes negative.
    InputSimulator::TouchDown(0, {40, 48});
    Frames(1);
    InputSimulator::TouchMove(0, {40, 30});
    Frames(1);
    InputSimulator::TouchMove(0, {40, 12});
    Frames(1);
    const float pulled = crt->anchoredPosition().y;
    EXPECT_LT(pulled, -1.0f);
    EXPECT_GT(pulled, -36.0f) << "resistance: less than the finger moved";
    InputSimulator::TouchUp(0, {40, 12});
    // Gives the spring time to settle; the check allows half a unit because the content need not
    // be exactly back.
    Frames(90);
    EXPECT_NEAR(crt->anchoredPosition().y, 0, 0.5f);
}

TEST_F(UiEventsTest, ButtonBoundInDataCallsItsNamedMethod) {
    WriteAsset("scenes/Menu.json", R"({"objects": [
        {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
        {"name": "FrontEnd", "id": "frontEnd", "components": [{"type": "UiTestFrontEnd"}]},
        {"name": "Canvas", "transform": {"type": "RectTransform"}, "components": [{"type": "Canvas"}],
         "children": [
            {"name": "Start", "transform": {"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [0, 0],
                                            "_pivot": [0, 0], "_anchoredPosition": [10, 10], "_sizeDelta": [30, 20]},
             "components": [{"type": "Image", "_color": [0, 1, 0, 1]},
                            {"type": "Button", "_onClick": [{"target": {"ref": "frontEnd"}, "method": "OnBtnStartPressed"}],
                             "_onPressed": [{"target": {"ref": "frontEnd"}, "method": "OnAnalogPressed"}]}]},
            {"name": "Broken", "transform": {"type": "RectTransform", "_anchoredPosition": [20, 10], "_sizeDelta": [10, 10]},
             "components": [{"type": "Image"},
                            {"type": "Button", "_onClick": [{"target": {"ref": "frontEnd"}, "method": "NoSuchMethod"}]}]}
         ]}
    ]})");
    // The asset written as scenes/Menu.json is loaded by its bare name.
    ASSERT_NE(SceneManager::LoadSceneImmediate("Menu"), nullptr);
    Frames(1);
    auto* frontEnd = FindObjectOfType<UiTestFrontEnd>();
    ASSERT_NE(frontEnd, nullptr);
    // Start spans (10, 10) to (40, 30). One click raises both of its lists, and each calls a
    // different method on the front end.
    Click({20, 15});
    EXPECT_EQ(frontEnd->starts, 1);
    EXPECT_EQ(frontEnd->pressed, 1);
    Click({60, 50});  // nothing there
    EXPECT_EQ(frontEnd->starts, 1);
    // Invoking the handlers directly, as a simulated press does.
    std::vector<Button*> buttons;
    FindObjectsOfType(buttons);
    // The indices below rely on Start being found before Broken.
    ASSERT_EQ(buttons.size(), 2u);
    buttons[0]->Press();
    EXPECT_EQ(frontEnd->starts, 2);
    // A name nobody registered is reported and nothing else happens.
    LogCapture log;
    // The capture began after the scene was loaded, so the error must come from this press.
    buttons[1]->Press();
    EXPECT_TRUE(log.Contains(LogType::Error, "NoSuchMethod"));
    EXPECT_EQ(frontEnd->starts, 2);
}

TEST_F(UiEventsTest, MethodsOfABaseClassAreCalledOnDerivedComponents) {
    SceneObject* screen = SceneObject::Create("Screen");
    auto* described = screen->AddComponent<UiTestDerivedScreen>();
    SceneObject* other = SceneObject::Create("Other");
    auto* plain = other->AddComponent<UiTestUnregisteredScreen>();
    // Invoke is given a scene object here and a component on the next line; both must reach the
    // method.
    EXPECT_TRUE(UiMethods::Invoke(screen, "OnBtnStartPressed"));
    EXPECT_TRUE(UiMethods::Invoke(plain, "OnAnalogPressed"));
    EXPECT_EQ(described->starts, 1);
    EXPECT_EQ(plain->pressed, 1);
    // Called once per component, though both the base and the derived class list it.
    EXPECT_EQ(ComponentType<UiTestDerivedScreen>().methods.size(), 2u);
    // The two entries are the front end and the derived screen; the unregistered class adds none.
    // Another registered type in this program with a method of this name would break the count.
    EXPECT_EQ(TypeRegistry::FindMethods("OnBtnStartPressed")->size(), 2u);
}

}  // namespace
