/*
 * Answers size, safe area and dots per inch from the open window, or from virtual values in one
 * static state when there is none. The window is looked up on each call, so nothing here has to be
 * told when one opens or closes. Safe-area insets are applied on top of either source.
 */
#include "platform/app/screen.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/window/window.h"

namespace platform {

namespace {
struct ScreenState {
    int width = 540;
    int height = 960;
    Rect safeArea;  // empty: whole screen
    float insetTop = 0;
    float insetBottom = 0;
    int sleepTimeout = Screen::kSystemSetting;
};
ScreenState& S() {
    static ScreenState s;
    return s;
}

void ApplySleep() {
    // SDL's screen saver switch belongs to its video subsystem; in a run without it the time-out
    // is only stored.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (S().sleepTimeout == Screen::kNeverSleep) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}
}  // namespace

int Screen::width() {
    if (Window* w = Window::Current()) return w->pixelWidth();
    return S().width;
}

int Screen::height() {
    if (Window* w = Window::Current()) return w->pixelHeight();
    return S().height;
}

Rect Screen::safeArea() {
    Rect area;
    if (Window* w = Window::Current()) {
        area = w->safeArea();
    } else {
        area = S().safeArea;
        // One side of zero or less is enough to count as empty. The full size is filled in on
        // reading, so it follows a later SetVirtualSize.
        if (area.width <= 0 || area.height <= 0)
            area = Rect(0, 0, static_cast<float>(S().width), static_cast<float>(S().height));
    }
    // Origin at the bottom: the bottom inset raises the area, the top one lowers its top.
    const float cut = std::min(area.height, S().insetTop + S().insetBottom);
    // On a 540x960 screen, insets of 100 at the top and 50 at the bottom cut 150: y becomes 50 and
    // the height 810. Insets of 600 and 600 cut only 960, which leaves height 0 and not a negative
    // one.
    const float bottom = std::min(S().insetBottom, cut);
    return Rect(area.x, area.y + bottom, area.width, area.height - cut);
}

void Screen::SetSafeAreaInsets(float top, float bottom) {
    if (top < 0 || bottom < 0) {
        Log::Error("Screen.SetSafeAreaInsets: insets must not be negative, got " + std::to_string(top) + ", " +
                   std::to_string(bottom));
        return;
    }
    S().insetTop = top;
    S().insetBottom = bottom;
}

float Screen::dpi() {
    if (Window* w = Window::Current()) {
        const int display = SDL_GetWindowDisplayIndex(w->sdlWindow());
        float ddpi = 0;
        // SDL returns 0 on success; the value used is the diagonal density, and a reported 0 falls
        // through to the default.
        if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) return ddpi;
    }
    return 96.0f;
}

void Screen::SetVirtualSize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Error("Screen.SetVirtualSize: " + std::to_string(width) + "x" + std::to_string(height) +
                   " is not a screen size");
        return;
    }
    S().width = width;
    S().height = height;
}

void Screen::SetVirtualSafeArea(const Rect& area) { S().safeArea = area; }

int Screen::sleepTimeout() { return S().sleepTimeout; }

void Screen::sleepTimeout(int value) {
    S().sleepTimeout = value;
    ApplySleep();
}

}  // namespace platform
