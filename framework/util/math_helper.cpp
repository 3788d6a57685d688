/*
 * Implements numeric and geometric helpers that work on their arguments alone, apart from frame
 * time, random numbers, logging and one shared solver. Overloads funnel into a core: the approach
 * functions without a dt read the frame's delta time and call the ones that take it, the bounds
 * functions build on the extents functions, and the path functions on GetCircleRadius. SimEqSolver
 * keeps its own working arrays, so it is sized before Solve, and its result lasts until the next
 * Solve or resize.
 */
#include "framework/util/math_helper.h"

#include <algorithm>
#include <cmath>

#include "framework/util/simple_transform.h"
#include "platform/core/log.h"
#include "platform/engine/random.h"
#include "platform/scene/transform.h"
#include "platform/time/time.h"

using platform::Bounds;
using platform::Mathf;
using platform::Matrix4x4;
using platform::Plane;
using platform::Quaternion;
using platform::Vector2;
using platform::Vector3;

// Entry i holds ten to the power i and its reciprocal, so the float rounding can scale both ways
// without calling pow.
MathHelper::ExponentInfo MathHelper::_exponents[10] = {
    {1e0f, 1e-0f}, {1e1f, 1e-1f}, {1e2f, 1e-2f}, {1e3f, 1e-3f}, {1e4f, 1e-4f},
    {1e5f, 1e-5f}, {1e6f, 1e-6f}, {1e7f, 1e-7f}, {1e8f, 1e-8f}, {1e9f, 1e-9f},
};

const MathHelper::ExponentInfo* MathHelper::_pExponents() { return _exponents; }

// ---- SimEqSolver -------------------------------------------------------------------

MathHelper::SimEqSolver::SimEqSolver(int numEqs, int numUnknowns) { SetSize(numEqs, numUnknowns); }

void MathHelper::SimEqSolver::SetSize(int numEqs, int numUnknowns) {
    // The extra column holds the constants: SetSize(2) gives 2 rows and 3 columns.
    SetNumRowsColumns(numEqs, (numUnknowns < 0 ? numEqs : numUnknowns) + 1);
}

void MathHelper::SimEqSolver::SetNumRowsColumns(int nr, int nc) {
    nr = std::max(nr, 0);
    // One column is kept for the constants, so the nc - 1 sizes below cannot go negative.
    nc = std::max(nc, 1);
    if (nr == _nr && nc == _nc) return;
    _nr = nr;
    _nc = nc;
    _lm.assign(static_cast<std::size_t>(nr * nc), 0.0f);
    _rm.assign(static_cast<std::size_t>(nr), 0);
    _cm.assign(static_cast<std::size_t>(nc - 1), 0);
    _cmi.assign(static_cast<std::size_t>(nc - 1), 0);
    _sv.assign(static_cast<std::size_t>(nc - 1), 0.0f);
}

// Picks the largest remaining coefficient by magnitude, which limits rounding error when the row
// is divided by it. The constants column is not searched. False means no nonzero coefficient is
// left, so some variable cannot be determined.
bool MathHelper::SimEqSolver::FindPivot(int step) {
    _pv = 0.0f;
    _pr = step;
    _pc = step;
    for (int r = step; r < _nr; ++r) {
        for (int c = step; c < _nc - 1; ++c) {
            const float v = At(_rm[r], _cm[c]);
            if (std::fabs(v) > std::fabs(_pv)) {
                _pv = v;
                _pr = r;
                _pc = c;
            }
        }
    }
    return _pv != 0.0f;
}

const float* MathHelper::SimEqSolver::Solve(const std::vector<float>& matrix) {
    if (matrix.size() < static_cast<std::size_t>(_nr * _nc)) {
        platform::Log::Error("[MathHelper] SimEqSolver: matrix has " + std::to_string(matrix.size()) +
                             " values, expected " + std::to_string(_nr * _nc));
        return nullptr;
    }
    return Solve(matrix.data());
}

const float* MathHelper::SimEqSolver::Solve(const float* matrix) {
    if (!matrix) return nullptr;
    const int nv = _nc - 1;
    // Elimination overwrites the coefficients, so it works on a copy. As an example, x + 2y = 5
    // and 3x + 4y = 11 come in as {1,2,5, 3,4,11}.
    std::copy(matrix, matrix + _nr * _nc, _lm.begin());
    for (int r = 0; r < _nr; ++r) _rm[r] = r;
    for (int c = 0; c < nv; ++c) _cm[c] = c;
    const int steps = std::min(_nr, nv);
    // A system with more variables than equations has no single solution.
    if (steps < nv) return nullptr;
    for (int step = 0; step < steps; ++step) {
        if (!FindPivot(step)) return nullptr;
        // Only the index maps are swapped; the values in _lm stay put. In the example the first
        // pivot is 4, so _rm and _cm both become {1,0}.
        std::swap(_rm[step], _rm[_pr]);
        std::swap(_cm[step], _cm[_pc]);
        const int prow = _rm[step];
        const int pcol = _cm[step];
        // Normalise the pivot row (variable columns still in play, and the constants).
        At(prow, pcol) = 1.0f;
        // FindPivot saved the divisor in _pv, so the pivot cell can already be 1 here. The
        // example's row 3,4,11 becomes 0.75,1,2.75.
        for (int c = step + 1; c < nv; ++c) At(prow, _cm[c]) /= _pv;
        At(prow, nv) /= _pv;
        // Eliminate the pivot column from the rows below.
        for (int r = step + 1; r < _nr; ++r) {
            const int row = _rm[r];
            const float f = At(row, pcol);
            if (f == 0.0f) continue;
            At(row, pcol) = 0.0f;
            // Earlier pivot columns are already zero in this row, so only later ones change: with
            // f = 2 the row 1,2,5 becomes -0.5,0,-0.5.
            for (int c = step + 1; c < nv; ++c) At(row, _cm[c]) -= f * At(prow, _cm[c]);
            At(row, nv) -= f * At(prow, nv);
        }
    }
    // Back-substitute into the constant column from the last pivot up.
    for (int step = steps - 1; step >= 0; --step) {
        const int prow = _rm[step];
        float value = At(prow, nv);
        // The variables of later steps are solved already, each in the constants cell of its own
        // pivot row. The example gives x = -0.5 / -0.5 = 1, then y = 2.75 - 0.75 * 1 = 2.
        for (int c = step + 1; c < nv; ++c) value -= At(prow, _cm[c]) * At(_rm[c], nv);
        At(prow, nv) = value;
    }
    // Column swaps mixed the order of the variables; the inverse map restores it, so the example
    // returns {1,2} and not {2,1}.
    for (int c = 0; c < nv; ++c) _cmi[_cm[c]] = c;
    for (int v = 0; v < nv; ++v) _sv[v] = At(_rm[_cmi[v]], nv);
    return _sv.data();
}

// ---- rounding and comparison -------------------------------------------------------

float MathHelper::RoundToPrecision(float n, int decimalPlaces) {
    // Halves go away from zero: to one place, 1.25 becomes 12.5, plus 0.5 is 13, giving 1.3, and
    // -1.25 gives -1.3.
    const ExponentInfo& e = _exponents[std::clamp(decimalPlaces, 0, 9)];
    const float sign = n >= 0.0f ? 1.0f : -1.0f;
    return e._rec * std::trunc(e._exp * n + sign * 0.5f);
}

// Differs from the float version on halves: 1.25 to one place is 12.5, then 12, giving 1.2.
double MathHelper::RoundToPrecision(double n, int decimalPlaces) {
    const double scale = std::pow(10.0, std::clamp(decimalPlaces, 0, 15));
    return std::nearbyint(n * scale) / scale;  // ties to even in the default rounding mode
}

Vector3 MathHelper::RoundVector3ToPrecision(Vector3 v, int decimalPlaces) {
    return {RoundToPrecision(v.x, decimalPlaces), RoundToPrecision(v.y, decimalPlaces),
            RoundToPrecision(v.z, decimalPlaces)};
}

bool MathHelper::ApproxEquals(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }
bool MathHelper::ApproxEquals(Vector2 a, Vector2 b, float tolerance) { return Vector2::Distance(a, b) <= tolerance; }
bool MathHelper::ApproxEquals(Vector3 a, Vector3 b, float tolerance) { return Vector3::Distance(a, b) <= tolerance; }

// ---- angles and vehicle paths ------------------------------------------------------

float MathHelper::GetAngle(Vector3 v1, Vector3 v2, Vector3 normal) {
    // The cross product carries the sine and the dot product the cosine, both scaled by the two
    // lengths, which atan2 cancels. From (0,0,1) to (1,0,0) about (0,1,0) gives +90. normal must
    // have unit length.
    return std::atan2(Vector3::Dot(normal, Vector3::Cross(v1, v2)), Vector3::Dot(v1, v2)) * 57.29578f;
}

float MathHelper::GetAxisAndAngle(Vector3 fromVecA, Vector3 toVecB, Vector3& axis) {
    const float n = std::sqrt(fromVecA.sqrMagnitude() * toVecB.sqrMagnitude());
    // Written as a negated test so that a NaN length is caught along with a zero one.
    if (!(n > 0.0f)) {
        axis = Vector3::right();
        return 0.0f;
    }
    const Vector3 c = Vector3::Cross(fromVecA, toVecB) / n;
    if (c == Vector3::zero()) {
        axis = Vector3::right();
        return 0.0f;
    }
    axis = c.normalized();
    return std::atan2(c.magnitude(), Vector3::Dot(fromVecA, toVecB) / n);
}

float MathHelper::GetCircleRadius(Vector3 originPosition, Quaternion originRotation, Vector3 destinationPosition) {
    // Example for the path functions: from (0,0,0) facing +z to (1,0,1), theta is 45 degrees and d
    // is 1.414, so the radius is 1.414 / (2 * 0.7071) = 1.
    const Vector3 toDestination = destinationPosition - originPosition;
    const Vector3 forward = originRotation * Vector3::forward();
    const float theta = Vector3::Angle(forward, toDestination) * Mathf::Deg2Rad;
    const float d = toDestination.magnitude();
    // The chord from the origin to the destination meets the tangent (forward) at theta,
    // so the chord is 2 r sin(theta). Straight ahead gives an infinite radius.
    return std::fabs(d / (2.0f * std::sin(theta)));
}

Vector3 MathHelper::GetCircleCenter(Vector3 originPosition, Quaternion originRotation, Vector3 destinationPosition) {
    const Vector3 forward = originRotation * Vector3::forward();
    const Vector3 up = originRotation * Vector3::up();
    const Vector3 right = originRotation * Vector3::right();
    const float side = Mathf::Sign(GetAngle(forward, destinationPosition - originPosition, up));
    // A positive angle about up turns towards the right, where the centre of that turn lies.
    return originPosition + right * side * GetCircleRadius(originPosition, originRotation, destinationPosition);
}

float MathHelper::GetArcDistance(Vector3 originPosition, Quaternion originRotation, Vector3 destinationPosition) {
    const float radius = GetCircleRadius(originPosition, originRotation, destinationPosition);
    // Such a radius leaves no centre to measure from.
    if (std::isinf(radius) || std::isnan(radius)) return Mathf::Infinity;
    const Vector3 centre = GetCircleCenter(originPosition, originRotation, destinationPosition);
    const float angle = Vector3::Angle(originPosition - centre, destinationPosition - centre);
    // In the example the centre is (1,0,0) and the two spokes are 90 degrees apart, so the arc is
    // 1 * 2 pi * 90 / 360 = 1.571.
    return radius * 2.0f * Mathf::PI * angle / 360.0f;
}

float MathHelper::GetCircleRadius(float maxSpeed, float grip, float gravity) {
    // Grip times gravity is the sideways acceleration available, and a turn needs v * v / r. Speed
    // 20 with grip 1 and gravity 10 needs a radius of 400 / 10 = 40. The fabs makes the sign of
    // gravity irrelevant.
    return std::fabs(maxSpeed * maxSpeed / (grip * gravity));
}

float MathHelper::GetMaxSpeed(float radius, float grip, float gravity) {
    if (std::isinf(radius) || std::isnan(radius)) radius = 10000.0f;
    return std::sqrt(std::fabs(radius * grip * gravity));
}

float MathHelper::GetMaxSpeed(Vector3 originPosition, Quaternion originRotation, Vector3 destinationPosition,
                              float destinationSpeed, float grip, float deceleration, float gravity) {
    const float radius = GetCircleRadius(originPosition, originRotation, destinationPosition);
    const float arc = GetArcDistance(originPosition, originRotation, destinationPosition);
    // The lower of the cornering limit and a braking limit that grows linearly with the arc, so
    // deceleration counts as speed per unit of distance. An arc of 10, deceleration 2 and
    // destination speed 5 allow at most 25. The result is never below 1.
    return std::max(1.0f, std::min(GetMaxSpeed(radius, grip, gravity), arc * deceleration + destinationSpeed));
}

// ---- interpolation, approach, springs ----------------------------------------------

float MathHelper::Lerp(float x1, float y1, float x2, float y2, float x) {
    // The line through both points, not clamped: (0,10) and (10,20) at x = 15 give 25. x1 and x2
    // must differ, here and in the overloads below.
    return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
}
double MathHelper::Lerp(double x1, double y1, double x2, double y2, double x) {
    return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
}
Vector2 MathHelper::Lerp(float x1, Vector2 y1, float x2, Vector2 y2, float x) {
    return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
}
Vector3 MathHelper::Lerp(float x1, Vector3 y1, float x2, Vector3 y2, float x) {
    return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
}

float MathHelper::StepSpring(float& pos, float& vel, float spring, float damping, float extForce, float mass,
                             float dt) {
    const float before = 0.5f * (mass * vel * vel + spring * pos * pos);
    // Both updates use the velocity and acceleration from the start of the step, so pos has to
    // move before vel changes. mass must not be zero.
    const float a = (extForce - pos * spring - vel * damping) / mass;
    pos += vel * dt + 0.5f * a * dt * dt;
    vel += a * dt;
    return 0.5f * (spring * pos * pos + mass * vel * vel) - before;
}

float MathHelper::LambdaDecay(float lambda, float dt) {
    if (lambda <= 0.0f) return 1.0f;
    // With dt equal to lambda this gives 0.5, with twice lambda 0.75. What remains multiplies from
    // step to step, so two short steps cover the same as one long one.
    return 1.0f - std::exp2(-dt / lambda);
}

// The amount to take off value, not what is left: 8 after two half-lives gives 6.
float MathHelper::LambdaDecay(float value, float lambda, float dt) { return value * LambdaDecay(lambda, dt); }

float MathHelper::LambdaApproach(float value, float target, float lambda) {
    return LambdaApproach(value, target, lambda, platform::Time::deltaTime());
}
float MathHelper::LambdaApproach(float value, float target, float lambda, float dt) {
    return Mathf::Lerp(value, target, LambdaDecay(lambda, dt));
}
Vector3 MathHelper::LambdaApproach(Vector3 value, Vector3 target, float lambda) {
    return LambdaApproach(value, target, lambda, platform::Time::deltaTime());
}
Vector3 MathHelper::LambdaApproach(Vector3 value, Vector3 target, float lambda, float dt) {
    return Vector3::Lerp(value, target, LambdaDecay(lambda, dt));
}
Quaternion MathHelper::LambdaApproach(Quaternion value, Quaternion target, float lambda) {
    return LambdaApproach(value, target, lambda, platform::Time::deltaTime());
}
Quaternion MathHelper::LambdaApproach(Quaternion value, Quaternion target, float lambda, float dt) {
    return Quaternion::Slerp(value, target, LambdaDecay(lambda, dt));
}

float MathHelper::HalfToPowerApprox(float p) { return 1.0f + _halfToPowerGradient * p; }

float MathHelper::EaseTowards(float value, float to, float lambda) {
    return EaseTowards(value, to, lambda, platform::Time::deltaTime());
}
float MathHelper::EaseTowards(float value, float to, float lambda, float dt) {
    // The straight-line 0.5^p goes below 0 past p = 1.46 (a long frame): never step past
    // the target, and a non-positive half-life arrives at once.
    const float f = lambda > 0.0f ? Mathf::Clamp01(1.0f - HalfToPowerApprox(dt / lambda)) : 1.0f;
    return value + (to - value) * f;
}
void MathHelper::EaseTowards(float* value, float to, float lambda) {
    if (value) *value = EaseTowards(*value, to, lambda);
}
void MathHelper::EaseTowards(float* value, float to, float lambda, float dt) {
    if (value) *value = EaseTowards(*value, to, lambda, dt);
}

// ---- transforms, bounds, planes ----------------------------------------------------

void MathHelper::CombineTransforms(Vector3 posA, Quaternion rotA, Vector3 posB, Quaternion rotB, Vector3& posR,
                                   Quaternion& rotR) {
    // B is given in A's frame: its position is turned by rotA and then offset, and its rotation
    // acts before rotA.
    posR = posA + rotA * posB;
    rotR = rotA * rotB;
}

void MathHelper::InvertTransform(Vector3 pos, Quaternion rot, Vector3& invPos, Quaternion& invRot) {
    invRot = Quaternion::Inverse(rot);
    // Solving p = rot * q + pos for q gives invRot * p + invRot * (-pos), so invRot has to be set
    // first.
    invPos = invRot * (-pos);
}

// Along the axis (1,0,0) the vector (3,4,0) projects to (3,0,0), and clipping below leaves
// (0,4,0).
Vector3 MathHelper::ProjectVector3(Vector3 v, Vector3 axis) { return axis * Vector3::Dot(v, axis); }
Vector2 MathHelper::ProjectVector2(Vector2 v, Vector2 axis) { return axis * Vector2::Dot(v, axis); }
Vector3 MathHelper::ClipVector3(Vector3 v, Vector3 axis) { return v - ProjectVector3(v, axis); }
Vector2 MathHelper::ClipVector2(Vector2 v, Vector2 axis) { return v - ProjectVector2(v, axis); }

Vector3 MathHelper::RotateVector3(Vector3 v, Vector3 axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // Rodrigues' rotation formula. Cross(v, axis) is subtracted because it equals -Cross(axis, v).
    return v * c + axis * (Vector3::Dot(v, axis) * (1.0f - c)) - Vector3::Cross(v, axis) * s;
}

Vector2 MathHelper::RotateVector2(Vector2 v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.y * c + v.x * s};
}

Vector2 MathHelper::RotateExtents2(Vector2 e, float angle) {
    // The absolute values give the half-size of the upright box around the turned one: (2,1)
    // turned by 90 degrees becomes (1,2).
    const float c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
    return {e.x * c + e.y * s, e.y * c + e.x * s};
}

namespace {
// Sum over j of |extent_j * m(i, j)| for the 3x3 part given by `element(i, j)`.
template <class Element>
Vector3 ExtentsThrough(Vector3 e, Element element) {
    // Taking absolute values before adding finds the farthest corner along each output axis. Only
    // the 3x3 part is read, so translation has no effect.
    Vector3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(e.x * element(i, 0)) + std::fabs(e.y * element(i, 1)) + std::fabs(e.z * element(i, 2));
    return out;
}
}  // namespace

Vector3 MathHelper::TransformExtents(const Matrix4x4& tm, Vector3 extents) {
    return ExtentsThrough(extents, [&](int i, int j) { return tm(i, j); });
}
Vector3 MathHelper::TransformExtents(const platform::Transform& tm, Vector3 extents) {
    return TransformExtents(tm.localToWorldMatrix(), extents);
}
Vector3 MathHelper::TransformExtents(const SimpleTransform& tm, Vector3 extents) {
    return ExtentsThrough(extents, [&](int i, int j) { return tm(j, i); });  // column j is axis j
}

Vector3 MathHelper::InverseTransformExtents(const Matrix4x4& tm, Vector3 extents) {
    // Reads the matrix transposed. The transpose equals the inverse for a pure rotation, so tm
    // must carry no scale for this to undo TransformExtents' mapping of directions.
    return ExtentsThrough(extents, [&](int i, int j) { return tm(j, i); });
}
Vector3 MathHelper::InverseTransformExtents(const platform::Transform& tm, Vector3 extents) {
    return InverseTransformExtents(tm.localToWorldMatrix(), extents);
}
Vector3 MathHelper::InverseTransformExtents(const SimpleTransform& tm, Vector3 extents) {
    return ExtentsThrough(extents, [&](int i, int j) { return tm(i, j); });
}

Bounds MathHelper::TransformBounds(const platform::Transform& tm, const Bounds& bounds) {
    return {tm.TransformPoint(bounds.center), TransformExtents(tm, bounds.extents)};
}
Bounds MathHelper::TransformBounds(const Matrix4x4& tm, const Bounds& bounds) {
    return {tm.MultiplyPoint3x4(bounds.center), TransformExtents(tm, bounds.extents)};
}
Bounds MathHelper::TransformBounds(const SimpleTransform& tm, const Bounds& bounds) {
    return {tm.TransformPoint(bounds.center), TransformExtents(tm, bounds.extents)};
}
Bounds MathHelper::InverseTransformBounds(const platform::Transform& tm, const Bounds& bounds) {
    return {tm.InverseTransformPoint(bounds.center), InverseTransformExtents(tm, bounds.extents)};
}
Bounds MathHelper::InverseTransformBounds(const Matrix4x4& tm, const Bounds& bounds) {
    return {tm.inverse().MultiplyPoint3x4(bounds.center), InverseTransformExtents(tm, bounds.extents)};
}
Bounds MathHelper::InverseTransformBounds(const SimpleTransform& tm, const Bounds& bounds) {
    return {tm.InverseTransformPoint(bounds.center), InverseTransformExtents(tm, bounds.extents)};
}

float MathHelper::ExtentInDirection(Vector2 extents, Vector2 direction) {
    // Half the width of the box's shadow on the direction, which must have unit length: (2,1)
    // along (0.6,0.8) gives 1.2 + 0.8 = 2.
    return std::fabs(extents.x * direction.x) + std::fabs(extents.y * direction.y);
}
float MathHelper::ExtentInDirection(Vector3 extents, Vector3 direction) {
    return std::fabs(extents.x * direction.x) + std::fabs(extents.y * direction.y) + std::fabs(extents.z * direction.z);
}

void MathHelper::GetAxesFromQuaternion(Quaternion q, Vector3& right, Vector3& up, Vector3& forward) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // The columns of the rotation matrix of a unit quaternion.
    right = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)};
    up = {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)};
    forward = {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)};
}

Vector3 MathHelper::GetBoxMaxCorner(Quaternion boxRot, Vector3 direction) {
    Vector3 right, up, forward;
    GetAxesFromQuaternion(boxRot, right, up, forward);
    // Each component tells which side of the box, along its own axis, faces the direction.
    // Multiply by the half-sizes to get the corner in the box's local frame.
    return {Mathf::Sign(Vector3::Dot(right, direction)), Mathf::Sign(Vector3::Dot(up, direction)),
            Mathf::Sign(Vector3::Dot(forward, direction))};
}

bool MathHelper::ClosestPointOnLine(Vector3 pointA, Vector3 pointB, Vector3 dirB, float& coeffB) {
    const float len2 = dirB.sqrMagnitude();
    if (len2 == 0.0f) {
        coeffB = 0.0f;
        return false;
    }
    // Dividing by the squared length lets dirB have any nonzero length. For pointA (3,4,0), pointB
    // at zero and dirB (2,0,0) this is 6 / 4 = 1.5, the point (3,0,0).
    coeffB = Vector3::Dot(pointA - pointB, dirB) / len2;
    return true;
}

bool MathHelper::ClosestPointOnLines(Vector3 pointA, Vector3 dirA, Vector3 pointB, Vector3 dirB, float& coeffA,
                                     float& coeffB) {
    static SimEqSolver _sClosestPointOnLinesSolver(2, 2);
    static float _sClosestPointOnLinesEqs[2 * 3];
    const Vector3 ab = pointB - pointA;
    const float aa = Vector3::Dot(dirA, dirA), abd = Vector3::Dot(dirA, dirB), bb = Vector3::Dot(dirB, dirB);
    float* m = _sClosestPointOnLinesEqs;
    // Each equation says that the segment joining the two points is at right angles to one line.
    // With pointA at zero, dirA (1,0,0), pointB (2,-5,3) and dirB (0,1,0) the rows are 1,0,2 and
    // 0,-1,-5, so coeffA is 2 and coeffB 5.
    m[0] = aa;
    m[1] = -abd;
    m[2] = Vector3::Dot(ab, dirA);
    m[3] = abd;
    m[4] = -bb;
    m[5] = Vector3::Dot(ab, dirB);
    const float* solution = _sClosestPointOnLinesSolver.Solve(m);
    // A zero direction, or parallel lines whose terms cancel exactly, leave no second pivot.
    if (!solution) {
        coeffA = coeffB = 0.0f;
        return false;
    }
    coeffA = solution[0];
    coeffB = solution[1];
    return true;
}

Plane MathHelper::TransformPlane(const platform::Transform* tm, const Plane& plane) {
    if (!tm || !platform::IsAlive(tm)) return plane;
    // A point on the plane: dot(n, p) + d = 0 at p = -n d.
    const Vector3 point = tm->TransformPoint(plane.normal * -plane.distance);
    // Plane works out the new distance from the moved point: normal (0,1,0) with distance -2 holds
    // (0,2,0), which a node shifted up by 3 moves to (0,5,0).
    return Plane(tm->TransformDirection(plane.normal), point);
}

Plane MathHelper::InverseTransformPlane(const platform::Transform* tm, const Plane& plane) {
    if (!tm || !platform::IsAlive(tm)) return plane;
    const Vector3 point = tm->InverseTransformPoint(plane.normal * -plane.distance);
    return Plane(tm->InverseTransformDirection(plane.normal), point);
}

// ---- small vector helpers ----------------------------------------------------------

Vector3 MathHelper::GeneratePerpVector3(Vector3 a) {
    const float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
    Vector3 reference;
    // The reference is an axis other than the largest component's, so it is not parallel to a
    // nonzero a and the cross product does not vanish. For (0,5,0) it is right, giving (0,0,1).
    if (ax >= ay && ax >= az) reference = Vector3::forward();
    else if (ay >= ax && ay >= az) reference = Vector3::right();
    else reference = Vector3::up();
    return Vector3::Cross(reference, a).normalized();
}

bool MathHelper::SolveQuadratic(float a, float b, float c, float& r1, float& r2) {
    const float disc = b * b - 4.0f * a * c;
    if (a == 0.0f || disc < 0.0f) {
        r1 = r2 = 0.0f;
        return false;
    }
    const float root = std::sqrt(disc);
    // r1 is the smaller root only when a is positive: 1,-3,2 gives 1 and 2, while -1,3,-2 gives 2
    // and 1.
    r1 = (-b - root) / (2.0f * a);
    r2 = (-b + root) / (2.0f * a);
    return true;
}

float MathHelper::Wrap(float val, float closedMin, float openMax) {
    const float range = openMax - closedMin;
    if (!(range > 0.0f)) return closedMin;
    float r = std::fmod(val - closedMin, range);
    // fmod keeps the sign of its first argument, so values below closedMin need one more range:
    // -190 in [-180,180) gives -10, then 350, then 170.
    if (r < 0.0f) r += range;
    if (r >= range) r = 0.0f;  // -tiny + range rounds up to range
    return closedMin + r;
}

int MathHelper::Wrap(int val, int closedMin, int openMax) {
    // Widened because openMax - closedMin can overflow an int, as it would over the full int
    // range.
    const long long range = static_cast<long long>(openMax) - closedMin;
    if (range <= 0) return closedMin;
    long long r = (static_cast<long long>(val) - closedMin) % range;
    if (r < 0) r += range;
    return static_cast<int>(closedMin + r);
}

Vector3 MathHelper::WrapAngles(Vector3 angles) {
    return {Wrap(angles.x, -180.0f, 180.0f), Wrap(angles.y, -180.0f, 180.0f), Wrap(angles.z, -180.0f, 180.0f)};
}

Vector3 MathHelper::TripleProduct(Vector3 a, Vector3 b, Vector3 c) {
    return b * Vector3::Dot(a, c) - c * Vector3::Dot(a, b);
}

Vector3 MathHelper::GetUphillVector(Vector3 groundNormal) {
    // Removes from up the part along the normal, which must have unit length, leaving the steepest
    // way up the slope: (0.6,0.8,0) gives (-0.48,0.36,0), normalised to (-0.8,0.6,0).
    return (Vector3::up() - groundNormal * groundNormal.y).normalized();
}

Quaternion MathHelper::GetRelativeQuaternion(Quaternion from, Quaternion to) { return Quaternion::Inverse(from) * to; }

Vector3 MathHelper::RandomOnUnitCircle() {
    const float a = platform::Random::value() * 360.0f;
    return {std::sin(a), std::cos(a), 0.0f};
}

bool MathHelper::CheckNan(float num, const std::string& message) {
    if (std::isfinite(num)) return false;
    platform::Log::Error("NaN: " + message);
    return true;
}

bool MathHelper::CheckNan(Vector2 v, const std::string& message) {
    // Each component is checked before the results are combined, so every bad one gets its own log
    // line.
    const bool x = CheckNan(v.x, "vec.x: " + message);
    const bool y = CheckNan(v.y, "vec.y: " + message);
    return x || y;
}

bool MathHelper::CheckNan(Vector3 v, const std::string& message) {
    const bool x = CheckNan(v.x, "vec.x: " + message);
    const bool y = CheckNan(v.y, "vec.y: " + message);
    const bool z = CheckNan(v.z, "vec.z: " + message);
    return x || y || z;
}

void MathHelper::QuaternionToAxisAngleRad(Quaternion q, Vector3& axis, float& angle) {
    // Rounding can push w slightly past 1, where acos returns NaN.
    if (std::fabs(q.w) > 1.0f) q = Quaternion::Normalize(q);
    angle = 2.0f * std::acos(q.w);
    const float s = std::sqrt(1.0f - q.w * q.w);
    // s is the sine of half the angle; near zero the division would magnify rounding noise. With q
    // (0,0.7071,0,0.7071) the angle is 1.5708 and the axis (0,1,0).
    if (s > 0.0001f) axis = Vector3(q.x, q.y, q.z) / s;
    else axis = Vector3::right();
}
