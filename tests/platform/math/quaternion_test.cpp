/*
 * Fixes the conventions that the rotation code has to keep: which way positive angles turn, the
 * order of Euler angles, the range they are read back in, and the results on degenerate input such
 * as zero or opposite vectors. Results are judged mainly by rotating a vector or by measuring the
 * angle between two rotations, because q and -q are the same rotation and comparing components
 * could reject a correct answer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math_test_support.h"
#include "platform/math/math.h"

using math_test::Near;
using math_test::SameRotation;
using platform::Quaternion;
using platform::Vector3;

TEST(Quaternion, PositiveRotationsFollowTheWorldConvention) {
    struct Case {
        const char* what;
        Quaternion rotation;
        Vector3 input, expected;
    };
    // Each quarter turn carries one axis onto another, so a flipped sign produces the opposite
    // direction, an error of 2 against a tolerance of 1e-5.
    const Case cases[] = {
        {"yaw 90 turns forward to right", Quaternion::Euler(0, 90, 0), Vector3::forward(), Vector3::right()},
        {"pitch 90 turns forward to down", Quaternion::Euler(90, 0, 0), Vector3::forward(), Vector3::down()},
        {"roll 90 turns right to up", Quaternion::Euler(0, 0, 90), Vector3::right(), Vector3::up()},
        {"AngleAxis agrees with yaw", Quaternion::AngleAxis(90, Vector3::up()), Vector3::forward(), Vector3::right()},
        {"AngleAxis normalises its axis", Quaternion::AngleAxis(90, {0, 5, 0}), Vector3::forward(), Vector3::right()},
        {"yaw -90 turns forward to left", Quaternion::Euler(0, -90, 0), Vector3::forward(), Vector3::left()},
        {"identity leaves vectors", Quaternion::identity(), Vector3(1, 2, 3), Vector3(1, 2, 3)},
        {"a default quaternion is identity", Quaternion(), Vector3(1, 2, 3), Vector3(1, 2, 3)},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(c.rotation * c.input, c.expected, 1e-5f)) << c.what;
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    const Quaternion euler = Quaternion::Euler(30, 40, 50);
    // The rightmost factor acts first: 50 degrees about z, then 30 about x, then 40 about y. The
    // arguments of Euler are in x, y, z order, which is not the order in which they are applied.
    const Quaternion composed = Quaternion::AngleAxis(40, Vector3::up()) * Quaternion::AngleAxis(30, Vector3::right()) *
                                Quaternion::AngleAxis(50, Vector3::forward());
    EXPECT_TRUE(SameRotation(euler, composed));
    EXPECT_TRUE(euler == composed);
    EXPECT_TRUE(Quaternion::Euler(Vector3(30, 40, 50)) == euler);
    // a * b rotates by b first.
    const Quaternion a = Quaternion::Euler(0, 90, 0);
    const Quaternion b = Quaternion::Euler(90, 0, 0);
    const Vector3 v(0.3f, -1.2f, 2.0f);
    EXPECT_TRUE(Near((a * b) * v, a * (b * v), 1e-5f));
    // The pitch in b sends forward to down, and the yaw in a leaves down where it is.
    EXPECT_TRUE(Near((a * b) * Vector3::forward(), Vector3::down(), 1e-5f));
    // In the other order the yaw sends forward to right, which is the axis of the pitch and so
    // stays put.
    EXPECT_TRUE(Near((b * a) * Vector3::forward(), Vector3::right(), 1e-5f));
}

TEST(Quaternion, EulerAnglesReadBackInZeroTo360AndRebuildTheRotation) {
    struct Case {
        Vector3 input;
        Vector3 expected;  // the reported angles
        float tolerance;   // degrees
    };
    // Whole turns drop out, so 370 reads back as 10 and 725 as 5. With x at 90 the y and z turns
    // share one line and just their difference survives: 30 - 45 = -15, reported as 345. With x at
    // -90 it is their sum, 10 + 20 = 30. Close to the lock, small float errors in the quaternion
    // grow into larger ones in y and z, hence the looser 1e-2.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 1e-4f},
        {{30, 40, 50}, {30, 40, 50}, 1e-3f},
        {{-30, -40, -50}, {330, 320, 310}, 1e-3f},
        {{10, 370, 725}, {10, 10, 5}, 1e-3f},
        {{0, 359.9f, 0.1f}, {0, 359.9f, 0.1f}, 1e-3f},
        {{89.9f, 10, 20}, {89.9f, 10, 20}, 1e-2f},  // just short of gimbal lock
        {{-89.9f, 10, 20}, {270.1f, 10, 20}, 1e-2f},
        {{90, 30, 0}, {90, 30, 0}, 1e-3f},           // gimbal lock: z reported as 0 ...
        {{90, 30, 45}, {90, 345, 0}, 1e-3f},         // ... and y carries y - z
        {{-90, 10, 20}, {270, 30, 0}, 1e-3f},        // ... or y + z looking straight up
        {{89.99999f, 30, 45}, {90, 345, 0}, 1e-3f},  // float noise this close to 90 snaps to the lock
        {{120, 0, 0}, {60, 180, 180}, 1e-3f},        // x beyond 90 reads back as the equivalent triple
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::Euler(c.input);
        const Vector3 e = q.eulerAngles();
        for (int i = 0; i < 3; ++i) {
            // The reported range is half open: 0 is allowed, 360 is not.
            EXPECT_GE(e[i], 0.0f) << c.input.ToString();
            EXPECT_LT(e[i], 360.0f) << c.input.ToString();
            // Compare on the circle so that 359.9999 matches 0.
            EXPECT_NEAR(std::fabs(platform::Mathf::DeltaAngle(e[i], c.expected[i])), 0.0f, c.tolerance)
                << c.input.ToString() << " read back as " << e.ToString();
        }
        // The angles may differ from the input, as (60, 180, 180) does for (120, 0, 0), but they
        // must rebuild the same rotation.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q)) << c.input.ToString();
    }
    // A tiny negative angle must not read back as 360.
    const Vector3 e = Quaternion::Euler(0, -1e-6f, 0).eulerAngles();
    // Adding 360 to -1e-6 rounds to exactly 360, because floats of that size are about 3e-5 apart,
    // so wrapping by addition alone would break the range.
    EXPECT_LT(e.y, 360.0f);
}

TEST(Quaternion, LookRotationPointsZAtForwardAndYTowardsUp) {
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::forward()), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::back()), Quaternion::Euler(0, 180, 0)));
    // The up vector leans 45 degrees towards right. A positive roll turns right towards up and
    // thus up towards left, so the expected roll is negative. The length 3 of forward must not
    // matter.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation({0, 0, 3}, {1, 1, 0}), Quaternion::Euler(0, 0, -45)));
    // Zero forward gives identity; a forward along up falls back to the shortest turn from +z.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity()));
    // Down is parallel to the default up, so up cannot fix the roll; the shortest turn from +z to
    // -y is a pitch of 90.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::down()), Quaternion::Euler(90, 0, 0)));

    struct Case {
        Vector3 forward, up;
    };
    const Case cases[] = {
        {{1, 2, 3}, {0, 1, 0}},
        {{1, 2, 3}, {0, 1, 0.5f}},       // up not orthogonal to forward
        {{-4, 0.5f, -1}, {0.2f, 3, 0}},  // unnormalised inputs
        {{0, -1, 0.01f}, {0, 1, 0}},     // nearly parallel, still well defined
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        const Vector3 f = c.forward.normalized();
        // Dot(q, q) is the squared length, hence the square root.
        EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, 1e-5f);
        EXPECT_TRUE(Near(q * Vector3::forward(), f, 1e-5f)) << c.forward.ToString();
        const Vector3 up = q * Vector3::up();
        // The resulting y axis is the requested up with its part along forward removed. It need
        // not equal c.up, but it must be perpendicular to forward and stay on the same side as
        // c.up.
        EXPECT_NEAR(Vector3::Dot(up, f), 0.0f, 1e-5f);
        EXPECT_GT(Vector3::Dot(up, c.up), 0.0f);
        // right is perpendicular to the plane of forward and the requested up.
        EXPECT_NEAR(Vector3::Dot(q * Vector3::right(), c.up.normalized()), 0.0f, 1e-5f);
    }
}

TEST(Quaternion, FromToRotationTakesTheShortestArc) {
    EXPECT_TRUE(
        SameRotation(Quaternion::FromToRotation(Vector3::forward(), Vector3::right()), Quaternion::Euler(0, 90, 0)));
    // Both vectors point the same way and differ in length alone, so no turn is needed.
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation({0, 2, 0}, {0, 7, 0}), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity()));

    struct Case {
        Vector3 from, to;
    };
    // Opposite vectors have a zero cross product, so the axis must be found another way. Forward,
    // up, right and a diagonal are all tried because a fixed helper axis fails for the direction
    // parallel to it.
    const Case cases[] = {
        {{1, 2, 3}, {-2, 0.5f, 1}},
        {Vector3::up(), {0.3f, 0.9f, -0.2f}},
        {Vector3::forward(), Vector3::back()},  // opposite: a half turn about a perpendicular
        {Vector3::up(), {0, -5, 0}},
        {Vector3::right(), Vector3::left()},
        {{1, 1, 1}, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized(), 1e-5f))
            << c.from.ToString() << " -> " << c.to.ToString();
        // Many rotations carry one direction onto another, differing by a twist about the target.
        // Matching the angle between the vectors singles out the shortest one.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), Vector3::Angle(c.from, c.to), 1e-2f);
    }
}

TEST(Quaternion, SlerpAndLerpClampTAndTakeTheShortArc) {
    const Quaternion a = Quaternion::Euler(0, 10, 0);
    const Quaternion b = Quaternion::Euler(0, 100, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -1.0f), a));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b));
    // The ends are 90 degrees apart, so the middle is 10 + 45 = 55, and an unclamped t of 2
    // reaches 10 + 180 = 190.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 55, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 190, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 5.0f), b));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, -5.0f), a));

    // 350 and 10 degrees meet at 0, not at 180; the same holds when one end is stored negated.
    const Quaternion nearEnd = Quaternion::Euler(0, 350, 0);
    const Quaternion farEnd = Quaternion::Euler(0, 10, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(nearEnd, farEnd, 0.5f), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(nearEnd, farEnd, 0.5f), Quaternion::identity()));
    const Quaternion negated(-b.x, -b.y, -b.z, -b.w);
    // The negated end has a negative dot product with a. Without flipping one sign the blend would
    // travel the other 270 degrees and its middle would be at 235 instead of 55.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negated, 0.5f), Quaternion::Euler(0, 55, 0)));

    // A quaternion with one component zeroed (not unit length) still interpolates to a unit result.
    Quaternion flattened = Quaternion::Euler(20, 70, 30);
    flattened.z = 0.0f;
    const Quaternion s = Quaternion::Slerp(Quaternion::identity(), flattened, 0.7f);
    EXPECT_NEAR(std::sqrt(Quaternion::Dot(s, s)), 1.0f, 1e-6f);
    // At t = 1 the end of the path is the rotation of the normalised input, so the shortened
    // length must not skew the angle.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(Quaternion::identity(), flattened, 1.0f), flattened.normalized()));
}

TEST(Quaternion, InverseAngleRotateTowardsAndAngleAxis) {
    const Quaternion q = Quaternion::Euler(25, -60, 110);
    const Vector3 v(1, -2, 0.5f);
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v, 1e-5f));
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity()));
    // Scaling all four components by 2 leaves the rotation unchanged, so the inverse still has to
    // cancel it.
    const Quaternion doubled(q.x * 2, q.y * 2, q.z * 2, q.w * 2);
    EXPECT_TRUE(SameRotation(Quaternion::Inverse(doubled) * doubled, Quaternion::identity()));

    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 30, 0)), 30.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 350, 0), Quaternion::Euler(0, 10, 0)), 20.0f, 1e-3f);
    // The half angle is so small that its cosine rounds to 1 in float. Taking the angle from the
    // arccosine of that would give 0 and miss the tolerance of 1e-4.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 0.01f, 0)), 0.01f, 1e-4f);

    const Quaternion target = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(
        SameRotation(Quaternion::RotateTowards(Quaternion::identity(), target, 30.0f), Quaternion::Euler(0, 30, 0)));
    // The allowed step of 100 exceeds the 90 degrees left, so the target's own components are
    // expected, with no interpolation error.
    const Quaternion arrived = Quaternion::RotateTowards(Quaternion::identity(), target, 100.0f);
    EXPECT_EQ(arrived.y, target.y);  // lands exactly on the target
    EXPECT_EQ(arrived.w, target.w);

    float angle = 0.0f;
    Vector3 axis;
    Quaternion::AngleAxis(120, {1, 1, 0}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 120.0f, 1e-3f);
    EXPECT_TRUE(Near(axis, Vector3(1, 1, 0).normalized(), 1e-5f));
    // A zero rotation has no axis to divide out, so x is reported as a fixed choice and callers
    // still receive a unit vector.
    Quaternion::identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3::right());
    // A zero quaternion has no length to divide by and becomes identity.
    EXPECT_TRUE(SameRotation(Quaternion::Normalize(Quaternion(0, 0, 0, 0)), Quaternion::identity()));
}
