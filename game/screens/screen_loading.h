#pragma once
// Shown while the game scene is loaded again (a replay, the next level): it covers the
// world being torn down and built up. The reload starts once it has come in.

#include "framework/screens/screen_base.h"

class ScreenLoading : public ScreenBase<ScreenLoading> {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[ScreenLoading] ";

    static void Describe(platform::TypeBuilder<ScreenLoading>& t) { ScreenBase<>::Describe(t); }
};
