/*
 * Keeps the clocks in one shared State: BeginFrame advances the frame clocks, BeginFixedStep and
 * EndFixedStep bracket each fixed step, and deterministic mode swaps the steady clock for summed
 * frame times.
 */
#include "platform/time/time.h"

#include <algorithm>
#include <chrono>

namespace platform {

Time::State Time::s;

namespace {
const auto g_startup = std::chrono::steady_clock::now();
}

void Time::fixedDeltaTime(float seconds) { s.fixedDeltaTime = std::max(seconds, 0.0001f); }
void Time::timeScale(float scale) { s.timeScale = std::max(scale, 0.0f); }

double Time::realtimeSinceStartup() {
    if (s.deterministic) return s.simulatedRealtime;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_startup).count();
}

void Time::SetDeterministic(bool deterministic) { s.deterministic = deterministic; }

void Time::BeginFrame(double unscaledDt) {
    // Only simulatedRealtime takes the uncapped time: at the default cap a 2 s stall adds 1/3 s to
    // unscaledTime but 2 s to simulatedRealtime.
    const float dt = static_cast<float>(std::min<double>(unscaledDt, s.maximumDeltaTime));
    ++s.frameCount;
    s.unscaledDeltaTime = dt;
    s.unscaledTime += dt;
    s.deltaTime = dt * s.timeScale;
    s.time += s.deltaTime;
    s.simulatedRealtime += unscaledDt;
}

void Time::BeginFixedStep() {
    s.inFixedStep = true;
    s.fixedTime += s.fixedDeltaTime;
}

void Time::EndFixedStep() { s.inFixedStep = false; }

void Time::Reset() {
    const bool deterministic = s.deterministic;
    s = State{};
    s.deterministic = deterministic;
}

}  // namespace platform
