#pragma once
// Game time. The frame loop advances it; everything else reads it.
//
// Game time and frame time are scaled by the time scale; unscaled time and real time are
// not. In deterministic mode (tests, --fixed-dt runs) real time advances with the
// frames too, so a run repeats exactly.

#include <cstdint>

namespace platform {

class Time {
public:
    static double time() { return s.time; }  // game time now (scaled)
    static float deltaTime() { return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime; }
    static double unscaledTime() { return s.unscaledTime; }
    static float unscaledDeltaTime() { return s.unscaledDeltaTime; }
    static double fixedTime() { return s.fixedTime; }
    static float fixedDeltaTime() { return s.fixedDeltaTime; }
    static void fixedDeltaTime(float seconds);
    static float timeScale() { return s.timeScale; }
    static void timeScale(float scale);
    static std::int64_t frameCount() { return s.frameCount; }
    static bool inFixedTimeStep() { return s.inFixedStep; }
    static double realtimeSinceStartup();
    // The longest frame time the loop accepts (a stall does not run hundreds of steps).
    static float maximumDeltaTime() { return s.maximumDeltaTime; }

    static void SetDeterministic(bool deterministic);
    static bool deterministic() { return s.deterministic; }

    // Frame loop only.
    static void BeginFrame(double unscaledDt);
    static void BeginFixedStep();
    static void EndFixedStep();
    static void Reset();

private:
    struct State {
        double time = 0;
        float deltaTime = 0;
        double unscaledTime = 0;
        float unscaledDeltaTime = 0;
        double fixedTime = 0;
        float fixedDeltaTime = 0.02f;
        float timeScale = 1;
        float maximumDeltaTime = 1.0f / 3.0f;
        std::int64_t frameCount = 0;
        bool inFixedStep = false;
        bool deterministic = false;
        double simulatedRealtime = 0;
    };
    static State s;
};

}  // namespace platform
