/*
 * Supplies random integers and floats for looks from one 64-bit stream, shared by both Range
 * overloads and seeded on the first draw.
 */
#include "game/cosmetic_random.h"

#include <chrono>
#include <cstdint>

#include "platform/engine/engine.h"
#include "platform/time/time.h"

namespace CosmeticRandom {
namespace {

// splitmix64: small, fast and good enough for looks.
struct Stream {
    std::uint64_t _state = 0;
    bool _seeded = false;

    std::uint64_t Next() {
        // Seeding waits for the first draw, so deterministic time must be chosen before it; a
        // later change does not reseed a running stream.
        if (!_seeded) {
            _seeded = true;
            _state = platform::Time::deterministic()
                         ? 0x9E3779B97F4A7C15ull
                         : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        }
        std::uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};
// A new engine run starts the stream over, as it starts the engine's own.
Stream& TheStream() { return platform::ResettingState<Stream>(); }

}  // namespace

int Range(int min, int max) {
    // An empty or reversed range returns `min` without using up a draw, and keeps the modulo below
    // from dividing by zero.
    if (max <= min) return min;
    // Widened first because max - min can overflow an int. `max` is excluded: Range(0, 3) gives 0,
    // 1 or 2.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(TheStream().Next() % span));
}

float Range(float min, float max) {
    // The top 24 bits fit a float exactly, so `unit` stays below 1.
    const float unit = static_cast<float>(TheStream().Next() >> 40) / static_cast<float>(1ull << 24);
    return min + (max - min) * unit;
}

}  // namespace CosmeticRandom
