#include "framework/device/set_screen_sleep_timeout.h"

#include "platform/app/screen.h"

EVOLVE_REGISTER_COMPONENT(SetScreenSleepTimeout);

void SetScreenSleepTimeout::OnCreate() { platform::Screen::sleepTimeout(static_cast<int>(_sleepTimeout)); }
