#pragma once
// Shared set-up of the benchmark programs.

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"

namespace bench {

// An empty engine on deterministic time, logging only problems.
inline void Fresh() {
    platform::Engine::Reset();
    platform::Time::SetDeterministic(true);
    platform::Log::SetEcho(true, false);
}

}  // namespace bench
