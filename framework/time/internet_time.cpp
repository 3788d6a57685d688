#include "framework/time/internet_time.h"

#include <utility>

namespace {
std::function<platform::DateTime()>& TestClock() {
    static std::function<platform::DateTime()> clock;
    return clock;
}
}  // namespace

platform::DateTime InternetTime::_pDeviceNow() {
    const auto& clock = TestClock();
    return clock ? clock() : platform::DateTime::Now();
}

platform::DateTime InternetTime::_pDeviceToday() { return _pDeviceNow().Date(); }

platform::DateTime InternetTime::_pFallbackNow() { return _pDeviceNow(); }

platform::DateTime InternetTime::_pFallbackToday() { return _pFallbackNow().Date(); }

void InternetTime::SetClockForTests(std::function<platform::DateTime()> clock) { TestClock() = std::move(clock); }
