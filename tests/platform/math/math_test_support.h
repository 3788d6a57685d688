/*
 * Teaches GoogleTest to print the maths types and supplies tolerance predicates that return an
 * AssertionResult, so a failed EXPECT_TRUE shows both operands instead of a bare false. The
 * printers live in namespace platform because GoogleTest finds PrintTo by argument-dependent
 * lookup, while the predicates live in math_test and are brought in with using-declarations.
 */
#pragma once
// Readable failure output and rotation comparison for the maths tests.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/math/math.h"

namespace platform {

inline void PrintTo(const Vector2& v, std::ostream* os) { *os << v.ToString(); }
inline void PrintTo(const Vector3& v, std::ostream* os) { *os << v.ToString(); }
inline void PrintTo(const Vector4& v, std::ostream* os) { *os << v.ToString(); }
inline void PrintTo(const Quaternion& q, std::ostream* os) { *os << q.ToString(); }
inline void PrintTo(const Color& c, std::ostream* os) { *os << c.ToString(); }
inline void PrintTo(const Rect& r, std::ostream* os) { *os << r.ToString(); }
inline void PrintTo(const Matrix4x4& m, std::ostream* os) { *os << "\n" << m.ToString(); }

}  // namespace platform

namespace math_test {

// Same rotation regardless of sign (q and -q rotate alike), within `degrees`.
inline ::testing::AssertionResult SameRotation(const platform::Quaternion& a, const platform::Quaternion& b,
                                               float degrees = 0.01f) {
    // A NaN angle fails the comparison below, so it is reported as a difference and not accepted.
    const float angle = platform::Quaternion::Angle(a, b);
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " and " << b.ToString() << " differ by " << angle
                                         << " degrees";
}

// The tolerance bounds the length of the difference vector, so it covers the combined error of x,
// y and z.
inline ::testing::AssertionResult Near(const platform::Vector3& a, const platform::Vector3& b, float tolerance) {
    if ((a - b).magnitude() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " vs " << b.ToString();
}

// Stops at the first element that is out of tolerance. The reported index follows the column-major
// array, so element 12 is row 0, column 3.
inline ::testing::AssertionResult Near(const platform::Matrix4x4& a, const platform::Matrix4x4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a.m[i] - b.m[i]) > tolerance) {
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i] << "\n"
                                                 << a.ToString() << "vs\n"
                                                 << b.ToString();
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace math_test
