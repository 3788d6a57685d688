/*
 * Carries out the heavier vector operations that the headers only declare: text output, spring
 * smoothing, and stepping, angles, length limits and spherical interpolation in 3D. The 2D and 3D
 * SmoothDamp forward to one template, and the three ToString methods copy their components into an
 * array for one formatter, so a change to either helper affects all its callers. No state is kept
 * here between calls; the spring's velocity belongs to the caller and is updated through a
 * reference.
 */
#include <cstdio>

#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"

namespace platform {

namespace {

// The spring of Mathf::SmoothDamp on a whole vector, so the speed limit applies to the length of the
// step and not per axis.
template <typename V>
V SmoothDampVector(V current, V target, V& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    // Written as a negation so that a NaN time step is caught too; the velocity stays untouched.
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) without calling it: x = 1 gives 1 / 2.715, about 0.368.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const V originalTarget = target;
    V change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    const float sq = V::Dot(change, change);
    if (sq > maxChange * maxChange) change = change / std::sqrt(sq) * maxChange;
    // The spring pulls towards this nearer point when the gap was cut; originalTarget keeps the
    // real goal for the overshoot test.
    target = current - change;
    const V temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * decay;
    V output = target + (change + temp) * decay;
    // A positive dot product means the step went beyond the goal: from 0 to 10 with output 10.2
    // gives 10 * 0.2 > 0, so it stops there.
    if (V::Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = V::zero();
    }
    return output;
}

// A float printed with %g takes at most 12 characters, so four values with separators stay well
// inside the buffer.
std::string Format(const float* values, int count) {
    char buffer[128];
    int used = 0;
    buffer[used++] = '(';
    for (int i = 0; i < count; ++i) {
        used += std::snprintf(buffer + used, sizeof(buffer) - static_cast<size_t>(used), i == 0 ? "%g" : ", %g",
                              static_cast<double>(values[i]));
    }
    std::snprintf(buffer + used, sizeof(buffer) - static_cast<size_t>(used), ")");
    return buffer;
}

}  // namespace

std::string Vector2::ToString() const {
    const float v[] = {x, y};
    return Format(v, 2);
}

std::string Vector3::ToString() const {
    const float v[] = {x, y, z};
    return Format(v, 3);
}

std::string Vector4::ToString() const {
    const float v[] = {x, y, z, w};
    return Format(v, 4);
}

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
    return SmoothDampVector(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
    return SmoothDampVector(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    const Vector3 d = target - current;
    const float sq = d.sqrMagnitude();
    // Equal points return early because the division below would be by zero. A negative delta
    // skips the arrival test and moves away from target.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + d * (maxDistanceDelta / std::sqrt(sq));
}

float Vector3::Angle(Vector3 from, Vector3 to) {
    const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can push the ratio slightly past 1, where acos returns NaN.
    const float cosine = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * Mathf::Rad2Deg;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    const float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) return v * (maxLength / std::sqrt(sq));
    return v;
}

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
    const float lengthA = a.magnitude();
    const float lengthB = b.magnitude();
    // A near-zero vector has no usable direction to rotate, so this blends in a straight line.
    if (lengthA < 1e-6f || lengthB < 1e-6f) return LerpUnclamped(a, b, t);
    const Vector3 dirA = a / lengthA;
    const Vector3 dirB = b / lengthB;
    const float cosine = Mathf::Clamp(Dot(dirA, dirB), -1.0f, 1.0f);
    const float length = lengthA + (lengthB - lengthA) * t;
    // Nearly parallel directions leave too small a perpendicular to normalise well; a renormalised
    // lerp is almost identical at such angles.
    if (cosine > 0.99999f) return LerpUnclamped(dirA, dirB, t).normalized() * length;
    const float theta = std::acos(cosine);
    // The in-plane direction perpendicular to dirA towards dirB; opposite vectors take any perpendicular.
    Vector3 perpendicular = dirB - dirA * cosine;
    // Near-parallel input has already returned, so only opposite vectors get here. The helper axis
    // is picked to be clearly off dirA, which keeps the cross product from vanishing.
    if (perpendicular.sqrMagnitude() < 1e-10f) {
        perpendicular = Cross(dirA, std::fabs(dirA.x) < 0.9f ? right() : up());
    }
    perpendicular.Normalize();
    const float angle = theta * t;
    return (dirA * std::cos(angle) + perpendicular * std::sin(angle)) * length;
}

}  // namespace platform
