#pragma once
// A small offscreen window and helpers to build canvases for UI tests.

#include <GLES3/gl3.h>

#include <cstdint>
#include <vector>

#include "platform/input/input_simulator.h"
#include "platform/render/camera.h"
#include "platform/render/graphics.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"

namespace uitest {

class UiTest : public testsupport::EngineTest {
protected:
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 60;

    void SetUp() override {
        EngineTest::SetUp();
        OpenWindow(kWidth, kHeight);
    }

    // Other test programs' fixtures reuse an open window at their own size: leave none.
    void TearDown() override {
        EngineTest::TearDown();
        platform::Window::Close();
    }

    // A window of exactly this size: an offscreen surface keeps the size it was made
    // with, so a window of another size is replaced rather than resized.
    void OpenWindow(int w, int h) {
        if (platform::Window* current = platform::Window::Current();
            current && (current->pixelWidth() != w || current->pixelHeight() != h))
            platform::Window::Close();
        platform::WindowSettings s;
        s.width = w;
        s.height = h;
        s.headless = true;
        s.vsync = false;
        window = platform::Window::Open(s);
        if (!window) GTEST_SKIP() << "no GL ES 3 context on this machine";
    }

    // An overlay canvas filling the screen (or a camera canvas with `camera`).
    platform::Canvas* MakeCanvas(platform::RenderMode mode = platform::RenderMode::ScreenSpaceOverlay,
                                 platform::Camera* camera = nullptr) {
        auto* o = platform::SceneObject::CreateWith<platform::RectTransform>("Canvas");
        auto* c = o->AddComponent<platform::Canvas>();
        c->worldCamera(camera);
        c->renderMode(mode);
        return c;
    }

    // A child rectangle with fixed anchors at the parent's lower left: `at` is its lower
    // left corner in the parent's units.
    static platform::RectTransform* MakeRect(const char* name, platform::Transform& parent, platform::Vector2 at,
                                             platform::Vector2 size) {
        auto* o = platform::SceneObject::CreateWith<platform::RectTransform>(name);
        o->transform().SetParent(&parent, false);
        auto* rt = static_cast<platform::RectTransform*>(&o->transform());
        rt->anchorMin({0, 0});
        rt->anchorMax({0, 0});
        rt->pivot({0, 0});
        rt->sizeDelta(size);
        rt->anchoredPosition(at);
        return rt;
    }

    static platform::ui::Image* MakeImage(const char* name, platform::Transform& parent, platform::Vector2 at,
                                          platform::Vector2 size, platform::Color color) {
        auto* rt = MakeRect(name, parent, at, size);
        auto* img = rt->sceneObject().AddComponent<platform::ui::Image>();
        img->color(color);
        return img;
    }

    static platform::EventSystem* MakeEventSystem() {
        auto* o = platform::SceneObject::Create("EventSystem");
        return o->AddComponent<platform::EventSystem>();
    }

    // Draws the current state (cameras, then the UI pass) into the back buffer.
    void Render() {
        Frames(1);
        platform::Graphics::RenderFrame();
        window->uiPass().Raise();
    }

    std::vector<std::uint8_t> ReadAll() const {
        const int w = window->pixelWidth(), h = window->pixelHeight();
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

    platform::Window* window = nullptr;
};

}  // namespace uitest
