#pragma once
// The clocks the framework reads. For now only the device clock stands behind them: the
// fall-back clock (internet time when a server time is known, else the device clock) is
// the device clock until the internet-time service with its server requests is built
// into this class. Callers already read the fall-back clock, so they pick up internet
// time without change when it arrives.

#include <functional>

#include "platform/text/date_time.h"

class InternetTime {
public:
    static constexpr const char* LOG_TAG = "[InternetTime] ";

    // The device clock's local now (or the test clock's).
    static platform::DateTime _pDeviceNow();
    static platform::DateTime _pDeviceToday();
    // Internet time when available, else the device clock; today: its date at midnight.
    static platform::DateTime _pFallbackNow();
    static platform::DateTime _pFallbackToday();

    // Replaces the device clock (tests move time with it); an empty function restores it.
    static void SetClockForTests(std::function<platform::DateTime()> clock);
};
