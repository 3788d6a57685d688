#include "platform/window/window.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/render/gl.h"
#include "platform/render/graphics.h"
#include "platform/render/screenshot.h"

namespace platform {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool headless = false;
    Event<const SDL_Event&> events;
    Event<> overlay;
    Event<> ui;
};

namespace {
Window* g_current = nullptr;

void PollEvents() {
    Window* w = g_current;
    if (!w) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) Engine::RequestQuit();
        w->sdlEvents().Raise(e);
        if (!g_current) return;  // a listener closed the window
    }
}

bool g_drawing = false;  // between drawing a frame and showing it
bool g_drawEveryFrame = true;
[[maybe_unused]] const bool g_drawResetHooked = [] {
    Engine::resetting().Add([] { g_drawEveryFrame = true; });
    return true;
}();

double g_lastDrawMs = 0;
bool g_finishEachFrame = false;
std::int64_t g_framesDrawn = 0;

void RenderWindow() {
    Window* w = g_current;
    if (!w) return;
    if (!g_drawEveryFrame && !detail::HasPendingScreenshots()) return;
    const auto start = std::chrono::steady_clock::now();
    g_drawing = true;
    Graphics::RenderFrame();
    w->uiPass().Raise();
    w->overlayPass().Raise();
    if (!g_current) {
        g_drawing = false;
        return;
    }
    detail::TakePendingScreenshots();
    g_drawing = false;
    SDL_GL_SwapWindow(w->sdlWindow());
    if (g_finishEachFrame) glFinish();
    g_lastDrawMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++g_framesDrawn;
}
}  // namespace

namespace detail {
void PrepareFrameForReading() {
    Window* w = g_current;
    if (!w || g_drawing) return;
    // After a swap the back buffer's contents are undefined on most drivers: draw the
    // current state again (scene and UI; the developer overlay is left out).
    Graphics::RenderFrame();
    w->uiPass().Raise();
}
}  // namespace detail

namespace {

// SDL quietly falls back to its offscreen driver when no display answers: a window that
// nobody sees, waiting for input that never comes. A visible window asks only for the
// drivers that show one (on the desktop, those of the displays the environment names, so
// that a stale DISPLAY does not also send SDL knocking on a Wayland socket that is not
// there), and refuses a driver that shows nothing unless the environment asked for it.
void AskForAVisibleDriver() {
#if defined(__linux__) && !defined(__ANDROID__)
    std::string drivers;
    if (const char* x = std::getenv("DISPLAY"); x && *x) drivers = "x11";
    if (const char* wl = std::getenv("WAYLAND_DISPLAY"); wl && *wl) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (!drivers.empty()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());  // an SDL_VIDEODRIVER in the environment still wins
        return;
    }
#endif
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

bool ShowsNothing(const char* driver) {
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return !(asked && std::strstr(asked, driver));
}

std::string DisplayName() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if (x && *x) return std::string("DISPLAY=") + x;
    if (wl && *wl) return std::string("WAYLAND_DISPLAY=") + wl;
    return "any display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

}  // namespace

Window* Window::Open(const WindowSettings& settings) {
    if (settings.width < 1 || settings.height < 1 || settings.width > 16384 || settings.height > 16384) {
        Log::Error("Window size " + std::to_string(settings.width) + "x" + std::to_string(settings.height) +
                   " is not usable");
        return nullptr;
    }
    if (g_current) {
        // One window per program: later opens reuse it at the size asked for.
        int w = 0, h = 0;
        SDL_GetWindowSize(g_current->_impl->window, &w, &h);
        if (w != settings.width || h != settings.height)
            SDL_SetWindowSize(g_current->_impl->window, settings.width, settings.height);
        return g_current;
    }
    if (settings.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    else AskForAVisibleDriver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error("No window at " + DisplayName() + ": " + SDL_GetError());
        return nullptr;
    }
    if (!settings.headless && ShowsNothing(SDL_GetCurrentVideoDriver())) {
        Log::Error("No window at " + DisplayName() + ": no display answers there");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Hold the GL library for the whole run (SDL counts loads): closing and reopening the
    // window then does not unload and reload the driver.
    static bool libraryHeld = false;
    if (!libraryHeld && SDL_GL_LoadLibrary(nullptr) == 0) libraryHeld = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.headless) flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* sw = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      settings.width, settings.height, flags);
    if (!sw) {
        Log::Error(std::string("The window cannot be created: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(sw);
    if (!ctx) {
        Log::Error(std::string("No OpenGL ES 3.0 context: ") + SDL_GetError() + "; running without rendering");
        SDL_DestroyWindow(sw);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_MakeCurrent(sw, ctx);
    if (settings.vsync && !settings.headless) {
        // Adaptive first, then plain vsync.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    auto* window = new Window();
    window->_impl = new Impl();
    window->_impl->window = sw;
    window->_impl->context = ctx;
    window->_impl->headless = settings.headless;
    g_current = window;
    detail::SetSurfaceSizeSource([](int& width, int& height) {
        if (!g_current) return false;
        SDL_GL_GetDrawableSize(g_current->sdlWindow(), &width, &height);
        return true;
    });
    gpu::ContextCreated();
    Log::Info(std::string("Window ") + std::to_string(window->pixelWidth()) + "x" +
              std::to_string(window->pixelHeight()) + " on " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return window;
}

Window* Window::Current() { return g_current; }

void Window::JoinFrameLoop() {
    // Both do nothing while no window is open.
    Engine::Join(FrameSlot::WindowEvents, &PollEvents);
    Engine::Join(FrameSlot::WindowRender, &RenderWindow);
}

void Window::Close() {
    Window* w = g_current;
    if (!w) return;
    detail::ReleasePipeline();
    g_current = nullptr;
    delete w;
}

Window::~Window() {
    if (!_impl) return;
    if (g_current == this) g_current = nullptr;
    gpu::ContextLost();
    if (_impl->context) SDL_GL_DeleteContext(_impl->context);
    if (_impl->window) SDL_DestroyWindow(_impl->window);
    // The video subsystem stays up: input and a later Open use it, and unloading the GL
    // driver would hide its allocations from the leak checker's suppressions.
    delete _impl;
    _impl = nullptr;
}

SDL_Window* Window::sdlWindow() const { return _impl->window; }
void* Window::glContext() const { return _impl->context; }

int Window::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_impl->window, &w, &h);
    return w;
}

int Window::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_impl->window, &w, &h);
    return h;
}

Rect Window::safeArea() const {
    return Rect(0, 0, static_cast<float>(pixelWidth()), static_cast<float>(pixelHeight()));
}

bool Window::headless() const { return _impl->headless; }

void Window::drawEveryFrame(bool value) { g_drawEveryFrame = value; }
bool Window::drawEveryFrame() { return g_drawEveryFrame; }
double Window::lastDrawMs() { return g_lastDrawMs; }
void Window::finishEachFrame(bool value) { g_finishEachFrame = value; }
std::int64_t Window::framesDrawn() { return g_framesDrawn; }

Event<const SDL_Event&>& Window::sdlEvents() { return _impl->events; }
Event<>& Window::overlayPass() { return _impl->overlay; }
Event<>& Window::uiPass() { return _impl->ui; }

}  // namespace platform
