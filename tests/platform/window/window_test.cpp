// The window: events, passes, screenshots, and closing/reopening the GL context.

#include <SDL.h>
#include <stb_image.h>

#include <filesystem>

#include "../render/render_fixture.h"
#include "platform/render/screenshot.h"

using namespace platform;
using rendertest::Near;
using rendertest::RenderTest;

namespace {

class WindowTest : public RenderTest {};

TEST_F(WindowTest, EventsReachListenersAndQuitIsRequested) {
    EXPECT_EQ(window->pixelWidth(), kSize);
    EXPECT_EQ(window->pixelHeight(), kSize);
    EXPECT_EQ(window->safeArea().width, kSize);
    int userEvents = 0, overlays = 0, uis = 0;
    auto t1 = window->sdlEvents().Add([&](const SDL_Event& e) {
        if (e.type == SDL_USEREVENT) ++userEvents;
    });
    // The UI pass comes before the developer overlay.
    auto t2 = window->uiPass().Add([&] { ++uis; });
    auto t3 = window->overlayPass().Add([&] {
        EXPECT_EQ(uis, overlays + 1);
        ++overlays;
    });
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
    Frames(2);
    EXPECT_EQ(userEvents, 1);
    EXPECT_EQ(overlays, 2);
    EXPECT_FALSE(Engine::quitRequested());
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    Frames(1);
    EXPECT_TRUE(Engine::quitRequested());
    window->sdlEvents().Remove(t1);
    window->uiPass().Remove(t2);
    window->overlayPass().Remove(t3);
}

TEST_F(WindowTest, UnusableSizesAreRefused) {
    LogCapture capture;
    for (int w : {0, -5, 20000}) {
        WindowSettings s;
        s.width = w;
        s.height = 64;
        EXPECT_EQ(Window::Open(s), nullptr) << w;
    }
    EXPECT_EQ(capture.Count(LogType::Error), 3);
    EXPECT_EQ(Window::Current(), window);  // the open window is untouched
}

TEST_F(WindowTest, ScreenshotIsAPngOfTheWindow) {
    Camera* cam = MakeCamera();
    cam->backgroundColor = Color(1, 0, 0);
    // A second camera paints the top half blue: the file's first row is the top one.
    Camera* top = MakeCamera();
    top->sceneObject().tag("Untagged");
    top->backgroundColor = Color(0, 0, 1);
    top->rect = Rect(0, 0.5f, 1, 0.5f);
    top->depth = 1;
    Frames(1);
    const std::string path = (_dir / "shot.png").string();
    ASSERT_TRUE(Screenshot::Capture(path));
    int w = 0, h = 0, n = 0;
    stbi_set_flip_vertically_on_load(0);
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, kSize);
    EXPECT_EQ(h, kSize);
    EXPECT_EQ(data[0], 0);  // top left: blue
    EXPECT_EQ(data[2], 255);
    const std::size_t last = (static_cast<std::size_t>(h - 1) * w) * 4;  // bottom left: red
    EXPECT_EQ(data[last], 255);
    EXPECT_EQ(data[last + 2], 0);
    stbi_image_free(data);

    // Deferred capture: written while the next frame is drawn.
    const std::string next = (_dir / "next.png").string();
    Screenshot::CaptureNextFrame(next);
    EXPECT_FALSE(std::filesystem::exists(next));
    Frames(1);
    EXPECT_TRUE(std::filesystem::exists(next));

    LogCapture capture;
    EXPECT_FALSE(Screenshot::Capture((_dir / "no-such-dir" / "x.png").string()));
    EXPECT_TRUE(capture.Contains(LogType::Error, "cannot be written"));
}

TEST_F(WindowTest, ReopenedContextDrawsTheSameScene) {
    MakeCamera();
    Material* m = NewMaterial("Unlit", Color(0, 1, 0));
    MakeBox(m);
    Render();
    EXPECT_TRUE(Near(At(32, 32), 0, 255, 0));

    Window::Close();
    EXPECT_EQ(Window::Current(), nullptr);
    {
        LogCapture capture;
        Frames(2);  // no window: the scene still runs, nothing draws
        EXPECT_FALSE(Screenshot::Capture((_dir / "none.png").string()));
        EXPECT_TRUE(capture.Contains(LogType::Error, "needs a window"));
    }
    WindowSettings s;
    s.width = kSize;
    s.height = kSize;
    s.headless = true;
    window = Window::Open(s);
    ASSERT_NE(window, nullptr);
    m->color(Color(0, 0, 1));
    Render();  // meshes, shaders and textures upload again into the new context
    EXPECT_TRUE(Near(At(32, 32), 0, 0, 255));
}

}  // namespace
