/*
 * Counts Update calls until real time passes a deadline, then turns the count into a rate and
 * starts over.
 */
#include "framework/device/frame_rate_tracker.h"

#include "platform/time/time.h"

namespace QuarroEngine {

FrameRateTracker::FrameRateTracker(float measurePeriod)
        : _measurePeriod(measurePeriod > 0 ? measurePeriod : MEASURE_PERIOD_DEFAULT) {
    Reset();
}

void FrameRateTracker::Reset() {
    _frameCounter = 0;
    _currentFps = 0;
    _nextMeasureTime = platform::Time::realtimeSinceStartup() + _measurePeriod;
}

void FrameRateTracker::Update() {
    ++_frameCounter;
    const double now = platform::Time::realtimeSinceStartup();
    if (now > _nextMeasureTime) {
        // With a period of 0.5, 30 counted frames read as 60.
        _currentFps = static_cast<float>(_frameCounter) / _measurePeriod;
        _frameCounter = 0;
        // Set from now, so a long stall yields one reading, not several.
        _nextMeasureTime = now + _measurePeriod;
    }
}

}  // namespace QuarroEngine
