/*
 * Eases values with a damped spring, rounds integers to powers of two, converts colours between
 * sRGB and linear, and samples gradient noise. The spring's only memory is the caller's velocity,
 * which has to be passed back on the next step. Noise goes from lattice cell through the
 * permutation table to corner gradients, which are then blended. The index handler lends callers
 * such as Matrix4x4's accessors a per-thread float to refer to.
 */
#include "platform/math/mathf.h"

#include <string>

#include "platform/core/log.h"

namespace platform {

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    // The negated comparison makes a NaN deltaTime return here too.
    if (!(deltaTime > 0.0f)) return current;
    // The spring is solved with a cheap Taylor approximation of exp(-omega*dt), stable for any step.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float originalTarget = target;
    // Caps the lag to limit speed: with maxSpeed 10 and smoothTime 0.5, a gap of 20 is treated as
    // 5 and the working target moves to 5 units from current.
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot: arriving past the target snaps to it and stops.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = 0.0f;
    }
    return output;
}

int Mathf::NextPowerOfTwo(int value) {
    if (value <= 1) return 1;
    // 2^31 does not fit an int, so larger inputs saturate at 2^30.
    if (value > (1 << 30)) return 1 << 30;
    // Subtracting one lets an exact power map to itself: 9 becomes 8, fills to 15 and returns 16,
    // while 8 becomes 7 and returns 8.
    unsigned v = static_cast<unsigned>(value) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1u);
}

int Mathf::ClosestPowerOfTwo(int value) {
    if (value <= 1) return 1;
    const int next = NextPowerOfTwo(value);
    if (next == value) return value;
    const int prev = next >> 1;
    // A tie goes up: 6 is 2 away from both 4 and 8 and gives 8. Above 2^30 the right side is
    // negative, so 2^30 is returned.
    return (value - prev) < (next - value) ? prev : next;
}

float Mathf::GammaToLinearSpace(float value) {
    // The linear piece also takes negative input, so pow gets a positive base.
    if (value <= 0.04045f) return value / 12.92f;
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float Mathf::LinearToGammaSpace(float value) {
    if (value <= 0.0031308f) return value * 12.92f;
    return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

namespace {

// Ken Perlin's reference permutation, so the noise field is fixed for all time.
constexpr unsigned char kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask keeps sums such as a + 1 inside the table and joins cell 255 to cell 0, so the noise
// repeats every 256 units without a seam.
inline int Perm(int i) { return kPermutation[i & 255]; }

// Slope and curvature are zero at 0 and 1, so neighbouring cells join smoothly.
inline float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// The improved-noise gradient set on the z = 0 plane (z terms vanish).
inline float Grad(int hash, float x, float y) {
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : 0.0f);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// Lattice cell of a coordinate, wrapped into 0..255 without converting a huge float to int.
inline int Cell(double floored) {
    double wrapped = std::fmod(floored, 256.0);
    // fmod keeps the sign of its input; this turns -1 into 255, the cell before 0.
    if (wrapped < 0) wrapped += 256.0;
    return static_cast<int>(wrapped) & 255;
}

}  // namespace

float Mathf::PerlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int xi = Cell(fx);
    const int yi = Cell(fy);
    const float xf = x - fx;
    const float yf = y - fy;
    const float u = Fade(xf);
    const float v = Fade(yf);
    // Hashed exactly as the three-dimensional reference noise on its z = 0 slice.
    const int a = Perm(xi) + yi;
    const int b = Perm(xi + 1) + yi;
    // The outer Perm is the z step with z = 0. Each gradient is dotted with the offset from its
    // own corner, hence the - 1.0f for the far ones.
    const float n00 = Grad(Perm(Perm(a)), xf, yf);
    const float n10 = Grad(Perm(Perm(b)), xf - 1.0f, yf);
    const float n01 = Grad(Perm(Perm(a + 1)), xf, yf - 1.0f);
    const float n11 = Grad(Perm(Perm(b + 1)), xf - 1.0f, yf - 1.0f);
    const float nx0 = LerpUnclamped(n00, n10, u);
    const float nx1 = LerpUnclamped(n01, n11, u);
    const float n = LerpUnclamped(nx0, nx1, v);
    return Clamp01(0.5f + 0.5f * n);
}

namespace detail {

float& MathIndexOutOfRange(const char* type, int index) {
    Log::Error(std::string(type) + ": component index " + std::to_string(index) + " is out of range");
    thread_local float scratch = 0.0f;
    // Drops whatever was written through an earlier bad index on this thread.
    scratch = 0.0f;
    return scratch;
}

}  // namespace detail

}  // namespace platform
