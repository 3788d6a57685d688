#pragma once
// 4x4 float matrix for column vectors (M * v), stored column-major exactly as OpenGL expects:
// element (row r, column c) is m[c * 4 + r], so `m` can be uploaded with transpose = GL_FALSE.
//
// Camera convention: world space is left-handed with the camera looking along its +z, while camera
// (view) space is the usual right-handed GL space with the camera looking down -z. Hence
//     worldToCamera = Matrix4x4::Scale({1, 1, -1}) * cameraLocalToWorld.inverse()
// and Perspective/Ortho are the standard GL projections into clip space with depth -1 (near) .. +1 (far).

#include <string>

#include "platform/math/plane.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"

namespace platform {

struct Matrix4x4 {
    float m[16] = {};  // zero by default; use identity() for a neutral transform

    static constexpr Matrix4x4 zero() { return {}; }
    static constexpr Matrix4x4 identity() {
        Matrix4x4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
        return r;
    }

    // Element at (row, column); an index outside 0..3 is logged and reads as 0.
    constexpr float& operator()(int row, int column) {
        if (row < 0 || row > 3 || column < 0 || column > 3) {
            return detail::MathIndexOutOfRange("Matrix4x4", row * 4 + column);
        }
        return m[column * 4 + row];
    }
    constexpr float operator()(int row, int column) const {
        if (row < 0 || row > 3 || column < 0 || column > 3) {
            return detail::MathIndexOutOfRange("Matrix4x4", row * 4 + column);
        }
        return m[column * 4 + row];
    }
    // Flat column-major index 0..15.
    constexpr float& operator[](int index) {
        if (index < 0 || index > 15) return detail::MathIndexOutOfRange("Matrix4x4", index);
        return m[index];
    }
    constexpr float operator[](int index) const {
        if (index < 0 || index > 15) return detail::MathIndexOutOfRange("Matrix4x4", index);
        return m[index];
    }

    constexpr Vector4 GetColumn(int i) const {
        if (i < 0 || i > 3) return {detail::MathIndexOutOfRange("Matrix4x4 column", i), 0.0f, 0.0f, 0.0f};
        return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]};
    }
    constexpr Vector4 GetRow(int i) const {
        if (i < 0 || i > 3) return {detail::MathIndexOutOfRange("Matrix4x4 row", i), 0.0f, 0.0f, 0.0f};
        return {m[i], m[4 + i], m[8 + i], m[12 + i]};
    }
    constexpr void SetColumn(int i, Vector4 v) {
        if (i < 0 || i > 3) {
            detail::MathIndexOutOfRange("Matrix4x4 column", i);
            return;
        }
        m[i * 4] = v.x;
        m[i * 4 + 1] = v.y;
        m[i * 4 + 2] = v.z;
        m[i * 4 + 3] = v.w;
    }
    constexpr void SetRow(int i, Vector4 v) {
        if (i < 0 || i > 3) {
            detail::MathIndexOutOfRange("Matrix4x4 row", i);
            return;
        }
        m[i] = v.x;
        m[4 + i] = v.y;
        m[8 + i] = v.z;
        m[12 + i] = v.w;
    }

    // Translation * rotation * scale: scales first, then rotates, then moves.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    static constexpr Matrix4x4 Translate(Vector3 v) {
        Matrix4x4 r = identity();
        r.m[12] = v.x;
        r.m[13] = v.y;
        r.m[14] = v.z;
        return r;
    }
    static Matrix4x4 Rotate(Quaternion q);
    static constexpr Matrix4x4 Scale(Vector3 v) {
        Matrix4x4 r;
        r.m[0] = v.x;
        r.m[5] = v.y;
        r.m[10] = v.z;
        r.m[15] = 1.0f;
        return r;
    }
    // GL perspective projection: vertical field of view in degrees; view-space z = -near maps to
    // depth -1 and z = -far to +1.
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    // GL orthographic projection (like glOrtho): z = -near -> -1, z = -far -> +1.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // A transform placed at `from` whose +z points at `to` and whose +y leans towards `up`.
    static Matrix4x4 LookAt(Vector3 from, Vector3 to, Vector3 up);
    static Matrix4x4 Inverse(const Matrix4x4& matrix) { return matrix.inverse(); }
    static Matrix4x4 Transpose(const Matrix4x4& matrix) { return matrix.transpose(); }

    // General inverse; a singular matrix gives zero().
    Matrix4x4 inverse() const;
    constexpr Matrix4x4 transpose() const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) r.m[c * 4 + row] = m[row * 4 + c];
        return r;
    }
    float determinant() const;
    bool isIdentity() const;

    // Full transform with perspective divide (skipped when w comes out 0).
    Vector3 MultiplyPoint(Vector3 p) const;
    // Affine transform: ignores the bottom row, so it is cheaper for TRS matrices.
    constexpr Vector3 MultiplyPoint3x4(Vector3 p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // Direction transform: no translation.
    constexpr Vector3 MultiplyVector(Vector3 v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }
    // Rotation of a TRS matrix (scale and skew removed by re-orthogonalising the z and y columns).
    Quaternion rotation() const;
    // Column lengths; x turns negative for a mirrored matrix, so TRS(GetPosition(), rotation(),
    // lossyScale()) rebuilds a TRS with a negative scale.
    Vector3 lossyScale() const;
    constexpr Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
    constexpr void SetPosition(Vector3 p) {
        m[12] = p.x;
        m[13] = p.y;
        m[14] = p.z;
    }
    // The plane (n . p + d = 0) carried through this transform, normal re-normalised.
    Plane TransformPlane(const Plane& plane) const;
    std::string ToString() const;
};

constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            r.m[c * 4 + row] = a.m[row] * b.m[c * 4] + a.m[4 + row] * b.m[c * 4 + 1] + a.m[8 + row] * b.m[c * 4 + 2] +
                               a.m[12 + row] * b.m[c * 4 + 3];
        }
    }
    return r;
}

constexpr Vector4 operator*(const Matrix4x4& a, Vector4 v) {
    return {a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z + a.m[12] * v.w,
            a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z + a.m[13] * v.w,
            a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z + a.m[14] * v.w,
            a.m[3] * v.x + a.m[7] * v.y + a.m[11] * v.z + a.m[15] * v.w};
}

// Approximate, column by column as Vector4 ==.
constexpr bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 4; ++i) {
        if (a.GetColumn(i) != b.GetColumn(i)) return false;
    }
    return true;
}
constexpr bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }

}  // namespace platform
