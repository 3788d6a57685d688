#pragma once
// The screen: the open window's drawable pixels, or a settable virtual size when there
// is no window (headless runs and tests; 540x960 by default).

#include "platform/math/rect.h"

namespace platform {

class Screen {
public:
    static int width();
    static int height();
    // The part free of notches and rounded corners, pixels from the bottom left.
    static Rect safeArea();
    // Dots per inch of the window's display (96 when unknown or without a window).
    static float dpi();

    // Used while no window is open. Sizes below 1 are refused with an error logged.
    static void SetVirtualSize(int width, int height);
    // The virtual safe area; an empty rect means the whole virtual screen.
    static void SetVirtualSafeArea(const Rect& area);
    // Pixels cut from the top and bottom of the safe area, window or not: a desktop run
    // can try a notched phone's layout. Negative values are refused with an error logged.
    static void SetSafeAreaInsets(float top, float bottom);

    // Screen sleep time-out in seconds: kNeverSleep keeps the screen on, kSystemSetting
    // follows the system. Other values are kept as they are (a desktop cannot time its
    // screen out itself, so they behave like kSystemSetting).
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;
    static int sleepTimeout();
    static void sleepTimeout(int value);
};

}  // namespace platform
