#pragma once
// The runner's per-frame figures (--stats) in memory fixed at the start, however long the
// session: a session of a thousand runs is millions of frames, and a sample kept for each
// of them made the process grow by about 100 KB a run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {

// Counts of non-negative values, exact for small ones and within 0.1 % above: values are
// counted in steps of `resolution`; the first 1024 steps each have a bucket of their own,
// every doubling above them is split into 512 buckets. Percentiles are nearest-rank, as on
// the sorted values; the maximum, the count and the mean are exact.
class ValueHistogram {
public:
    explicit ValueHistogram(double resolution);

    void Add(double value);
    std::uint64_t count() const { return _count; }
    double max() const { return _max; }
    double mean() const { return _count ? _sum / static_cast<double>(_count) : 0; }
    // The value at rank p * (count - 1) of the sorted values; 0 when nothing was added.
    double Percentile(double p) const;

private:
    static constexpr int kExactBits = 10;
    static constexpr std::uint64_t kExact = std::uint64_t{1} << kExactBits;
    static constexpr std::uint64_t kPerDoubling = kExact / 2;
    // Steps up to 2^40 (30 hours of frame time in 0.1 µs steps); larger values count as that.
    static constexpr int kDoublings = 30;

    static std::size_t BucketOf(std::uint64_t steps);
    // The middle of a bucket, in steps.
    static double StepsOf(std::size_t bucket);

    double _resolution;
    std::vector<std::uint64_t> _buckets;
    std::uint64_t _count = 0;
    double _sum = 0;
    double _max = 0;
};

// One frame's cost.
struct FrameSample {
    double ms = 0;
    std::uint64_t allocs = 0;
    // Of the frame's drawing; negative when the frame drew nothing.
    int drawCalls = -1;
    int triangles = -1;
    double renderMs = -1;
};

// The figures of a session's frames, leaving out its first frames (they load and warm
// caches; steady state is what the figures are for): a tenth of the frames, at most 30.
class FrameStats {
public:
    static constexpr std::size_t kMaxSkipped = 30;

    FrameStats();

    // Allocates nothing.
    void Add(const FrameSample& sample);
    std::uint64_t frames() const { return _frames; }

    // The figures of the frames that count, after the last frame.
    struct Summary {
        double msP50 = 0, msP99 = 0, msMean = 0;
        double allocsP50 = 0, allocsP99 = 0, allocsMax = 0;
        // Frames that allocated at all (a scene reload, a wall breaking, a vehicle swap).
        std::uint64_t allocatingFrames = 0;
        // Over the frames that drew.
        std::uint64_t drawnFrames = 0;
        double drawCallsP50 = 0, drawCallsMax = 0, trianglesP50 = 0, renderMsP50 = 0, renderMsP99 = 0;
    };
    Summary Summarise();

private:
    void Count(const FrameSample& sample);

    std::array<FrameSample, kMaxSkipped> _first{};
    std::uint64_t _frames = 0;
    bool _summarised = false;
    ValueHistogram _ms;
    ValueHistogram _allocs;
    std::uint64_t _allocatingFrames = 0;
    ValueHistogram _drawCalls;
    ValueHistogram _triangles;
    ValueHistogram _renderMs;
};

}  // namespace app
