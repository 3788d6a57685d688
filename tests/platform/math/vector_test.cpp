/*
 * Checks the vector types with small inputs whose results can be worked out by hand. EXPECT_EQ on
 * Vector2 and Vector3 goes through their own operator==, which accepts differences below 1e-5, so
 * those checks are tolerant, not bitwise. The tests also fix the axis orientation, the sign of
 * angles and the results for zero-length input.
 */
#include <gtest/gtest.h>

#include "math_test_support.h"
#include "platform/math/math.h"

using math_test::Near;
using platform::Vector2;
using platform::Vector3;
using platform::Vector4;

TEST(Vector, AxesAreLeftHandedAndCrossUsesTheStandardFormula) {
    // With x right, y up and z forward, the three axis products run in the cycle y, z, x; swapping
    // the operands of any one would negate its result.
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    EXPECT_EQ(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up());
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
    // Worked out: 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6, 1 * 5 - 2 * 4 = -3.
    EXPECT_EQ(Vector3::Cross({1, 2, 3}, {4, 5, 6}), Vector3(-3, 6, -3));
    EXPECT_EQ(Vector3::back(), -Vector3::forward());
    EXPECT_EQ(Vector3::left(), -Vector3::right());
    EXPECT_EQ(Vector3::down() * 2.0f + Vector3::one(), Vector3(1, -1, 1));
    EXPECT_EQ(Vector3::Scale({1, 2, 3}, {2, 3, 4}), Vector3(2, 6, 12));
}

TEST(Vector, LerpClampsTAndLerpUnclampedDoesNot) {
    const Vector3 a(0, 0, 0), b(10, -20, 4);
    struct Case {
        float t;
        Vector3 clamped, unclamped;
    };
    // At t = -0.5 the clamped form stays at a, while the unclamped one goes backwards to (10, -20,
    // 4) * -0.5 = (-5, 10, -2).
    const Case cases[] = {
        {-0.5f, a, {-5, 10, -2}},
        {0.25f, {2.5f, -5, 1}, {2.5f, -5, 1}},
        {1.5f, b, {15, -30, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vector3::Lerp(a, b, c.t), c.clamped) << "t = " << c.t;
        EXPECT_EQ(Vector3::LerpUnclamped(a, b, c.t), c.unclamped) << "t = " << c.t;
    }
    EXPECT_EQ(Vector2::Lerp({0, 0}, {4, 2}, 7.0f), Vector2(4, 2));
    EXPECT_EQ(Vector2::Lerp({0, 0}, {4, 2}, -7.0f), Vector2(0, 0));
    EXPECT_EQ(Vector4::Lerp({0, 0, 0, 0}, {4, 2, 1, 8}, 2.0f), Vector4(4, 2, 1, 8));
}

TEST(Vector, MoveTowardsStepsByMaxDeltaAndNeverOvershoots) {
    // The distance is 5, so a step of 2.5 covers half of it, and a step of exactly 5 in the next
    // check must land on the target.
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {3, 4}, 2.5f), Vector2(1.5f, 2.0f));
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {3, 4}, 5.0f), Vector2(3, 4));
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {3, 4}, 100.0f), Vector2(3, 4));
    EXPECT_EQ(Vector2::MoveTowards({1, 1}, {1, 1}, 1.0f), Vector2(1, 1));  // no division by zero
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 4.0f), Vector3(0, 0, 4));
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 11.0f), Vector3(0, 0, 10));
}

TEST(Vector, NormalizeMagnitudeAndApproximateEquality) {
    // 4 + 9 + 36 = 49, whose root is 7.
    EXPECT_FLOAT_EQ(Vector3(2, 3, 6).magnitude(), 7.0f);
    EXPECT_FLOAT_EQ(Vector3(2, 3, 6).sqrMagnitude(), 49.0f);
    EXPECT_EQ(Vector3(0, 0, 5).normalized(), Vector3::forward());
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero());  // tiny vectors give zero, not noise
    EXPECT_EQ(Vector2(1e-6f, 0).normalized(), Vector2::zero());
    Vector3 v(3, 0, 4);
    v.Normalize();
    EXPECT_EQ(v, Vector3(0.6f, 0, 0.8f));

    // == means closer than 1e-5.
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000009f));
    // The differences 9e-6 and 2e-5 straddle the limit. Floats near 3 are about 2.4e-7 apart, so
    // rounding does not push either across it.
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.00002f));
    EXPECT_TRUE(Vector3(1, 2, 3) != Vector3(1, 2, 3.00002f));
    EXPECT_TRUE(Vector2(1, 2) == Vector2(1.000005f, 2));

    EXPECT_EQ(Vector2(Vector3(1, 2, 3)), Vector2(1, 2));
    EXPECT_EQ(Vector3(Vector2(1, 2)), Vector3(1, 2, 0));
    // Dropping to three components discards w without dividing by it; with w = 4 a division would
    // give (0.25, 0.5, 0.75).
    EXPECT_EQ(Vector3(Vector4(Vector3(1, 2, 3), 4)), Vector3(1, 2, 3));
}

TEST(Vector, AnglesProjectionsAndReflection) {
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward(), Vector3::right()), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward(), {0, 0, -3}), 180.0f);
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1, 0}), 45.0f, 1e-4f);
    // A zero vector has no direction, and the angle is defined as 0 here, not NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0.0f);
    // Turning forward to right is positive about up (the same sense as a positive yaw).
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f);
    EXPECT_FLOAT_EQ(Vector2::Angle({1, 0}, {0, -1}), 90.0f);
    // Signed 2D angles are positive from +x towards +y, so turning towards -y gives -90, while
    // Angle above drops the sign.
    EXPECT_FLOAT_EQ(Vector2::SignedAngle({1, 0}, {0, -1}), -90.0f);

    // The axis need not have unit length: the dot product 8 over the squared length 4 is 2, and 2
    // * (0, 2, 0) = (0, 4, 0). ProjectOnPlane returns what is left, (3, 0, 5).
    EXPECT_EQ(Vector3::Project({3, 4, 5}, {0, 2, 0}), Vector3(0, 4, 0));
    EXPECT_EQ(Vector3::Project({3, 4, 5}, Vector3::zero()), Vector3::zero());
    EXPECT_EQ(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), Vector3(3, 0, 5));
    // The part along the normal is reversed: (1, -1, 0) - 2 * (-1) * (0, 1, 0) = (1, 1, 0).
    EXPECT_EQ(Vector3::Reflect({1, -1, 0}, Vector3::up()), Vector3(1, 1, 0));
    EXPECT_EQ(Vector2::Reflect({1, -1}, Vector2::up()), Vector2(1, 1));
    EXPECT_EQ(Vector3::ClampMagnitude({0, 10, 0}, 2.0f), Vector3(0, 2, 0));
    EXPECT_EQ(Vector3::ClampMagnitude({0, 1, 0}, 2.0f), Vector3(0, 1, 0));
    // Min and Max work on each component separately, so the result can be neither of the inputs.
    EXPECT_EQ(Vector3::Min({1, 5, -2}, {3, 0, -1}), Vector3(1, 0, -2));
    EXPECT_EQ(Vector3::Max({1, 5, -2}, {3, 0, -1}), Vector3(3, 5, -1));
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
}

TEST(Vector, SlerpTurnsDirectionAndBlendsLength) {
    // Direction and length are blended separately: halfway through the 90 degree turn points at 45
    // degrees, and the length is halfway from 2 to 4, which is 3.
    EXPECT_TRUE(Near(Vector3::Slerp({2, 0, 0}, {0, 0, 4}, 0.5f), Vector3(0.70710678f, 0, 0.70710678f) * 3.0f, 1e-5f));
    EXPECT_TRUE(Near(Vector3::Slerp({2, 0, 0}, {0, 0, 4}, 2.0f), Vector3(0, 0, 4), 1e-5f));
    // Opposite vectors still come out at the given length, perpendicular at t = 0.5.
    const Vector3 half = Vector3::Slerp(Vector3::forward(), Vector3::back(), 0.5f);
    // A straight blend of opposite vectors would pass through zero at this point and lose both its
    // length and its direction.
    EXPECT_NEAR(half.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(half, Vector3::forward()), 0.0f, 1e-5f);
}

TEST(Vector, SmoothDampConvergesWithoutOvershoot) {
    Vector3 position;
    Vector3 velocity;
    const Vector3 target(3, -4, 12);
    for (int frame = 0; frame < 300; ++frame) {
        position = Vector3::SmoothDamp(position, target, velocity, 0.25f, 1000.0f, 1.0f / 60.0f);
        // Projecting onto the unit direction of the target measures progress along the path, which
        // must not exceed the target's length, sqrt(9 + 16 + 144) = 13. ASSERT ends the test at
        // the first overshoot, so later frames do not repeat the failure.
        ASSERT_LE(Vector3::Dot(position, target.normalized()), target.magnitude() + 1e-4f);
    }
    EXPECT_TRUE(Near(position, target, 1e-3f));
}
