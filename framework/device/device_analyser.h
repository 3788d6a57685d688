#pragma once
// Rates the device against a small table of known phones: processor count, system memory
// and graphics memory are each scored between the table's rows, and the overall score is
// their mean. The fidelity facade compares it with its threshold.

#include <cstdint>
#include <vector>

class DeviceAnalyser {
public:
    struct Benchmark {
        int32_t _benchmarkScore;
        int32_t _numProcessors;
        int32_t _systemMemory;    // MB
        int32_t _graphicsMemory;  // MB
    };

    // Rows in rising order of every measure.
    static const std::vector<Benchmark> IOS_BENCHMARKS;
    static const std::vector<Benchmark> ANDROID_BENCHMARKS;

    // Scores the running device (its facts through platform::SystemInfo) on this build's
    // table, ANDROID_BENCHMARKS.
    void CalculateScores();
    // The same for given facts and table (the debug menu's what-ifs, tests).
    void CalculateScores(int32_t numProcessors, int32_t systemMemory, int32_t graphicsMemory,
                         const std::vector<Benchmark>& table);

    float _pOverallScore() const { return _overallScore; }
    float _pProcessorScore() const { return _processorScore; }
    float _pRAMScore() const { return _ramScore; }
    float _pGraphicsRAMScore() const { return _graphicsRamScore; }

private:
    float _overallScore = 0;
    float _processorScore = 0;
    float _ramScore = 0;
    float _graphicsRamScore = 0;
};
