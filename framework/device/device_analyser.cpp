/*
 * Scores each measure on its own against one column of a table, chosen by a pointer to member, and
 * averages the three results. Below the first row and above the last the score is proportional to
 * the measure; between rows it moves in steps.
 */
#include "framework/device/device_analyser.h"

#include "platform/app/system_info.h"

const std::vector<DeviceAnalyser::Benchmark> DeviceAnalyser::IOS_BENCHMARKS = {
    {250, 1, 500, 128},
    {1000, 2, 1000, 250},
};

// ScoreMeasure divides by the first and last rows, so no measure there may be 0.
const std::vector<DeviceAnalyser::Benchmark> DeviceAnalyser::ANDROID_BENCHMARKS = {
    {250, 2, 500, 128},
    {500, 4, 2000, 512},
    {1000, 8, 3000, 1024},
};

namespace {

// One measure against the table's column `measure`.
void ScoreMeasure(int32_t value, const std::vector<DeviceAnalyser::Benchmark>& table,
                  int32_t DeviceAnalyser::Benchmark::*measure, float& score) {
    // Widened to 64 bits so that the differences and the product below cannot overflow.
    const auto row = [&](std::size_t i) { return static_cast<int64_t>(table[i].*measure); };
    const auto rowScore = [&](std::size_t i) { return static_cast<int64_t>(table[i]._benchmarkScore); };
    const int64_t x = value;
    // On the first row itself a measure scores that row, as it does approaching it from below.
    if (x <= row(0)) {
        // On the Android table 1 processor scores 1 / 2 * 250 = 125.
        score =
            static_cast<float>(static_cast<double>(x) / static_cast<double>(row(0)) * static_cast<double>(rowScore(0)));
        return;
    }
    // Relies on rising rows: a value above the first then falls into one interval or past the last
    // row.
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (row(i - 1) < x && x <= row(i)) {
            // Whole-number fraction: a value between two rows scores the lower row until it
            // reaches the upper one.
            const int64_t f = (x - row(i - 1)) / (row(i) - row(i - 1));
            // With 3 processors f is (3 - 2) / (4 - 2) = 0, which scores 250; with 4 it is 1,
            // which scores 500.
            score = static_cast<float>(rowScore(i - 1) + f * (rowScore(i) - rowScore(i - 1)));
            return;
        }
    }
    const std::size_t last = table.size() - 1;
    // There is no upper limit: 12 processors score 12 / 8 * 1000 = 1500.
    if (x > row(last)) {
        score = static_cast<float>(static_cast<double>(x) / static_cast<double>(row(last)) *
                                   static_cast<double>(rowScore(last)));
    }
}

}  // namespace

void DeviceAnalyser::CalculateScores() {
    CalculateScores(platform::SystemInfo::processorCount(), platform::SystemInfo::systemMemorySize(),
                    platform::SystemInfo::graphicsMemorySize(), ANDROID_BENCHMARKS);
}

void DeviceAnalyser::CalculateScores(int32_t numProcessors, int32_t systemMemory, int32_t graphicsMemory,
                                     const std::vector<Benchmark>& table) {
    // ScoreMeasure reads the first row unasked; an empty table leaves the earlier scores standing.
    if (table.empty()) return;
    ScoreMeasure(numProcessors, table, &Benchmark::_numProcessors, _processorScore);
    ScoreMeasure(systemMemory, table, &Benchmark::_systemMemory, _ramScore);
    ScoreMeasure(graphicsMemory, table, &Benchmark::_graphicsMemory, _graphicsRamScore);
    // Scores of 500, 1000 and 500 average about 666.67.
    _overallScore = (_processorScore + _ramScore + _graphicsRamScore) / 3.0f;
}
