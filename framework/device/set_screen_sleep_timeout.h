#pragma once
// Sets the screen's sleep time-out when it is created: keep the screen on during play, or
// leave it to the system's setting.

#include <cstdint>

#include "platform/scene/scene_object.h"

#define EVOLVE_SLEEP_TIMEOUT_MEMBERS(X) \
    X(NEVER_SLEEP, -1)                  \
    X(SYSTEM_SETTING, -2)
EVOLVE_ENUM(ESleepTimeout, int32_t, EVOLVE_SLEEP_TIMEOUT_MEMBERS)

class SetScreenSleepTimeout : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[SetScreenSleepTimeout] ";

    void OnCreate() override;

    static void Describe(platform::TypeBuilder<SetScreenSleepTimeout>& t) {
        t.Field("_sleepTimeout", &SetScreenSleepTimeout::_sleepTimeout);
    }

    ESleepTimeout _sleepTimeout = ESleepTimeout::SYSTEM_SETTING;
};
