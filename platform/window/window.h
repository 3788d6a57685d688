#pragma once
// The application window and its OpenGL ES 3 context, on SDL2.
//
// With a display the window is a real, resizable, high-DPI aware window; headless runs
// use SDL's offscreen video driver (a real GL ES context without a display), or no
// window at all when no image is wanted. Every SDL event polled in the Input phase is
// raised through sdlEvents(), so input and application-event handling can subscribe.

#include <cstdint>
#include <string>

#include "platform/core/event.h"
#include "platform/math/rect.h"

union SDL_Event;
struct SDL_Window;

namespace platform {

struct WindowSettings {
    int width = 540;
    int height = 960;
    bool headless = false;  // offscreen video driver
    bool vsync = true;
    std::string title = "Evolve";
};

class Window {
public:
    // Opens the window and its GL context. Null, with an error logged, when no window or
    // context can be made. A window that is not headless needs a display: SDL's offscreen
    // and dummy drivers are refused there unless SDL_VIDEODRIVER names them.
    static Window* Open(const WindowSettings& settings);
    // Takes the window's slots in the frame (the event poll in the Input phase, drawing
    // and the buffer swap in the Render phase); the layer's registration calls it.
    static void JoinFrameLoop();
    static Window* Current();
    static void Close();

    SDL_Window* sdlWindow() const;
    void* glContext() const;
    // Drawable size in pixels (may differ from the window size on high-DPI screens).
    int pixelWidth() const;
    int pixelHeight() const;
    // The part of the screen free of notches and rounded corners, in pixels from the
    // bottom left; the whole screen on the desktop.
    Rect safeArea() const;
    bool headless() const;

    // Whether every frame is drawn (the default). Off, a frame is drawn only when a
    // screenshot waits for it: a headless run that wants one picture spends no time
    // drawing the others. The simulation does not depend on drawing: trails, particles
    // and animation all advance in the frame's update steps.
    static void drawEveryFrame(bool value);
    static bool drawEveryFrame();
    // Wall time of the last frame drawn (scene, UI passes and the swap), in milliseconds,
    // and how many frames have been drawn so far.
    static double lastDrawMs();
    static std::int64_t framesDrawn();
    // Whether lastDrawMs() waits for the GPU to finish the frame. A driver queues frames
    // and the time of one shows up in a later frame's swap, so measuring needs this on.
    static void finishEachFrame(bool value);

    // Raised for every SDL event polled this frame.
    Event<const SDL_Event&>& sdlEvents();
    // Raised after the scene and the UI are drawn, before the frame is shown (the
    // developer GUI draws here).
    Event<>& overlayPass();
    // Raised after every camera has drawn, before overlayPass: screen-space UI draws here
    // (into the window, pixels from the bottom left).
    Event<>& uiPass();

    ~Window();

private:
    Window() = default;
    struct Impl;
    Impl* _impl = nullptr;
};

}  // namespace platform
