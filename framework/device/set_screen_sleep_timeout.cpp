/*
 * Hands the enum's underlying number, -2 by default, to platform::Screen.
 */
#include "framework/device/set_screen_sleep_timeout.h"

#include "platform/app/screen.h"

void SetScreenSleepTimeout::OnCreate() { platform::Screen::sleepTimeout(static_cast<int>(_sleepTimeout)); }
