#pragma once
// Rotation as a unit quaternion (x, y, z, w).
//
// a * b rotates by b first, then by a; q * v rotates the vector v. Positive angles turn by the
// left-hand rule in our left-handed axes: Euler(0, 90, 0) * forward = right,
// Euler(90, 0, 0) * forward = down, Euler(0, 0, 90) * right = up. Euler angles are degrees applied
// z first, then x, then y (q = Ry * Rx * Rz).

#include <string>

#include "platform/math/mathf.h"
#include "platform/math/vector3.h"

namespace platform {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    constexpr float& operator[](int i) {
        if (i == 0) return x;
        if (i == 1) return y;
        if (i == 2) return z;
        if (i == 3) return w;
        return detail::MathIndexOutOfRange("Quaternion", i);
    }
    constexpr float operator[](int i) const {
        if (i == 0) return x;
        if (i == 1) return y;
        if (i == 2) return z;
        if (i == 3) return w;
        return detail::MathIndexOutOfRange("Quaternion", i);
    }

    // Degrees about z, then x, then y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // Rotation by angleDeg about axis (normalised here; a zero axis gives identity).
    static Quaternion AngleAxis(float angleDeg, Vector3 axis);
    // Rotation whose +z is forward and whose +y is `up` made orthogonal to it. A zero forward gives
    // identity; an up parallel to forward falls back to the shortest turn from +z to forward.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
    // Shortest-arc rotation taking the direction of `from` onto that of `to`. Opposite vectors give
    // a half turn about some perpendicular axis; a zero vector gives identity.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // Spherical interpolation along the shorter arc, t clamped to 0..1, result normalised.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    // Normalised linear interpolation along the shorter arc, t clamped to 0..1.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
    // Exact inverse (conjugate over the squared norm), so it also undoes non-unit quaternions.
    static Quaternion Inverse(Quaternion q);
    static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations, 0..180.
    static float Angle(Quaternion a, Quaternion b);
    // Turns from towards to by at most maxDegreesDelta, landing exactly on to.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    // Unit length; a (nearly) zero quaternion becomes identity.
    static Quaternion Normalize(Quaternion q);

    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    // Euler angles in degrees, each in [0, 360), such that Euler(eulerAngles()) is this rotation.
    // At x = +/-90 (gimbal lock) z is reported as 0 and y takes the whole turn about the vertical.
    Vector3 eulerAngles() const;
    void eulerAngles(Vector3 degrees) { *this = Euler(degrees); }
    // angle in degrees 0..360 about a unit axis; identity gives angle 0 about +x.
    void ToAngleAxis(float& angleDeg, Vector3& axis) const;
    void SetLookRotation(Vector3 forward, Vector3 up = Vector3::up()) { *this = LookRotation(forward, up); }
    void SetFromToRotation(Vector3 from, Vector3 to) { *this = FromToRotation(from, to); }
    std::string ToString() const;
};

// Rotate by b, then by a.
constexpr Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates v (q is taken as unit length).
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
    const Vector3 u(q.x, q.y, q.z);
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

// Approximate: the same rotation in the same hemisphere (dot above 1 - 1e-6).
constexpr bool operator==(Quaternion a, Quaternion b) { return Quaternion::Dot(a, b) > 1.0f - 1e-6f; }
constexpr bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }

}  // namespace platform
