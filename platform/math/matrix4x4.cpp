/*
 * Builds transform and projection matrices, inverts them and takes them apart again. Elements are
 * addressed straight in the column-major array, so m[0..2], m[4..6] and m[8..10] hold the images
 * of the local axes and m[12..14] the position. LookAt goes through TRS, which extends Rotate.
 * rotation() and lossyScale() undo TRS and belong together, since the sign of a mirror depends on
 * the rotation chosen. inverse() and determinant() share one cofactor expansion, and
 * TransformPlane relies on inverse().
 */
#include "platform/math/matrix4x4.h"

#include <cmath>
#include <cstdio>

namespace platform {

namespace {

// Cofactor expansion in double: the 2x2 sub-determinants are shared between the inverse and the
// determinant, and double keeps near-singular camera matrices usable.
struct Cofactors {
    double inv[16];
    double det;
};

Cofactors ComputeCofactors(const float* f) {
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = f[i];
    Cofactors c{};
    double* inv = c.inv;
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // Expands along the matrix's first column, reusing the first row of inv, which is not yet
    // divided by det. Scale({2, 3, 4}) has inv[0] = 12 and det = 24, so its inverse starts with
    // 0.5.
    c.det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    return c;
}

}  // namespace

// q has to be unit length, as nothing is normalised here. A quarter turn about y, (0, 0.7071, 0,
// 0.7071), puts (1, 0, 0) in the third column, so +z turns to +x.
Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
    const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
    Matrix4x4 r;
    r.m[0] = 1.0f - (yy + zz);
    r.m[1] = xy + wz;
    r.m[2] = xz - wy;
    r.m[4] = xy - wz;
    r.m[5] = 1.0f - (xx + zz);
    r.m[6] = yz + wx;
    r.m[8] = xz + wy;
    r.m[9] = yz - wx;
    r.m[10] = 1.0f - (xx + yy);
    r.m[15] = 1.0f;
    return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    Matrix4x4 r = Rotate(rotation);
    for (int i = 0; i < 3; ++i) {
        // Scaling columns multiplies by the scale on the right, so it acts before the rotation;
        // scaling rows would act after it.
        r.m[i] *= scale.x;
        r.m[4 + i] *= scale.y;
        r.m[8 + i] *= scale.z;
    }
    r.m[12] = position.x;
    r.m[13] = position.y;
    r.m[14] = position.z;
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    const float f = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
    const float depth = zNear - zFar;
    Matrix4x4 r;
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (zFar + zNear) / depth;
    // Makes clip w equal to -z for the later divide. With near 1 and far 3, m[10] is -2 and m[14]
    // is -3, so z = -3 gives 3 / 3 = 1.
    r.m[11] = -1.0f;
    r.m[14] = 2.0f * zFar * zNear / depth;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r = identity();
    // Opposite bounds must differ, as their differences are divisors. Left 0 and right 800 give
    // scale 0.0025 and offset -1, so 800 maps to 1.
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[10] = -2.0f / (zFar - zNear);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
    // The result is local-to-world, not a view matrix. If up is parallel to the direction,
    // LookRotation takes the shortest turn from +z instead.
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

Matrix4x4 Matrix4x4::inverse() const {
    const Cofactors c = ComputeCofactors(m);
    // Only an exact zero counts as singular; infinite or NaN elements also end here.
    if (c.det == 0.0 || !std::isfinite(c.det)) return zero();
    const double scale = 1.0 / c.det;
    Matrix4x4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = static_cast<float>(c.inv[i] * scale);
    return r;
}

// Narrowing can give 0 where inverse() still succeeds on the double: a scale of 1e-16 on each axis
// has determinant 1e-48, below float range.
float Matrix4x4::determinant() const { return static_cast<float>(ComputeCofactors(m).det); }

bool Matrix4x4::isIdentity() const {
    const Matrix4x4 id = identity();
    for (int i = 0; i < 16; ++i) {
        // Exact, unlike operator==, so rounding residue gives false.
        if (m[i] != id.m[i]) return false;
    }
    return true;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const Vector4 r = *this * Vector4(p, 1.0f);
    if (r.w == 0.0f) return {r.x, r.y, r.z};
    // w may be negative: points behind a perspective camera come out with x and y mirrored.
    const float inv = 1.0f / r.w;
    return {r.x * inv, r.y * inv, r.z * inv};
}

// The x column is not read, so a mirror is left for lossyScale() to report.
Quaternion Matrix4x4::rotation() const { return Quaternion::LookRotation({m[8], m[9], m[10]}, {m[4], m[5], m[6]}); }

Vector3 Matrix4x4::lossyScale() const {
    const Vector3 xColumn(m[0], m[1], m[2]);
    const Vector3 yColumn(m[4], m[5], m[6]);
    const Vector3 zColumn(m[8], m[9], m[10]);
    // rotation() keeps the y and z directions, so a mirror shows up as x pointing against the
    // rotation's own right axis.
    const Vector3 rotatedRight = rotation() * Vector3::right();
    // Scale({2, -3, 4}) yields a half turn about z, whose right axis is -x. The dot product is -2,
    // so the result is (-2, 3, 4), which rebuilds the matrix with that rotation.
    const float signX = Vector3::Dot(xColumn, rotatedRight) < 0.0f ? -1.0f : 1.0f;
    return {xColumn.magnitude() * signX, yColumn.magnitude(), zColumn.magnitude()};
}

Plane Matrix4x4::TransformPlane(const Plane& plane) const {
    // A plane is a row vector (n, d): it transforms by the inverse transpose.
    const Matrix4x4 it = inverse().transpose();
    const Vector4 p = it * Vector4(plane.normal, plane.distance);
    const Vector3 n(p.x, p.y, p.z);
    const float length = n.magnitude();
    Plane result;
    // A singular matrix has a zero inverse() and ends here with a default plane.
    if (length < 1e-12f) return result;
    result.normal = n / length;
    // Normal and distance share the divisor, or the plane would shift. Doubling the plane y = 3
    // (distance -3) gives p = (0, 0.5, 0, -3), hence distance -6.
    result.distance = p.w / length;
    return result;
}

std::string Matrix4x4::ToString() const {
    std::string text;
    char line[128];
    for (int row = 0; row < 4; ++row) {
        // Steps by four so that each text line is a matrix row.
        std::snprintf(line, sizeof(line), "%g\t%g\t%g\t%g\n", static_cast<double>(m[row]),
                      static_cast<double>(m[4 + row]), static_cast<double>(m[8 + row]),
                      static_cast<double>(m[12 + row]));
        text += line;
    }
    return text;
}

}  // namespace platform
