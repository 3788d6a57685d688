#pragma once
// Frames per second over a measuring period of real time. Its owner calls Update once a
// frame; the reading changes at the end of each period.

namespace QuarroEngine {

class FrameRateTracker {
public:
    static constexpr const char* LOG_TAG = "[FrameRateTracker] ";
    static constexpr float MEASURE_PERIOD_DEFAULT = 0.5f;

    FrameRateTracker() : FrameRateTracker(MEASURE_PERIOD_DEFAULT) {}
    // A period of 0 or less measures over MEASURE_PERIOD_DEFAULT.
    explicit FrameRateTracker(float measurePeriod);

    void Reset();
    void Update();
    float _pCurrentFps() const { return _currentFps; }
    float _pMeasurePeriod() const { return _measurePeriod; }

private:
    float _measurePeriod;
    int _frameCounter = 0;
    double _nextMeasureTime = 0;
    float _currentFps = 0;
};

}  // namespace QuarroEngine
