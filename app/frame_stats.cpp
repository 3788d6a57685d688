/*
 * Gathers per-frame measurements into fixed-size histograms and reads percentiles, means and
 * maxima from them, so memory does not grow with the run. A value is rounded to whole steps of a
 * resolution, and the step count picks a bucket: one bucket per count when small, wider ones as
 * counts double. The earliest frames are held back until the first summary, which decides how many
 * to drop as warm-up and counts the rest.
 */
#include "app/frame_stats.h"

#include <algorithm>
#include <cmath>

namespace app {

ValueHistogram::ValueHistogram(double resolution)
        : _resolution(resolution), _buckets(kExact + kDoublings * kPerDoubling, 0) {}

std::size_t ValueHistogram::BucketOf(std::uint64_t steps) {
    if (steps < kExact) return static_cast<std::size_t>(steps);
    int top = 63;
    while ((steps >> top) == 0) --top;
    const int doubling = top - kExactBits;
    if (doubling >= kDoublings) return kExact + kDoublings * kPerDoubling - 1;
    // Drops the leading bit and keeps the next kExactBits - 1 bits, so bucket width doubles with
    // each doubling and relative error stays bounded.
    const std::uint64_t within = (steps - (std::uint64_t{1} << top)) >> (top - kExactBits + 1);
    return static_cast<std::size_t>(kExact + static_cast<std::uint64_t>(doubling) * kPerDoubling + within);
}

double ValueHistogram::StepsOf(std::size_t bucket) {
    if (bucket < kExact) return static_cast<double>(bucket);
    const std::size_t doubling = (bucket - kExact) / kPerDoubling;
    const std::size_t within = (bucket - kExact) % kPerDoubling;
    const double width = std::ldexp(1.0, static_cast<int>(doubling) + 1);
    const double lowest =
        std::ldexp(1.0, static_cast<int>(doubling) + kExactBits) + static_cast<double>(within) * width;
    // The middle of the whole counts covered: in doubling 0 the width is 2, so counts n and n + 1
    // read back as n + 0.5.
    return lowest + (width - 1) / 2;
}

void ValueHistogram::Add(double value) {
    value = std::max(value, 0.0);
    // The cap keeps the cast to an integer in range; sum and maximum use the unrounded value.
    const double steps = std::min(std::round(value / _resolution), 0x1p62);
    ++_buckets[BucketOf(static_cast<std::uint64_t>(steps))];
    ++_count;
    _sum += value;
    _max = std::max(_max, value);
}

double ValueHistogram::Percentile(double p) const {
    if (_count == 0) return 0;
    // Zero-based rank, rounded to nearest: four values at p = 0.5 give rank 2, the third smallest.
    const std::uint64_t rank =
        std::min(static_cast<std::uint64_t>(p * static_cast<double>(_count - 1) + 0.5), _count - 1);
    std::uint64_t below = 0;
    for (std::size_t bucket = 0; bucket < _buckets.size(); ++bucket) {
        below += _buckets[bucket];
        // A bucket's middle can exceed the largest value added, hence the limit.
        if (below > rank) return std::min(StepsOf(bucket) * _resolution, _max);
    }
    return _max;
}

// Milliseconds to 0.1 µs; allocations, draw calls and triangles are whole numbers.
FrameStats::FrameStats() : _ms(1e-4), _allocs(1), _drawCalls(1), _triangles(1), _renderMs(1e-4) {}

void FrameStats::Add(const FrameSample& sample) {
    // Whether the first frames count is known only at the end.
    if (_frames < kMaxSkipped && !_summarised) _first[_frames] = sample;
    else Count(sample);
    ++_frames;
}

void FrameStats::Count(const FrameSample& sample) {
    _ms.Add(sample.ms);
    _allocs.Add(static_cast<double>(sample.allocs));
    if (sample.allocs > 0) ++_allocatingFrames;
    // A negative count marks a frame that drew nothing; its time and allocations still count.
    if (sample.drawCalls < 0) return;
    _drawCalls.Add(sample.drawCalls);
    _triangles.Add(sample.triangles);
    _renderMs.Add(sample.renderMs);
}

FrameStats::Summary FrameStats::Summarise() {
    if (!_summarised) {
        // Fewer than ten frames drop none.
        const std::uint64_t skip = std::min<std::uint64_t>(_frames / 10, kMaxSkipped);
        for (std::uint64_t i = skip; i < std::min<std::uint64_t>(_frames, kMaxSkipped); ++i) Count(_first[i]);
        // Held samples must be counted only once; later frames bypass the holding array.
        _summarised = true;
    }
    Summary s;
    s.msP50 = _ms.Percentile(0.5);
    s.msP99 = _ms.Percentile(0.99);
    s.msMean = _ms.mean();
    s.allocsP50 = _allocs.Percentile(0.5);
    s.allocsP99 = _allocs.Percentile(0.99);
    s.allocsMax = _allocs.max();
    s.allocatingFrames = _allocatingFrames;
    s.drawnFrames = _drawCalls.count();
    s.drawCallsP50 = _drawCalls.Percentile(0.5);
    s.drawCallsMax = _drawCalls.max();
    s.trianglesP50 = _triangles.Percentile(0.5);
    s.renderMsP50 = _renderMs.Percentile(0.5);
    s.renderMsP99 = _renderMs.Percentile(0.99);
    return s;
}

}  // namespace app
