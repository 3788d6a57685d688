// The developer GUI: passes, button hits from simulated input, scroll views, text fields,
// text measurement, and drawing into a real window.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/app/screen.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/input/input_simulator.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Runs the test's GUI code in OnGui.
class GuiProbe : public Component {
public:
    std::function<void()> draw;
    void OnGui() override {
        if (draw) draw();
    }
};

// A 400x300 virtual screen; GUI frames run in the Render phase without a window. GUI
// rectangles are from the top left, simulated pointer positions from the bottom left.
class GuiTest : public testsupport::EngineTest {
protected:
    static constexpr float kHeight = 300;

    void SetUp() override {
        Window::Close();
        EngineTest::SetUp();
        Screen::SetVirtualSize(400, static_cast<int>(kHeight));
        Gui::SetRunWithoutWindow(true);
        probe = SceneObject::Create("Gui")->AddComponent<GuiProbe>();
    }
    void TearDown() override {
        Gui::SetRunWithoutWindow(false);
        EngineTest::TearDown();
    }
    // A GUI point (top left) as a pointer position (bottom left).
    static Vector2 At(float x, float y) { return Vector2(x, kHeight - y); }

    GuiProbe* probe = nullptr;
};

// Presses of one button per frame, with the pass each press came in.
struct ButtonLog {
    std::vector<int> pressFrames;
    std::vector<GuiPass> pressPasses;
};

TEST_F(GuiTest, PassesRunLayoutThenRepaintAndInputOnlyWithPointerInput) {
    std::vector<GuiPass> passes;
    probe->draw = [&] { passes.push_back(Gui::currentPass()); };
    Frames(1);
    EXPECT_EQ(passes, (std::vector<GuiPass>{GuiPass::Layout, GuiPass::Repaint}));
    passes.clear();
    InputSimulator::PointerDown(At(5, 5));
    Frames(1);
    EXPECT_EQ(passes, (std::vector<GuiPass>{GuiPass::Layout, GuiPass::Input, GuiPass::Repaint}));
    EXPECT_EQ(Gui::currentPass(), GuiPass::None);
    const auto before = Gui::framesRun();
    Frames(2);
    EXPECT_EQ(Gui::framesRun(), before + 2);
}

TEST_F(GuiTest, AClickOnAButtonPressesItOnceInTheReleaseFrame) {
    const Rect button(50, 40, 100, 30);
    ButtonLog log;
    probe->draw = [&] {
        if (Gui::Button(button, "Press me")) {
            log.pressFrames.push_back(static_cast<int>(Time::frameCount()));
            log.pressPasses.push_back(Gui::currentPass());
        }
    };
    Frames(1);
    InputSimulator::PointerDown(At(60, 50));
    Frames(1);
    EXPECT_TRUE(log.pressFrames.empty()) << "not on the press";
    InputSimulator::PointerMove(At(140, 65));
    Frames(1);
    InputSimulator::PointerUp(At(140, 65));
    Frames(1);
    const int releaseFrame = static_cast<int>(Time::frameCount());
    Frames(3);
    EXPECT_EQ(log.pressFrames, (std::vector<int>{releaseFrame}));
    EXPECT_EQ(log.pressPasses, (std::vector<GuiPass>{GuiPass::Input}));
}

TEST_F(GuiTest, ClicksThatDoNotStartAndEndOnTheButtonPressNothing) {
    const Rect button(50, 40, 100, 30);
    struct Case {
        const char* what;
        Vector2 down, up;
    };
    const Case cases[] = {
        {"outside", At(10, 10), At(10, 10)},
        {"just right of it", At(150, 50), At(150, 50)},  // the right edge is outside
        {"just below it", At(60, 70), At(60, 70)},
        {"down inside, up outside", At(60, 50), At(300, 200)},
        {"down outside, up inside", At(300, 200), At(60, 50)},
    };
    for (const Case& c : cases) {
        int presses = 0;
        probe->draw = [&] { presses += Gui::Button(button, "B") ? 1 : 0; };
        InputSimulator::PointerDown(c.down);
        InputSimulator::PointerMove(c.up);
        InputSimulator::PointerUp(c.up);
        Frames(4);
        EXPECT_EQ(presses, 0) << c.what;
    }
    // And the control case: the same button does take a click on it.
    int presses = 0;
    probe->draw = [&] { presses += Gui::Button(button, "B") ? 1 : 0; };
    InputSimulator::Click(At(50, 40));
    Frames(3);
    EXPECT_EQ(presses, 1);
}

TEST_F(GuiTest, DisabledButtonsTakeNoClicksAndEnabledIsResetEachPass) {
    int disabledPresses = 0, laterPresses = 0;
    bool enabledAtStart = false;
    probe->draw = [&] {
        enabledAtStart = Gui::enabled;
        Gui::enabled = false;
        disabledPresses += Gui::Button(Rect(0, 0, 100, 50), "Off") ? 1 : 0;
        Gui::enabled = true;
        laterPresses += Gui::Button(Rect(0, 100, 100, 50), "On") ? 1 : 0;
        Gui::enabled = false;  // left off: the next pass starts enabled again
        Gui::color = Color(1, 1, 1, 0.5f);
    };
    InputSimulator::Click(At(20, 20));
    InputSimulator::Click(At(20, 120));
    Frames(5);
    EXPECT_EQ(disabledPresses, 0);
    EXPECT_EQ(laterPresses, 1);
    EXPECT_TRUE(enabledAtStart);
    EXPECT_EQ(Gui::color, Color(1, 1, 1, 0.5f)) << "state stays as the last pass left it until the next";
}

TEST_F(GuiTest, FingersPressButtonsToo) {
    int presses = 0;
    probe->draw = [&] { presses += Gui::Button(Rect(200, 200, 80, 40), "Touch") ? 1 : 0; };
    InputSimulator::TouchDown(4, At(210, 210));
    InputSimulator::TouchDown(5, At(10, 10));  // a second finger elsewhere does not matter
    Frames(2);
    InputSimulator::TouchUp(4, At(215, 215));
    Frames(2);
    EXPECT_EQ(presses, 1);
}

TEST_F(GuiTest, ScrollViewsOffsetAndClipTheirContent) {
    // A 100x100 view onto content 100 wide and 400 tall, at (20, 20); the wheel scrolls it.
    Vector2 scroll;
    std::vector<int> pressed;
    probe->draw = [&] {
        scroll = Gui::BeginScrollView(Rect(20, 20, 100, 100), scroll, Rect(0, 0, 86, 400));
        for (int i = 0; i < 10; ++i)
            if (Gui::Button(Rect(0, static_cast<float>(i * 40), 80, 40), "Row " + std::to_string(i)))
                pressed.push_back(i);
        Gui::EndScrollView();
    };
    InputSimulator::Click(At(30, 30));  // row 0
    Frames(3);
    EXPECT_EQ(pressed, (std::vector<int>{0}));

    InputSimulator::PointerMove(At(50, 50));
    InputSimulator::Scroll(Vector2(0, -2));  // towards the user: down by two steps of 40
    Frames(1);
    EXPECT_EQ(scroll, Vector2(0, 80));
    InputSimulator::Click(At(30, 30));   // now row 2
    InputSimulator::Click(At(30, 150));  // below the view: clipped away (row 5's place without the clip)
    Frames(6);
    EXPECT_EQ(pressed, (std::vector<int>{0, 2}));

    InputSimulator::PointerMove(At(50, 50));
    InputSimulator::Scroll(Vector2(0, -100));
    Frames(1);
    EXPECT_EQ(scroll, Vector2(0, 300)) << "clamped to the content";
    InputSimulator::PointerMove(At(300, 250));
    InputSimulator::Scroll(Vector2(0, 3));
    Frames(1);
    EXPECT_EQ(scroll, Vector2(0, 300)) << "the wheel outside the view does nothing";
}

TEST_F(GuiTest, DraggingTheScrollThumbScrolls) {
    Vector2 scroll;
    probe->draw = [&] {
        scroll = Gui::BeginScrollView(Rect(0, 0, 100, 100), scroll, Rect(0, 0, 86, 200));
        Gui::EndScrollView();
    };
    // The vertical bar is the rightmost 14 pixels; the thumb is half its height.
    InputSimulator::PointerDown(At(93, 10));
    Frames(1);
    InputSimulator::PointerMove(At(93, 35));  // thumb moved 25 of its 50 pixels of travel
    Frames(1);
    EXPECT_NEAR(scroll.y, 50, 0.01);
    InputSimulator::PointerMove(At(93, 400));
    Frames(1);
    EXPECT_NEAR(scroll.y, 100, 0.01) << "clamped";
    InputSimulator::PointerUp(At(93, 400));
    InputSimulator::PointerMove(At(93, 10));
    Frames(3);
    EXPECT_NEAR(scroll.y, 100, 0.01) << "released: no more dragging";
}

TEST_F(GuiTest, TextFieldTakesTypedTextAfterAClick) {
    std::string text = "ab";
    probe->draw = [&] { text = Gui::TextField(Rect(10, 10, 200, 24), text, 8); };
    InputSimulator::Text("zz");
    Frames(2);
    EXPECT_EQ(text, "ab") << "not focused: typing goes nowhere";
    InputSimulator::Click(At(100, 20));
    Frames(3);
    InputSimulator::Text("cdéfghij");
    Frames(2);
    EXPECT_EQ(text, "abcdéfg") << "cut at 8 bytes, between characters";
    InputSimulator::KeyPress(KeyCode::Backspace);
    Frames(3);
    EXPECT_EQ(text, "abcdéf");
}

TEST_F(GuiTest, TextMeasurement) {
    GuiStyle style;
    style.fontSize = 20;
    style.padding = 0;
    const Vector2 one = Gui::CalcSize("MMMM", style);
    const Vector2 two = Gui::CalcSize("MMMMMMMM", style);
    EXPECT_GT(one.x, 20);
    EXPECT_NEAR(two.x, 2 * one.x, 2.0f) << "a monospaced font";
    EXPECT_FLOAT_EQ(one.y, 20);
    EXPECT_FLOAT_EQ(Gui::CalcSize("a\nb\nc", style).y, 60);
    style.padding = 5;
    EXPECT_FLOAT_EQ(Gui::CalcSize("MMMM", style).x, one.x + 10);
    EXPECT_FLOAT_EQ(Gui::CalcSize("MMMM", style).y, 30);

    const std::string words = "one two three four five six seven eight nine ten";
    style.padding = 0;
    style.wordWrap = false;
    EXPECT_FLOAT_EQ(Gui::CalcHeight(words, 50, style), 20) << "no wrapping";
    style.wordWrap = true;
    const float wide = Gui::CalcHeight(words, 2000, style);
    const float narrow = Gui::CalcHeight(words, 120, style);
    EXPECT_FLOAT_EQ(wide, 20);
    EXPECT_GE(narrow, 60);
    EXPECT_FLOAT_EQ(Gui::CalcHeight("", 100, style), 20) << "an empty text is one empty line";
}

TEST_F(GuiTest, CallsOutsideAPassAndUnbalancedEndsAreHarmless) {
    EXPECT_FALSE(Gui::Button(Rect(0, 0, 10, 10), "x"));
    EXPECT_EQ(Gui::TextField(Rect(0, 0, 10, 10), "keep"), "keep");
    EXPECT_EQ(Gui::BeginScrollView(Rect(0, 0, 10, 10), Vector2(3, 4), Rect(0, 0, 5, 5)), Vector2(3, 4));
    Gui::EndScrollView();
    Gui::Box(Rect(0, 0, 10, 10), "x");

    LogCapture log;
    int after = 0;
    probe->draw = [&] {
        Gui::EndScrollView();                                                       // nothing to end
        Gui::BeginGroup(Rect(10, 10, 50, 50));                                      // never ended
        Gui::BeginScrollView(Rect(0, 0, -5, 10), Vector2(), Rect(0, 0, 100, 100));  // unusable, never ended
        Gui::Box(Rect(0, 0, 1e30f, 1e30f), "huge");
        Gui::Label(Rect(0, 0, 0, 0), "empty");
        Gui::DrawTexture(Rect(0, 0, 10, 10), nullptr);
        ++after;
    };
    Frames(3);
    EXPECT_EQ(after, 6);
    EXPECT_EQ(log.Count(LogType::Error), 2) << "each misuse reported once, not every frame";
}

TEST_F(GuiTest, GroupsOffsetTheirControls) {
    int presses = 0;
    probe->draw = [&] {
        Gui::BeginGroup(Rect(200, 100, 100, 100));
        presses += Gui::Button(Rect(10, 10, 50, 20), "In group") ? 1 : 0;
        Gui::EndGroup();
    };
    InputSimulator::Click(At(15, 15));  // where the button would be without the group
    InputSimulator::Click(At(215, 115));
    Frames(5);
    EXPECT_EQ(presses, 1);
}

// With a real (offscreen) window the GUI draws in the window's overlay pass.
class GuiWindowTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Window::Close();
        EngineTest::SetUp();
        WindowSettings s;
        s.width = 128;
        s.height = 96;
        s.headless = true;
        s.vsync = false;
        window = Window::Open(s);
        if (!window) GTEST_SKIP() << "no offscreen GL ES window on this machine";
        Gui::Attach(*window);
        probe = SceneObject::Create("Gui")->AddComponent<GuiProbe>();
    }
    void TearDown() override {
        Window::Close();
        EngineTest::TearDown();
    }
    struct Pixel {
        int r, g, b;
    };
    // A GUI point (top left) read back from the frame before it is shown.
    Pixel ReadAt(int x, int y) const {
        unsigned char p[4] = {};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, window->pixelHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
    Window* window = nullptr;
    GuiProbe* probe = nullptr;
};

TEST_F(GuiWindowTest, BoxesAndTexturesAreDrawnAtTheirTopLeftRectangles) {
    GuiStyle red;
    red.background = Color(1, 0, 0, 1);
    probe->draw = [&] {
        Gui::Box(Rect(10, 10, 40, 20), "", red);
        Gui::color = Color(0, 0, 1, 1);
        Gui::DrawTexture(Rect(60, 50, 30, 30), nullptr);  // solid, in the GUI colour
        Gui::color = Color(1, 1, 1, 1);
        GuiStyle text;
        text.fontSize = 24;
        text.textColor = Color(0, 1, 0, 1);
        Gui::Label(Rect(0, 60, 60, 36), "MMM", text);
    };
    std::vector<Pixel> seen;
    int greenish = 0;
    // Read after the GUI drew, before the frame is shown.
    auto token = window->overlayPass().Add([&] {
        seen = {ReadAt(20, 15), ReadAt(5, 5), ReadAt(70, 60), ReadAt(100, 10)};
        greenish = 0;
        for (int y = 60; y < 96; ++y)
            for (int x = 0; x < 60; ++x)
                if (ReadAt(x, y).g > 128) ++greenish;
    });
    Frames(3);  // fonts of new sizes are baked for the next frame
    window->overlayPass().Remove(token);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_GT(seen[0].r, 200);
    EXPECT_LT(seen[0].g, 40);
    EXPECT_LT(seen[1].r, 60) << "outside the box";
    EXPECT_GT(seen[2].b, 200);
    EXPECT_LT(seen[2].r, 60);
    EXPECT_LT(seen[3].r + seen[3].g + seen[3].b, 60) << "nothing drawn there";
    EXPECT_GT(greenish, 20) << "the label's glyphs";
}

}  // namespace
