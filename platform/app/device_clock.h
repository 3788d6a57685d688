#pragma once
// The device's wall clock: what the player can set in the phone's settings. Everything that
// asks the device for the time of day asks here, so a test (or a tool replaying a day) that
// moves this clock moves them all, while game time and real time stay untouched.

#include <functional>

#include "platform/text/date_time.h"

namespace platform {

class DeviceClock {
public:
    // Local now: the system clock's, or the stand-in's while one is set.
    static DateTime Now();
    static DateTime Today() { return Now().Date(); }

    // Replaces the clock with `localNow` (tests move time with it); an empty function
    // restores the system clock. Engine resets leave it alone: a test sets and clears it.
    static void SetForTests(std::function<DateTime()> localNow);
};

}  // namespace platform
