/*
 * Checks Matrix4x4 by reaching the same answer along separate routes: a TRS matrix against its
 * three factors and against points moved by quaternion and vector arithmetic, inverses against
 * identity, and projections against the values expected on the edges of the view volume. Vectors
 * are columns, so the rightmost matrix in a product acts first, which is why scale stands last in
 * Translate * Rotate * Scale.
 */
#include <gtest/gtest.h>

#include "math_test_support.h"
#include "platform/math/math.h"

using math_test::Near;
using math_test::SameRotation;
using platform::Matrix4x4;
using platform::Plane;
using platform::Quaternion;
using platform::Vector3;
using platform::Vector4;

TEST(Matrix4x4, StorageIsColumnMajorForColumnVectors) {
    Matrix4x4 m = Matrix4x4::identity();
    m(0, 3) = 7.0f;  // row 0, column 3: the x translation
    // Element (row, column) is stored at column * 4 + row, here 3 * 4 + 0 = 12.
    EXPECT_EQ(m.m[12], 7.0f);
    EXPECT_EQ(m.GetColumn(3), Vector4(7, 0, 0, 1));
    EXPECT_EQ(m.GetRow(0), Vector4(1, 0, 0, 7));
    EXPECT_EQ(m * Vector4(1, 2, 3, 1), Vector4(8, 2, 3, 1));
    m.SetColumn(1, {1, 2, 3, 4});
    // The third value of column 1 sits at row 2, and transposing moves it to row 1, column 2.
    EXPECT_EQ(m(2, 1), 3.0f);
    EXPECT_EQ(m.transpose()(1, 2), 3.0f);
    EXPECT_EQ(Matrix4x4().determinant(), 0.0f);  // default is zero
    EXPECT_TRUE(Matrix4x4::identity().isIdentity());
}

TEST(Matrix4x4, TRSScalesThenRotatesThenTranslates) {
    struct Case {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    // A matrix cannot tell which axis was mirrored: a flip of y equals a flip of x followed by a
    // half turn about z. The mirrored row puts its minus sign on x, and a new one should do the
    // same to survive the decomposition below. Scales must also stay nonzero, or an axis direction
    // is lost.
    const Case cases[] = {
        {{0, 0, 0}, Quaternion::identity(), {1, 1, 1}},
        {{1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2}},
        {{-5, 0.5f, 10}, Quaternion::Euler(30, -45, 60), {1, 3, 0.5f}},
        {{0, 7, 0}, Quaternion::Euler(10, 200, -30), {-2, 1, 1}},  // mirrored
    };
    const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {0.3f, -2, 4}};
    for (const Case& c : cases) {
        const Matrix4x4 trs = Matrix4x4::TRS(c.position, c.rotation, c.scale);
        EXPECT_TRUE(Near(
            trs, Matrix4x4::Translate(c.position) * Matrix4x4::Rotate(c.rotation) * Matrix4x4::Scale(c.scale), 1e-5f));
        for (const Vector3& p : points) {
            const Vector3 expected = c.rotation * Vector3::Scale(c.scale, p) + c.position;
            EXPECT_TRUE(Near(trs.MultiplyPoint3x4(p), expected, 1e-4f));
            // MultiplyPoint divides by w, but the bottom row of a TRS matrix is 0, 0, 0, 1, so w
            // stays 1 and both point methods agree.
            EXPECT_TRUE(Near(trs.MultiplyPoint(p), expected, 1e-4f));
            // Directions take the scale and rotation but not the translation.
            EXPECT_TRUE(Near(trs.MultiplyVector(p), c.rotation * Vector3::Scale(c.scale, p), 1e-4f));
        }
        // Decomposition gives back what built it.
        EXPECT_TRUE(Near(trs.GetPosition(), c.position, 1e-6f));
        EXPECT_TRUE(SameRotation(trs.rotation(), c.rotation));
        EXPECT_TRUE(Near(trs.lossyScale(), c.scale, 1e-5f)) << c.scale.ToString();
    }
}

TEST(Matrix4x4, InverseUndoesTheMatrixAndSingularGivesZero) {
    // The perspective matrix has a bottom row other than 0, 0, 0, 1, so a shortcut inverse meant
    // for affine matrices would fail on it.
    const Matrix4x4 matrices[] = {
        Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(30, 40, 50), {2, 0.5f, 3}),
        Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000.0f),
        Matrix4x4::Ortho(-4, 4, -3, 3, 0.1f, 50),
        Matrix4x4::LookAt({5, 5, -5}, {0, 0, 0}, Vector3::up()),
    };
    for (const Matrix4x4& m : matrices) {
        EXPECT_TRUE(Near(m.inverse() * m, Matrix4x4::identity(), 1e-4f));
        EXPECT_TRUE(Near(m * m.inverse(), Matrix4x4::identity(), 1e-4f));
    }
    EXPECT_NEAR(Matrix4x4::Scale({2, 3, 4}).determinant(), 24.0f, 1e-5f);
    EXPECT_NEAR(Matrix4x4::Rotate(Quaternion::Euler(10, 20, 30)).determinant(), 1.0f, 1e-5f);
    // A zero scale on y makes the determinant 0, so no inverse exists and the zero matrix is
    // returned in its place.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero());
}

TEST(Matrix4x4, PerspectiveMapsNearAndFarToMinusOneAndOne) {
    const float zNear = 0.3f;
    const float zFar = 1000.0f;
    const Matrix4x4 projection = Matrix4x4::Perspective(60.0f, 1.5f, zNear, zFar);
    // View space looks down -z.
    EXPECT_NEAR(projection.MultiplyPoint({0, 0, -zNear}).z, -1.0f, 1e-5f);
    EXPECT_NEAR(projection.MultiplyPoint({0, 0, -zFar}).z, 1.0f, 1e-4f);
    // The top edge of the field of view reaches y = 1: tan(30 deg) * distance.
    EXPECT_NEAR(projection.MultiplyPoint({0, 0.57735027f * 10.0f, -10.0f}).y, 1.0f, 1e-5f);
    // The aspect ratio of 1.5 widens the view: at distance 10 the half height is 5.77 and the half
    // width 5.77 * 1.5 = 8.66.
    EXPECT_NEAR(projection.MultiplyPoint({0.57735027f * 15.0f, 0, -10.0f}).x, 1.0f, 1e-5f);

    // A world camera looks along its +z: worldToCamera flips z into view space.
    const Matrix4x4 camera = Matrix4x4::TRS({3, 4, 5}, Quaternion::Euler(20, 70, 0), Vector3::one());
    // The inverse acts first and gives camera-local coordinates with z pointing ahead; the scale
    // then negates z, so a point 10 units ahead arrives at z = -10, as the projection expects.
    const Matrix4x4 worldToCamera = Matrix4x4::Scale({1, 1, -1}) * camera.inverse();
    const Matrix4x4 viewProjection = projection * worldToCamera;
    const Vector3 forward = camera.MultiplyVector(Vector3::forward());
    EXPECT_NEAR(viewProjection.MultiplyPoint(camera.GetPosition() + forward * zNear).z, -1.0f, 1e-4f);
    EXPECT_NEAR(viewProjection.MultiplyPoint(camera.GetPosition() + forward * zFar).z, 1.0f, 1e-3f);
    // The camera's own right stays on the right of the screen.
    const Vector3 right = camera.MultiplyVector(Vector3::right());
    // Ten units ahead and one to the right lands at about x = 1 / 8.66 = 0.115. Negating x along
    // with z would turn it negative.
    EXPECT_GT(viewProjection.MultiplyPoint(camera.GetPosition() + forward * 10.0f + right).x, 0.0f);

    const Matrix4x4 ortho = Matrix4x4::Ortho(-4, 4, -3, 3, 0.1f, 50);
    // The right edge 4 maps to 1, the bottom edge -3 to -1, and the near distance to -1.
    EXPECT_TRUE(Near(ortho.MultiplyPoint({4, -3, -0.1f}), Vector3(1, -1, -1), 1e-5f));
    EXPECT_TRUE(Near(ortho.MultiplyPoint({-4, 3, -50}), Vector3(-1, 1, 1), 1e-5f));
}

TEST(Matrix4x4, LookAtAimsZAtTheTargetAndTransformsPlanes) {
    const Matrix4x4 look = Matrix4x4::LookAt({1, 2, 3}, {1, 2, 13}, Vector3::up());
    // The target lies straight along +z, so the rotation is identity and just the translation
    // remains. LookAt places an object in the world; it does not return a view matrix.
    EXPECT_TRUE(Near(look, Matrix4x4::Translate({1, 2, 3}), 1e-6f));
    const Matrix4x4 aimed = Matrix4x4::LookAt({0, 0, 0}, {10, 0, 0}, Vector3::up());
    EXPECT_TRUE(Near(aimed.MultiplyVector(Vector3::forward()), Vector3::right(), 1e-6f));

    // The ground plane moved up by 2 and tipped by a rotation stays the image of its points.
    const Matrix4x4 m = Matrix4x4::TRS({0, 2, 0}, Quaternion::Euler(0, 0, 90), {2, 2, 2});
    const Plane moved = m.TransformPlane(Plane(Vector3::up(), Vector3::zero()));
    // The point (3, 0, -1) lies on the ground plane. It scales to (6, 0, -2), turns to (0, 6, -2)
    // and moves to (0, 8, -2), which the moved plane through (0, 2, 0) facing left must contain.
    EXPECT_NEAR(moved.GetDistanceToPoint(m.MultiplyPoint3x4({3, 0, -1})), 0.0f, 1e-5f);
    // The normal has to come back at unit length despite the scale of 2.
    EXPECT_TRUE(Near(moved.normal, Quaternion::Euler(0, 0, 90) * Vector3::up(), 1e-5f));
}
