#pragma once
// The engine's random source. Seeded by the frame driver, so seeded runs repeat.

#include <cstdint>

namespace platform {

class Random {
public:
    static void InitState(std::uint64_t seed);
    // A whole number in [min, max); min when max <= min.
    static int Range(int min, int max);
    // A number in [min, max].
    static float Range(float min, float max);
    // A number in [0, 1].
    static float value();
    static std::uint64_t NextBits();
};

}  // namespace platform
