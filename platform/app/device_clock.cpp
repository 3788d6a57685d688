/*
 * Keeps an optional replacement clock in a function-local static, built on first use, and checks
 * for it on each call before asking the system.
 */
#include "platform/app/device_clock.h"

#include <utility>

namespace platform {

namespace {
std::function<DateTime()>& StandIn() {
    static std::function<DateTime()> clock;
    return clock;
}
}  // namespace

DateTime DeviceClock::Now() {
    const auto& clock = StandIn();
    return clock ? clock() : DateTime::Now();
}

void DeviceClock::SetForTests(std::function<DateTime()> localNow) { StandIn() = std::move(localNow); }

}  // namespace platform
