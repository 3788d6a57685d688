/*
 * Pins down the scalar maths helpers with known results for comparison, interpolation, wrapping,
 * rounding, damping and noise. Tables of cases cover the pure functions, while the damping and
 * noise tests run loops and check the extremes gathered on the way. The last test turns to
 * component indexing on Vector3 and Matrix4x4, and its LogCapture has to exist before the bad
 * accesses so that it can count their errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "math_test_support.h"
#include "platform/core/log.h"
#include "platform/math/mathf.h"

using platform::Mathf;

TEST(Mathf, SignTreatsZeroAsPositive) {
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(2.5f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-1e-30f), -1.0f);
    // NaN fails every ordered comparison, so it ends up with the negatives, whereas -0.0f compares
    // equal to zero and counts as positive.
    EXPECT_EQ(Mathf::Sign(std::numeric_limits<float>::quiet_NaN()), -1.0f);
}

TEST(Mathf, ApproximatelyUsesRelativeTolerance) {
    struct Case {
        float a, b;
        bool expected;
    };
    // The rows bracket the relative limit: 0.5 in 1e6 is 5e-7 and passes, 2 in 1e6 is 2e-6 and
    // fails. Infinity needs its own row because a tolerance scaled by the larger operand becomes
    // infinite too and could accept any partner.
    const Case cases[] = {
        {1.0f, 1.0f, true},         {1.0f, 1.0f + 1e-7f, true},  // one ulp
        {1.0f, 1.00001f, false},                                 // 1e-5 relative is too far
        {1e6f, 1e6f + 0.5f, true},                               // tolerance grows with magnitude
        {1e6f, 1e6f + 2.0f, false}, {0.0f, 1e-40f, true},        // below the absolute floor near zero
        {0.0f, 1e-30f, false},      {-3.0f, 3.0f, false},       {Mathf::Infinity, 0.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the operands catches a tolerance that is scaled by just one of them.
        EXPECT_EQ(Mathf::Approximately(c.b, c.a), c.expected) << "symmetric: " << c.b << " vs " << c.a;
    }
}

TEST(Mathf, InterpolationAndStepping) {
    struct Case {
        const char* what;
        float actual, expected;
    };
    // The calls run while the table is built. LerpAngle adds the short-way difference to its
    // start, 350 + 20 * 0.5 = 360, and does not wrap the result. SmoothStep at 0.25 gives 3 *
    // 0.0625 - 2 * 0.015625 = 0.15625. Repeat of -1 over 3 must give 2, where fmod would leave -1.
    const Case cases[] = {
        {"Lerp clamps t < 0", Mathf::Lerp(2.0f, 4.0f, -1.0f), 2.0f},
        {"Lerp clamps t > 1", Mathf::Lerp(2.0f, 4.0f, 3.0f), 4.0f},
        {"Lerp middle", Mathf::Lerp(2.0f, 4.0f, 0.25f), 2.5f},
        {"LerpUnclamped extrapolates", Mathf::LerpUnclamped(2.0f, 4.0f, 2.0f), 6.0f},
        {"InverseLerp", Mathf::InverseLerp(10.0f, 20.0f, 12.5f), 0.25f},
        {"InverseLerp clamps", Mathf::InverseLerp(10.0f, 20.0f, 30.0f), 1.0f},
        {"InverseLerp equal ends", Mathf::InverseLerp(5.0f, 5.0f, 7.0f), 0.0f},
        {"MoveTowards steps", Mathf::MoveTowards(1.0f, 5.0f, 1.5f), 2.5f},
        {"MoveTowards does not overshoot", Mathf::MoveTowards(1.0f, 5.0f, 10.0f), 5.0f},
        {"MoveTowards downwards", Mathf::MoveTowards(5.0f, 1.0f, 1.0f), 4.0f},
        {"Clamp", Mathf::Clamp(7.0f, -1.0f, 3.0f), 3.0f},
        {"Clamp01", Mathf::Clamp01(-0.5f), 0.0f},
        {"Repeat", Mathf::Repeat(7.5f, 3.0f), 1.5f},
        {"Repeat negative", Mathf::Repeat(-1.0f, 3.0f), 2.0f},
        {"PingPong rising", Mathf::PingPong(1.0f, 3.0f), 1.0f},
        {"PingPong falling", Mathf::PingPong(4.0f, 3.0f), 2.0f},
        {"DeltaAngle wraps the short way", Mathf::DeltaAngle(350.0f, 10.0f), 20.0f},
        {"DeltaAngle negative", Mathf::DeltaAngle(10.0f, 350.0f), -20.0f},
        {"LerpAngle across 0", Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f},
        {"MoveTowardsAngle", Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f},
        {"SmoothStep middle", Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f},
        {"SmoothStep eases in", Mathf::SmoothStep(0.0f, 1.0f, 0.25f), 0.15625f},
        {"SmoothStep clamps", Mathf::SmoothStep(0.0f, 10.0f, 2.0f), 10.0f},
    };
    // A failure in any row reports this same line, so the text in `what` is what identifies the
    // row.
    for (const Case& c : cases) EXPECT_NEAR(c.actual, c.expected, 1e-5f) << c.what;
}

TEST(Mathf, RoundingHalvesToEvenAndIntConversionsSaturate) {
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; std::round would turn 2.5
    // into 3.
    EXPECT_EQ(Mathf::Round(2.5f), 2.0f);
    EXPECT_EQ(Mathf::Round(3.5f), 4.0f);
    EXPECT_EQ(Mathf::Round(-2.5f), -2.0f);
    EXPECT_EQ(Mathf::RoundToInt(2.6f), 3);
    // Floor goes towards negative infinity; a plain cast would truncate -0.5 to 0.
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(0.1f), 1);
    // Casting an out-of-range float or a NaN to int is undefined in C++, so the conversions have
    // to settle these inputs first: the nearest int limit for huge values, 0 for NaN.
    EXPECT_EQ(Mathf::FloorToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(Mathf::FloorToInt(-1e20f), std::numeric_limits<int>::min());
    EXPECT_EQ(Mathf::RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_NEAR(Mathf::Rad2Deg * Mathf::Deg2Rad, 1.0f, 1e-6f);
    EXPECT_EQ(Mathf::NextPowerOfTwo(33), 64);
    // 40 is 8 away from 32 but 24 away from 64.
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(40), 32);
    EXPECT_TRUE(Mathf::IsPowerOfTwo(64));
    // Zero needs its own check because the usual n & (n - 1) test alone would accept it.
    EXPECT_FALSE(Mathf::IsPowerOfTwo(0));
}

TEST(Mathf, SmoothDampSettlesOnTargetWithoutOvershoot) {
    float value = 0.0f;
    float velocity = 0.0f;
    float highest = 0.0f;
    // 300 frames of 1/60 s make 5 seconds, over 16 times the smoothing time of 0.3. `velocity` is
    // passed by reference and carries the motion from one call to the next, and `highest` catches
    // an overshoot that the final value would hide.
    for (int frame = 0; frame < 300; ++frame) {
        value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
        highest = Mathf::Max(highest, value);
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);
    EXPECT_LE(highest, 10.0f);
    EXPECT_NEAR(velocity, 0.0f, 1e-2f);

    // The speed limit caps the first step.
    velocity = 0.0f;
    // At most 2 units per second for 0.1 s allows a step of 0.2, with 1e-4 of slack for rounding.
    const float limited = Mathf::SmoothDamp(0.0f, 100.0f, velocity, 0.5f, 2.0f, 0.1f);
    EXPECT_GT(limited, 0.0f);
    EXPECT_LE(limited, 2.0f * 0.1f + 1e-4f);

    // A paused frame changes nothing (and must not divide by zero).
    velocity = 3.0f;
    EXPECT_EQ(Mathf::SmoothDamp(4.0f, 10.0f, velocity, 0.3f, Mathf::Infinity, 0.0f), 4.0f);
    EXPECT_EQ(velocity, 3.0f);
}

TEST(Mathf, PerlinNoiseIsDeterministicSmoothAndInRange) {
    // Zero on every lattice point before remapping.
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(0.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3.0f, -7.0f), 0.5f);
    // Values of the reference improved noise at z = 0, remapped as 0.5 + 0.5 * n.
    struct Sample {
        float x, y, expected;
    };
    // The first sample, 0.375, corresponds to n = -0.25. The negative coordinates check that cells
    // are found by flooring, since truncation would pick the wrong cell below zero.
    const Sample samples[] = {
        {0.5f, 0.5f, 0.375f},        {1.25f, 3.75f, 0.39552116f},    {-2.3f, 7.9f, 0.62946338f},
        {10.1f, -0.6f, 0.61610868f}, {123.456f, 78.9f, 0.39349152f},
    };
    for (const Sample& s : samples) EXPECT_NEAR(Mathf::PerlinNoise(s.x, s.y), s.expected, 1e-5f) << s.x << ", " << s.y;

    std::set<float> distinct;
    // Starting each extreme at the opposite end of the range lets the first samples replace it.
    float lowest = 1.0f;
    float highest = 0.0f;
    // The grid gives 1600 samples. Steps of 0.37 and 0.41 keep nearly all of them off the lattice
    // points, where the value is 0.5 regardless of position.
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j) {
            const float x = -10.0f + i * 0.37f;
            const float y = -5.0f + j * 0.41f;
            const float n = Mathf::PerlinNoise(x, y);
            EXPECT_EQ(n, Mathf::PerlinNoise(x, y));
            // Continuous: a tiny step moves the value only a little.
            EXPECT_NEAR(n, Mathf::PerlinNoise(x + 1e-3f, y), 5e-3f);
            lowest = Mathf::Min(lowest, n);
            highest = Mathf::Max(highest, n);
            distinct.insert(n);
        }
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_LT(lowest, 0.3f);  // it really spans the range
    EXPECT_GT(highest, 0.7f);
    // Rules out noise that is constant or falls into a few coarse levels.
    EXPECT_GT(distinct.size(), 1000u);
    // Far coordinates and non-finite input stay defined.
    EXPECT_GE(Mathf::PerlinNoise(-3e9f, 1e12f), 0.0f);
    EXPECT_EQ(Mathf::PerlinNoise(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.5f);
}

TEST(Mathf, OutOfRangeComponentIndexIsLoggedAndHarmless) {
    platform::LogCapture capture;
    platform::Vector3 v(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(v[1], 2.0f);
    v[2] = 9.0f;
    EXPECT_EQ(v.z, 9.0f);
    // The non-const operator has to return a reference to something writable, and the next check
    // shows that it is none of x, y or z.
    v[3] = 5.0f;  // lands in scratch storage
    EXPECT_EQ(v, platform::Vector3(1.0f, 2.0f, 9.0f));
    const platform::Matrix4x4 m = platform::Matrix4x4::identity();
    EXPECT_EQ(m(4, 0), 0.0f);
    // One error comes from v[3] and one from m(4, 0); the valid accesses must log nothing.
    EXPECT_EQ(capture.Count(platform::LogType::Error), 2);
    EXPECT_TRUE(capture.Contains(platform::LogType::Error, "Vector3: component index 3 is out of range"));
}
