// The numeric toolbox: rounding, wrapping, approach, the equation solver and closest
// points, path circles, and the transform, bounds and plane helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/util/math_helper.h"
#include "framework/util/simple_transform.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Pins the numeric helpers to values worked out by hand, from scalar rounding and wrapping up to
// the solver, path circles and bounds. Most of the tests are pure arithmetic and need no engine;
// only the last one creates scene nodes and therefore uses the engine fixture. Where a helper has
// an inverse, the tests go there and back and expect the starting value. Helpers that can fail are
// also given degenerate input such as zero directions, parallel lines or singular systems, to fix
// what they return and what they leave in their output arguments.
void ExpectVec(Vector3 actual, Vector3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

TEST(MathHelper, RoundingHalvesAwayFromZeroForFloats) {
    struct Case {
        float n;
        int places;
        float expected;
    };
    // 1.25 is exact in binary, so one place is a true tie: 12.5 goes to 13 and the result is 1.3.
    // Asking for 12 places leaves 7 unchanged, and a negative count acts like 0, so 3.14159 gives
    // 3.
    const Case cases[] = {{1.25f, 1, 1.3f},  {-1.25f, 1, -1.3f},   {0.0f, 2, 0.0f},  {2.5f, 0, 3.0f},
                          {-2.5f, 0, -3.0f}, {1.2344f, 3, 1.234f}, {7.0f, 12, 7.0f}, {3.14159f, -1, 3.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MathHelper::RoundToPrecision(c.n, c.places), c.expected) << c.n << " to " << c.places;
    // Doubles round ties to even.
    EXPECT_DOUBLE_EQ(MathHelper::RoundToPrecision(2.5, 0), 2.0);
    // Here the even neighbour is the upper one. Together with 2.5 going down to 2, this tells
    // ties-to-even apart from rounding down; the float overload gives 3 for 2.5.
    EXPECT_DOUBLE_EQ(MathHelper::RoundToPrecision(3.5, 0), 4.0);
    EXPECT_NEAR(MathHelper::RoundToPrecision(1.23456, 2), 1.23, 1e-12);
    ExpectVec(MathHelper::RoundVector3ToPrecision({1.25f, -1.25f, 0.04f}, 1), {1.3f, -1.3f, 0.0f});
}

TEST(MathHelper, WrappingAndRanges) {
    EXPECT_FLOAT_EQ(MathHelper::Wrap(-1.0f, 0.0f, 360.0f), 359.0f);
    // The upper bound is outside the range and comes back as the lower one.
    EXPECT_FLOAT_EQ(MathHelper::Wrap(360.0f, 0.0f, 360.0f), 0.0f);
    EXPECT_FLOAT_EQ(MathHelper::Wrap(725.0f, 0.0f, 360.0f), 5.0f);
    EXPECT_EQ(MathHelper::Wrap(-1, 0, 360), 359);
    // The range 2 to 5 has width 3: 7 - 2 = 5, the remainder by 3 is 2, and adding the minimum
    // gives 4.
    EXPECT_EQ(MathHelper::Wrap(7, 2, 5), 4);
    EXPECT_EQ(MathHelper::Wrap(3, 5, 5), 5) << "an empty range gives its minimum instead of dividing by zero";
    // A maximum below the minimum is treated like an empty range.
    EXPECT_FLOAT_EQ(MathHelper::Wrap(3.0f, 5.0f, 1.0f), 5.0f);
    EXPECT_FLOAT_EQ(MathHelper::Wrap01(-0.25f), 0.75f);
    // Adding 1 to -1e-9 rounds to exactly 1.0 in float, which is already outside the range. The
    // two checks below require a result that stays under 1 even so.
    const float tiny = MathHelper::Wrap01(-1e-9f);
    EXPECT_GE(tiny, 0.0f);
    EXPECT_LT(tiny, 1.0f);
    // Each component lands in -180 up to but not including 180: 190 - 360 = -170, -190 + 360 =
    // 170, and 540 - 720 = -180.
    ExpectVec(MathHelper::WrapAngles({190, -190, 540}), {-170, 170, -180});
    EXPECT_TRUE(MathHelper::IsInOpenRange(0.5f, 0, 1));
    EXPECT_FALSE(MathHelper::IsInOpenRange(1, 0, 1));
    EXPECT_TRUE(MathHelper::IsInClosedRange(1, 0, 1));
    EXPECT_FALSE(MathHelper::IsBetween01(0));
    EXPECT_TRUE(MathHelper::SameSideOfZero(-1, -2));
    // Zero belongs to neither side, so both the same-side and the opposite-side test refuse it.
    EXPECT_FALSE(MathHelper::SameSideOfZero(0, 2));
    EXPECT_TRUE(MathHelper::OppositeSidesOfZero(-1, 2));
    EXPECT_FALSE(MathHelper::OppositeSidesOfZero(0, 2));
}

TEST(MathHelper, DecayApproachAndSprings) {
    EXPECT_FLOAT_EQ(MathHelper::LambdaDecay(1, 1), 0.5f) << "one half-life covers half the way";
    // Two half-lives leave a quarter of the way: 1 - 0.5 * 0.5 = 0.75. The half-life comes first,
    // the elapsed time second.
    EXPECT_FLOAT_EQ(MathHelper::LambdaDecay(1, 2), 0.75f);
    // A zero half-life arrives at once instead of dividing by zero.
    EXPECT_FLOAT_EQ(MathHelper::LambdaDecay(0, 0.1f), 1.0f);
    EXPECT_FLOAT_EQ(MathHelper::LambdaDecay(10, 1, 1), 5.0f);
    EXPECT_FLOAT_EQ(MathHelper::LambdaApproach(0.0f, 10.0f, 1, 1), 5.0f);
    ExpectVec(MathHelper::LambdaApproach(Vector3(0, 0, 0), Vector3(4, 8, 0), 1, 1), {2, 4, 0});
    const Quaternion half = MathHelper::LambdaApproach(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 1, 1);
    EXPECT_NEAR(Quaternion::Angle(half, Quaternion::Euler(0, 45, 0)), 0.0f, 0.05f);

    EXPECT_FLOAT_EQ(MathHelper::HalfToPowerApprox(1), 1.0f - 0.68520063f);
    // The step is the distance times the constant times the elapsed time: 10 * 0.68520063 * 0.5,
    // about 3.426.
    EXPECT_NEAR(MathHelper::EaseTowards(0.0f, 10.0f, 1, 0.5f), 10 * 0.68520063f * 0.5f, 1e-5);
    // A long frame must not throw the value past the target.
    EXPECT_FLOAT_EQ(MathHelper::EaseTowards(0.0f, 10.0f, 0.1f, 1.0f), 10.0f);
    // A zero third argument means no easing, so the value lands on the target whatever the time
    // step.
    EXPECT_FLOAT_EQ(MathHelper::EaseTowards(0.0f, 10.0f, 0.0f, 0.1f), 10.0f);
    float v = 0;
    MathHelper::EaseTowards(&v, 10.0f, 1, 0.5f);
    EXPECT_GT(v, 0.0f);

    // Spring: a = (0 - 1*4 - 0) / 1 = -4; pos = 1 - 0.5*4*0.01 = 0.98; vel = -0.4.
    float pos = 1, vel = 0;
    const float dE = MathHelper::StepSpring(pos, vel, 4, 0, 0, 1, 0.1f);
    EXPECT_FLOAT_EQ(pos, 0.98f);
    EXPECT_FLOAT_EQ(vel, -0.4f);
    // The return value is the change in energy over the step. Spring plus motion energy afterwards
    // is 0.5 * (3.8416 + 0.16) = 2.0008, against 2 before, so about 0.0008 is gained.
    EXPECT_NEAR(dE, 0.5f * (4 * 0.98f * 0.98f + 0.16f) - 0.5f * 4, 1e-6);

    // The arguments are two position and value pairs and then the position asked for. At 3 the
    // fraction is 3 / 2, so the result is 10 + 1.5 * 10 = 25.
    EXPECT_FLOAT_EQ(MathHelper::Lerp(0.0f, 10.0f, 2.0f, 20.0f, 3.0f), 25.0f) << "unclamped";
    EXPECT_DOUBLE_EQ(MathHelper::Lerp(0.0, 10.0, 2.0, 20.0, 1.0), 15.0);
    ExpectVec(MathHelper::Lerp(0.0f, Vector3(0, 0, 0), 1.0f, Vector3(2, 4, 6), 0.5f), {1, 2, 3});
}

TEST(MathHelper, QuadraticRoots) {
    float r1 = -1, r2 = -1;
    // With a = 0 the equation is not quadratic and is refused, although x + 1 = 0 has a root. The
    // outputs start at -1 so that the reset to zero is visible.
    EXPECT_FALSE(MathHelper::SolveQuadratic(0, 1, 1, r1, r2));
    EXPECT_EQ(r1, 0.0f);
    EXPECT_EQ(r2, 0.0f);
    EXPECT_FALSE(MathHelper::SolveQuadratic(1, 0, 4, r1, r2));
    ASSERT_TRUE(MathHelper::SolveQuadratic(1, 0, -4, r1, r2));
    EXPECT_FLOAT_EQ(r1, -2);
    EXPECT_FLOAT_EQ(r2, 2);
    // The discriminant is 64 with square root 8, so the roots are -8 / -4 = 2 and 8 / -4 = -2. A
    // caller cannot take the first root to be the smaller one.
    ASSERT_TRUE(MathHelper::SolveQuadratic(-2, 0, 8, r1, r2));  // a < 0 swaps the order
    EXPECT_FLOAT_EQ(r1, 2);
    EXPECT_FLOAT_EQ(r2, -2);
}

TEST(MathHelper, SimultaneousEquationSolver) {
    // The input is one flat array, row by row, each row holding the coefficients and then the
    // right-hand side. Three equations in three unknowns therefore need 3 * 4 = 12 numbers.
    MathHelper::SimEqSolver solver(3);
    // 2x + y - z = 8; -3x - y + 2z = -11; -2x + y + 2z = -3  ->  (2, 3, -1)
    const std::vector<float> m = {2, 1, -1, 8, -3, -1, 2, -11, -2, 1, 2, -3};
    const float* x = solver.Solve(m);
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x[0], 2, 1e-5);
    EXPECT_NEAR(x[1], 3, 1e-5);
    EXPECT_NEAR(x[2], -1, 1e-5);
    // A zero in the first pivot place needs pivoting: y = 1, x = 2.
    MathHelper::SimEqSolver two(2, 2);
    const float swapped[] = {0, 1, 1, 1, 0, 2};
    const float* y = two.Solve(swapped);
    ASSERT_NE(y, nullptr);
    EXPECT_NEAR(y[0], 2, 1e-6);
    EXPECT_NEAR(y[1], 1, 1e-6);
    // The returned pointer belongs to the solver, and a further Solve writes to the same place.
    // Copy the values if they must outlast it.
    EXPECT_EQ(y, two.Solve(swapped)) << "the same array is reused";
    // Singular: the second row is twice the first.
    const float singular[] = {1, 2, 3, 2, 4, 6};
    EXPECT_EQ(two.Solve(singular), nullptr);
    // More variables than equations: no single solution.
    MathHelper::SimEqSolver wide(1, 2);
    const float under[] = {1, 1, 2};
    EXPECT_EQ(wide.Solve(under), nullptr);
    LogCapture log;
    // Two numbers where twelve are needed: the size is checked up front and reported as an error,
    // not only by the null result.
    EXPECT_EQ(solver.Solve(std::vector<float>{1, 2}), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 1);
}

TEST(MathHelper, ClosestPoints) {
    float cb = -1;
    // A zero direction describes no line, so the call fails and the parameter is reset from -1 to
    // 0.
    EXPECT_FALSE(MathHelper::ClosestPointOnLine({1, 1, 1}, {0, 0, 0}, {0, 0, 0}, cb));
    EXPECT_EQ(cb, 0.0f);
    // The result counts in lengths of the direction vector, not in units: x = 3 along (2, 0, 0) is
    // 1.5. The sideways distance of 5 has no influence.
    ASSERT_TRUE(MathHelper::ClosestPointOnLine({3, 5, 0}, {0, 0, 0}, {2, 0, 0}, cb));
    EXPECT_FLOAT_EQ(cb, 1.5f);

    // Two skew lines: the x axis, and a line along z through (0, 2, 5).
    float ca = 0;
    // The parameters come out as 2 and -5. The checks turn them back into points, (0, 0, 0) and
    // (0, 2, 0), so they also hold for directions that are not unit length.
    ASSERT_TRUE(MathHelper::ClosestPointOnLines({-4, 0, 0}, {2, 0, 0}, {0, 2, 5}, {0, 0, 1}, ca, cb));
    ExpectVec(Vector3(-4, 0, 0) + Vector3(2, 0, 0) * ca, {0, 0, 0});
    ExpectVec(Vector3(0, 2, 5) + Vector3(0, 0, 1) * cb, {0, 2, 0});
    // Parallel lines have no single answer.
    EXPECT_FALSE(MathHelper::ClosestPointOnLines({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, ca, cb));
    // Both parameters still held values from the skew lines, so this proves that the failed call
    // clears them.
    EXPECT_EQ(ca, 0.0f);
    EXPECT_EQ(cb, 0.0f);
}

TEST(MathHelper, PathCirclesPassThroughTheDestination) {
    struct Case {
        Vector3 origin;
        float headingDeg;
        Vector3 destination;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, {1, 0, 1}},    // ahead right: radius 1, centre (1, 0, 0)
        {{0, 0, 0}, 0, {-3, 0, 4}},   // ahead left
        {{5, 0, 2}, 90, {9, 0, -1}},  // turned, behind-right
    };
    for (const Case& c : cases) {
        const Quaternion rot = Quaternion::Euler(0, c.headingDeg, 0);
        // By geometry the radius is the squared distance over twice the sideways offset. For (-3,
        // 0, 4) that is 25 / 6, about 4.17, and it is positive for left turns too; the side shows
        // only in the centre.
        const float r = MathHelper::GetCircleRadius(c.origin, rot, c.destination);
        const Vector3 centre = MathHelper::GetCircleCenter(c.origin, rot, c.destination);
        EXPECT_NEAR(Vector3::Distance(centre, c.origin), r, 1e-3);
        EXPECT_NEAR(Vector3::Distance(centre, c.destination), r, 1e-3) << "the circle reaches the destination";
        EXPECT_NEAR(Vector3::Dot(centre - c.origin, rot * Vector3::forward()), 0, 1e-3) << "tangent to the heading";
    }
    const Quaternion ahead = Quaternion::identity();
    EXPECT_NEAR(MathHelper::GetCircleRadius({0, 0, 0}, ahead, {1, 0, 1}), 1.0f, 1e-5);
    ExpectVec(MathHelper::GetCircleCenter({0, 0, 0}, ahead, {1, 0, 1}), {1, 0, 0});
    EXPECT_NEAR(MathHelper::GetArcDistance({0, 0, 0}, ahead, {1, 0, 1}), Mathf::PI / 2, 1e-4) << "a quarter circle";
    // With no sideways offset the circle has no finite radius. The arc comes out infinite rather
    // than as the straight distance of 5, so callers must expect that.
    EXPECT_TRUE(std::isinf(MathHelper::GetArcDistance({0, 0, 0}, ahead, {0, 0, 5}))) << "straight ahead";

    // The radius is the squared speed over the product of the other two arguments: 100 / 5 = 20.
    // The next line is the inverse, the square root of 20 * 0.5 * 10 = 100.
    EXPECT_FLOAT_EQ(MathHelper::GetCircleRadius(10.0f, 0.5f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(MathHelper::GetMaxSpeed(20.0f, 0.5f, 10.0f), 10.0f);
    // An infinite radius sets no limit of its own, so the result is capped at 100.
    EXPECT_FLOAT_EQ(MathHelper::GetMaxSpeed(Mathf::Infinity, 1.0f, 1.0f), 100.0f);
    // Limited by the turn; at least 1.
    EXPECT_NEAR(MathHelper::GetMaxSpeed({0, 0, 0}, ahead, {1, 0, 1}, 50, 1, 100, 1), 1.0f, 1e-5);
    // Here the distance sets the limit: the arc is 10 * pi / 2 = 15.708, and 15.708 * 0.1 + 2 is
    // about 3.57. The turn alone would allow the square root of 1 * 10 * 10, which is 10.
    EXPECT_NEAR(MathHelper::GetMaxSpeed({0, 0, 0}, ahead, {10, 0, 10}, 2, 1, 0.1f, 10), 10 * Mathf::PI / 2 * 0.1f + 2,
                1e-3);
}

TEST(MathHelper, AnglesAxesAndSmallVectorHelpers) {
    // The angle is in degrees and signed about the given axis, so right and left of forward differ
    // only in sign.
    EXPECT_NEAR(MathHelper::GetAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90, 1e-4);
    EXPECT_NEAR(MathHelper::GetAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90, 1e-4);
    Vector3 axis;
    // This one returns radians, and the inputs need not be unit length; the axis comes back
    // normalized.
    EXPECT_NEAR(MathHelper::GetAxisAndAngle({2, 0, 0}, {0, 3, 0}, axis), Mathf::PI / 2, 1e-5);
    ExpectVec(axis, {0, 0, 1});
    // Parallel vectors span no plane, so the x axis is given as a fallback. The variable held (0,
    // 0, 1) before, so the write is visible.
    EXPECT_EQ(MathHelper::GetAxisAndAngle({1, 0, 0}, {2, 0, 0}, axis), 0.0f);
    ExpectVec(axis, {1, 0, 0});
    EXPECT_EQ(MathHelper::GetAxisAndAngle({0, 0, 0}, {2, 0, 0}, axis), 0.0f) << "a zero vector gives no axis";

    float angle = 0;
    MathHelper::QuaternionToAxisAngleRad(Quaternion::AngleAxis(60, {0, 1, 0}), axis, angle);
    EXPECT_NEAR(angle, Mathf::PI / 3, 1e-5);
    ExpectVec(axis, {0, 1, 0});
    MathHelper::QuaternionToAxisAngleRad(Quaternion::identity(), axis, angle);
    ExpectVec(axis, {1, 0, 0});

    // Rotating about y by +90 degrees with this formula takes forward to right.
    ExpectVec(MathHelper::RotateVector3({0, 0, 1}, {0, 1, 0}, Mathf::PI / 2), {1, 0, 0});
    const Vector2 r = MathHelper::RotateVector2({1, 0}, Mathf::PI / 2);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
    // Extents are half sizes and stay positive: the quarter turn swaps 2 and 1 without bringing in
    // a sign.
    const Vector2 e = MathHelper::RotateExtents2({2, 1}, Mathf::PI / 2);
    EXPECT_NEAR(e.x, 1, 1e-6);
    EXPECT_NEAR(e.y, 2, 1e-6);
    ExpectVec(MathHelper::ProjectVector3({3, 4, 5}, {0, 1, 0}), {0, 4, 0});
    // Clipping removes exactly what projecting keeps: (0, 4, 0) and (3, 0, 5) add up to the
    // original vector.
    ExpectVec(MathHelper::ClipVector3({3, 4, 5}, {0, 1, 0}), {3, 0, 5});
    EXPECT_FLOAT_EQ(MathHelper::Vector2Cross({1, 0}, {0, 1}), 1);
    EXPECT_EQ(MathHelper::Vector2Perp({1, 2}), Vector2(-2, 1));
    // The largest component is x, y and z in turn, so a helper axis that is nearly parallel to one
    // of the inputs would be noticed.
    for (Vector3 a : {Vector3(5, 1, 0), Vector3(0, -3, 1), Vector3(1, 0, 7)}) {
        const Vector3 p = MathHelper::GeneratePerpVector3(a);
        EXPECT_NEAR(Vector3::Dot(p, a), 0, 1e-5);
        EXPECT_NEAR(p.magnitude(), 1, 1e-5);
    }
    // The order is a x (b x c): b x c is (0, 0, 1), and a crossed with that is (0, -1, 0).
    // Bracketed the other way the result would be (-1, 0, 0).
    ExpectVec(MathHelper::TripleProduct({1, 0, 0}, {1, 1, 0}, {0, 1, 0}), {0, -1, 0});
    // The argument is the surface normal. It leans towards +z, so the slope rises towards -z.
    ExpectVec(MathHelper::GetUphillVector(Vector3(0, 1, 1).normalized()), Vector3(0, 1, -1).normalized());
    const Quaternion from = Quaternion::Euler(0, 30, 0), to = Quaternion::Euler(0, 100, 0);
    // The relative rotation is applied on the right of the starting one; swapping the factors is
    // wrong for general rotations.
    EXPECT_NEAR(Quaternion::Angle(from * MathHelper::GetRelativeQuaternion(from, to), to), 0, 0.05f);
    // Each coordinate takes the sign of the direction, and a zero counts as positive.
    ExpectVec(MathHelper::GetBoxMaxCorner(Quaternion::identity(), {-1, 0, 2}), {-1, 1, 1});
    // The extents are weighted by the absolute direction components: 1 * 1 + 1 * 2 + 0 * 3 = 3.
    EXPECT_FLOAT_EQ(MathHelper::ExtentInDirection(Vector3(1, 2, 3), Vector3(-1, 1, 0)), 3);
    EXPECT_FLOAT_EQ(MathHelper::ExtentInDirection(Vector2(1, 2), Vector2(0, -1)), 2);
    EXPECT_TRUE(MathHelper::ApproxEquals(1.0f, 1.05f, 0.1f));
    // The distance is about 0.141 and exceeds the tolerance, although no single component does.
    EXPECT_FALSE(MathHelper::ApproxEquals(Vector3(0, 0, 0), Vector3(0.1f, 0.1f, 0), 0.1f));
    // A fixed seed keeps the random direction the same from run to run.
    Random::InitState(3);
    const Vector3 c = MathHelper::RandomOnUnitCircle();
    EXPECT_NEAR(c.magnitude(), 1, 1e-5);
    EXPECT_EQ(c.z, 0.0f);
}

TEST(MathHelper, NanChecksLogEachBadComponent) {
    LogCapture log;
    EXPECT_FALSE(MathHelper::CheckNan(1.0f, "speed"));
    EXPECT_TRUE(MathHelper::CheckNan(std::numeric_limits<float>::quiet_NaN(), "speed"));
    EXPECT_TRUE(MathHelper::CheckNan(Mathf::Infinity, "inf"));
    EXPECT_TRUE(MathHelper::CheckNan(Vector3(0, std::nanf(""), Mathf::Infinity), "pos"));
    EXPECT_TRUE(log.Contains(LogType::Error, "NaN: speed"));
    EXPECT_TRUE(log.Contains(LogType::Error, "NaN: vec.y: pos"));
    EXPECT_TRUE(log.Contains(LogType::Error, "NaN: vec.z: pos"));
    EXPECT_FALSE(log.Contains("vec.x: pos"));
    // Errors are counted per component: one for each bad scalar and two for the vector, whose y
    // and z are both bad. The valid 1.0 adds none.
    EXPECT_EQ(log.Count(LogType::Error), 4);
}

class MathHelperScene : public testsupport::EngineTest {};

TEST_F(MathHelperScene, TransformExtentsBoundsAndPlanes) {
    SceneObject* o = SceneObject::Create("Box");
    o->transform().position({10, 0, 0});
    o->transform().rotation(Quaternion::Euler(0, 90, 0));
    const Vector3 extents(1, 2, 3);
    // A quarter turn about y swaps the x and z extents.
    ExpectVec(MathHelper::TransformExtents(o->transform(), extents), {3, 2, 1});
    ExpectVec(MathHelper::TransformExtents(o->transform().localToWorldMatrix(), extents), {3, 2, 1});
    const SimpleTransform st(o->transform());
    ExpectVec(MathHelper::TransformExtents(st, extents), {3, 2, 1});
    ExpectVec(MathHelper::InverseTransformExtents(st, {3, 2, 1}), extents);
    // A 45 degree turn spreads x and z.
    const SimpleTransform diag({0, 0, 0}, Quaternion::Euler(0, 45, 0));
    const float s = std::sqrt(0.5f);
    // The unit extent along x spreads by |cos 45| and |sin 45|, so x and z each get 0.7071.
    ExpectVec(MathHelper::TransformExtents(diag, {1, 0, 0}), {s, 0, s});

    const Bounds b{{1, 0, 0}, extents};
    // The centre goes through the whole transform, to (10, 0, -1), while the extents are only
    // turned and ignore the node's position.
    const Bounds moved = MathHelper::TransformBounds(o->transform(), b);
    ExpectVec(moved.center, o->transform().TransformPoint({1, 0, 0}));
    ExpectVec(moved.extents, {3, 2, 1});
    // The extents come back exactly because this is a quarter turn. At an odd angle each enclosing
    // box is larger than the one before, and the trip there and back would grow them.
    const Bounds back = MathHelper::InverseTransformBounds(o->transform(), moved);
    ExpectVec(back.center, {1, 0, 0});
    ExpectVec(back.extents, extents);
    const Bounds backM = MathHelper::InverseTransformBounds(o->transform().localToWorldMatrix(), moved);
    ExpectVec(backM.center, {1, 0, 0});
    ExpectVec(MathHelper::InverseTransformBounds(st, moved).center, {1, 0, 0});

    // A plane keeps its place under the identity, and moves with the node.
    const Plane floor(Vector3::up(), Vector3(0, 2, 0));  // y = 2
    SceneObject* still = SceneObject::Create("Still");
    const Plane same = MathHelper::TransformPlane(&still->transform(), floor);
    ExpectVec(same.normal, floor.normal);
    EXPECT_NEAR(same.distance, floor.distance, 1e-5);
    SceneObject* lifted = SceneObject::Create("Lifted");
    lifted->transform().position({0, 3, 0});
    // Lifting the node by 3 moves the plane from y = 2 to y = 5, so a point at height 5 must lie
    // on it.
    const Plane up = MathHelper::TransformPlane(&lifted->transform(), floor);
    EXPECT_NEAR(up.GetDistanceToPoint({0, 5, 0}), 0, 1e-5);
    const Plane down = MathHelper::InverseTransformPlane(&lifted->transform(), up);
    EXPECT_NEAR(down.GetDistanceToPoint({7, 2, 1}), 0, 1e-5);
    // A null transform is accepted and hands back the plane as it came.
    const Plane untouched = MathHelper::TransformPlane(nullptr, floor);
    EXPECT_EQ(untouched.distance, floor.distance);
}

}  // namespace
