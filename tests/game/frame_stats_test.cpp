// The runner's --stats figures, kept in fixed memory: the same percentiles as sorting every
// frame's sample would give (exactly for counts, within 0.1 % for times), over sessions of
// any length.
#include "app/frame_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/core/alloc_stats.h"

namespace {

using app::FrameSample;
using app::FrameStats;
using app::ValueHistogram;

// Nearest rank on the sorted values, as the figures are defined.
double SortedPercentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

struct Spread {
    const char* name;
    double resolution;
    std::vector<double> values;
};

std::vector<Spread> Spreads() {
    std::mt19937 random(7);
    std::vector<Spread> spreads;
    // Frame times: most near 0.03 ms, a tail of slow frames up to 60 ms.
    Spread times{"times", 1e-4, {}};
    std::lognormal_distribution<double> time(std::log(0.03), 0.8);
    for (int i = 0; i < 20000; ++i) times.values.push_back(i % 500 == 0 ? 36.0 + i % 25 : time(random));
    spreads.push_back(times);
    // Allocations per frame: almost all 0, a few pickups and walls, one huge reload.
    Spread allocs{"allocations", 1, {}};
    for (int i = 0; i < 20000; ++i) allocs.values.push_back(i % 90 == 0 ? 13 : i % 700 == 0 ? 520 : 0);
    allocs.values.push_back(91667);
    spreads.push_back(allocs);
    // Triangle counts: large whole numbers in the log-spaced buckets.
    Spread triangles{"triangles", 1, {}};
    std::uniform_int_distribution<int> count(20000, 90000);
    for (int i = 0; i < 5000; ++i) triangles.values.push_back(count(random));
    spreads.push_back(triangles);
    spreads.push_back({"one value", 1e-4, {0.25}});
    return spreads;
}

TEST(FrameStats, PercentilesMatchTheSortedSamples) {
    for (const Spread& spread : Spreads()) {
        ValueHistogram histogram(spread.resolution);
        for (double v : spread.values) histogram.Add(v);
        EXPECT_EQ(histogram.count(), spread.values.size()) << spread.name;
        EXPECT_DOUBLE_EQ(histogram.max(), *std::max_element(spread.values.begin(), spread.values.end())) << spread.name;
        double sum = 0;
        for (double v : spread.values) sum += v;
        EXPECT_NEAR(histogram.mean(), sum / static_cast<double>(spread.values.size()), 1e-9) << spread.name;
        for (double p : {0.0, 0.5, 0.9, 0.99, 0.999, 1.0}) {
            const double exact = SortedPercentile(spread.values, p);
            // Whole numbers under 1024 steps are exact; above, a bucket is 1/512 of its doubling.
            const double allowed = std::max(exact / 1000.0, spread.resolution / 2);
            EXPECT_NEAR(histogram.Percentile(p), exact, allowed) << spread.name << " at p" << p * 100;
        }
    }
    EXPECT_EQ(ValueHistogram(1).Percentile(0.5), 0.0) << "nothing counted";
}

TEST(FrameStats, TheFirstFramesOfASessionAreLeftOut) {
    struct Case {
        int frames;
        int skipped;  // a tenth, at most 30
    } cases[] = {{5, 0}, {50, 5}, {299, 29}, {300, 30}, {5000, 30}};
    for (const Case& c : cases) {
        FrameStats stats;
        for (int i = 0; i < c.frames; ++i) {
            // The frames to leave out load and allocate much; the rest are quiet.
            const bool early = i < c.skipped;
            FrameSample sample;
            sample.ms = early ? 50.0 : 0.02;
            sample.allocs = early ? 1000 : (i == c.frames - 1 ? 12 : 0);
            sample.drawCalls = i % 2 == 0 ? 40 : -1;
            sample.triangles = 30000;
            sample.renderMs = 4.0;
            stats.Add(sample);
        }
        const FrameStats::Summary s = stats.Summarise();
        EXPECT_DOUBLE_EQ(s.allocsMax, c.frames > 1 ? 12 : 1000) << c.frames << " frames";
        EXPECT_NEAR(s.msMean, 0.02, 1e-9) << c.frames << " frames";
        EXPECT_EQ(s.allocatingFrames, 1u) << c.frames << " frames";
        EXPECT_EQ(s.drawnFrames, static_cast<std::uint64_t>((c.frames + 1) / 2 - (c.skipped + 1) / 2))
            << c.frames << " frames";
        EXPECT_EQ(s.drawCallsMax, 40) << c.frames << " frames";
        // Asking again gives the same figures.
        EXPECT_EQ(stats.Summarise().allocatingFrames, s.allocatingFrames);
    }
}

// Millions of frames (a session of a thousand runs) cost no more memory than a few.
TEST(FrameStats, ALongSessionAllocatesNothingPerFrame) {
    if (!platform::AllocStats::Hooked()) GTEST_SKIP() << "the allocation counter is not linked into this program";
    FrameStats stats;
    const std::uint64_t before = platform::AllocStats::Count();
    for (int i = 0; i < 3000000; ++i) {
        FrameSample sample;
        sample.ms = 0.02 + (i % 100) * 0.001;
        sample.allocs = i % 1000 == 999 ? 13 : 0;
        stats.Add(sample);
    }
    EXPECT_EQ(platform::AllocStats::Count() - before, 0u);
    const FrameStats::Summary s = stats.Summarise();
    EXPECT_EQ(s.allocatingFrames, 3000u);
    EXPECT_NEAR(s.msP50, 0.07, 0.0001);
    EXPECT_NEAR(s.msP99, 0.118, 0.0001);
    EXPECT_EQ(s.allocsP99, 0);
    EXPECT_EQ(s.allocsMax, 13);
    EXPECT_EQ(s.drawnFrames, 0u);
}

}  // namespace
