/*
 * Declares a set of static functions that need no object, plus a nested solver for small linear
 * systems that does keep state between calls. Several overload families differ only in whether the
 * time step is passed in or taken from the current frame, or in how a transform is given: a scene
 * node, a matrix or a SimpleTransform. Extra results come back through reference parameters, and
 * functions whose input may have no answer report that with a bool, a null or a neutral value.
 */
#pragma once
// Class-wide numeric helpers: rounding, approximate comparison, angles, interpolation,
// exponential approach, springs, transform and bounds arithmetic, projections, wrapping,
// a small linear-equation solver and a few vehicle-path formulas. Angles are radians
// unless a function says degrees.

#include <string>
#include <vector>

#include "platform/math/math.h"

namespace platform {
class Transform;
}
class SimpleTransform;

class MathHelper {
public:
    static constexpr float TAU = 6.2831855f;

    struct ExponentInfo {
        float _exp;
        float _rec;
    };

    // Gauss-Jordan elimination with complete pivoting over an augmented matrix of
    // rows x (variables + 1). Solve returns the solver's own solution array (reused by the
    // next call), or null when there is no single solution.
    class SimEqSolver {
    public:
        // numUnknowns < 0: as many variables as equations.
        SimEqSolver(int numEqs, int numUnknowns = -1);
        void SetSize(int numEqs, int numUnknowns = -1);
        // nc includes the constants column. A changed size clears the working arrays, and with
        // them the last solution.
        void SetNumRowsColumns(int nr, int nc);
        // `matrix` is row-major, rows x columns of the solver's size.
        const float* Solve(const float* matrix);
        // Returns null, with an error logged, when the vector is shorter than rows x columns.
        const float* Solve(const std::vector<float>& matrix);
        int _pNumRows() const { return _nr; }
        int _pNumColumns() const { return _nc; }
        // One less than the columns, as the last column holds the constants.
        int _pNumVariables() const { return _nc - 1; }

    private:
        // Takes storage indices; the elimination goes through _rm and _cm first to follow the
        // pivoted order.
        float& At(int row, int column) { return _lm[static_cast<std::size_t>(row * _nc + column)]; }
        bool FindPivot(int step);

        // Working copy of the augmented matrix, row-major, overwritten by each Solve.
        std::vector<float> _lm;
        int _nr = 0;
        int _nc = 0;
        // The storage row used at each elimination step, so a swap exchanges two indices and not
        // two rows.
        std::vector<int> _rm;
        // The same for columns: entry i is the variable eliminated at step i.
        std::vector<int> _cm;
        // The inverse of _cm: for each variable, the step that eliminated it.
        std::vector<int> _cmi;
        // _pr and _pc are positions in _rm and _cm of the pivot FindPivot chose, not storage
        // indices.
        int _pr = 0;
        int _pc = 0;
        // The pivot's value, kept because Solve overwrites its cell before dividing the row.
        float _pv = 0;
        // The solution in the caller's variable order; Solve returns a pointer to its data.
        std::vector<float> _sv;
    };

    // ---- rounding and comparison
    static float RoundToPrecision(float n, int decimalPlaces);
    // Places are clamped to 0 to 15 here and to 0 to 9 in the float version.
    static double RoundToPrecision(double n, int decimalPlaces);
    static platform::Vector3 RoundVector3ToPrecision(platform::Vector3 v, int decimalPlaces);
    // The tolerance is inclusive, and a NaN on either side is not equal. The vector versions
    // compare the distance between the points, not each component.
    static bool ApproxEquals(float a, float b, float tolerance);
    static bool ApproxEquals(platform::Vector2 a, platform::Vector2 b, float tolerance);
    static bool ApproxEquals(platform::Vector3 a, platform::Vector3 b, float tolerance);

    // ---- angles and vehicle paths
    // Signed angle in degrees from v1 to v2 about normal.
    static float GetAngle(platform::Vector3 v1, platform::Vector3 v2, platform::Vector3 normal);
    // Returns radians, unlike GetAngle, and a unit axis. Input of zero length gives angle 0 about
    // the right axis.
    static float GetAxisAndAngle(platform::Vector3 fromVecA, platform::Vector3 toVecB, platform::Vector3& axis);
    // The circle that leaves the origin along its forward axis and passes through the
    // destination.
    static float GetCircleRadius(platform::Vector3 originPosition, platform::Quaternion originRotation,
                                 platform::Vector3 destinationPosition);
    static platform::Vector3 GetCircleCenter(platform::Vector3 originPosition, platform::Quaternion originRotation,
                                             platform::Vector3 destinationPosition);
    // Length along that circle, or infinity when the radius is infinite or undefined.
    static float GetArcDistance(platform::Vector3 originPosition, platform::Quaternion originRotation,
                                platform::Vector3 destinationPosition);
    static float GetCircleRadius(float maxSpeed, float grip, float gravity);
    // The reverse of the radius formula above. An infinite or undefined radius is taken as 10000,
    // so a straight path still gets a finite speed.
    static float GetMaxSpeed(float radius, float grip, float gravity);
    static float GetMaxSpeed(platform::Vector3 originPosition, platform::Quaternion originRotation,
                             platform::Vector3 destinationPosition, float destinationSpeed, float grip,
                             float deceleration, float gravity);

    // ---- interpolation, approach, springs
    static float Lerp(float x1, float y1, float x2, float y2, float x);
    static double Lerp(double x1, double y1, double x2, double y2, double x);
    static platform::Vector2 Lerp(float x1, platform::Vector2 y1, float x2, platform::Vector2 y2, float x);
    static platform::Vector3 Lerp(float x1, platform::Vector3 y1, float x2, platform::Vector3 y2, float x);
    // Advances pos and vel in place by one step and returns the change in kinetic plus spring
    // energy.
    static float StepSpring(float& pos, float& vel, float spring, float damping, float extForce, float mass, float dt);
    // lambda is a half-life in the same unit as dt; zero or less means at once. The result is the
    // fraction of the way to cover, not the fraction left.
    static float LambdaDecay(float lambda, float dt);
    static float LambdaDecay(float value, float lambda, float dt);
    // Uses the frame's delta time, so a second call on the same value in one frame advances it
    // twice.
    static float LambdaApproach(float value, float target, float lambda);
    static float LambdaApproach(float value, float target, float lambda, float dt);
    static platform::Vector3 LambdaApproach(platform::Vector3 value, platform::Vector3 target, float lambda);
    static platform::Vector3 LambdaApproach(platform::Vector3 value, platform::Vector3 target, float lambda, float dt);
    static platform::Quaternion LambdaApproach(platform::Quaternion value, platform::Quaternion target, float lambda);
    static platform::Quaternion LambdaApproach(platform::Quaternion value, platform::Quaternion target, float lambda,
                                               float dt);
    // Like LambdaApproach, but with a straight line in place of the exponential, so a long enough
    // step arrives exactly.
    static float EaseTowards(float value, float to, float lambda);
    static float EaseTowards(float value, float to, float lambda, float dt);
    // In place.
    static void EaseTowards(float* value, float to, float lambda);
    static void EaseTowards(float* value, float to, float lambda, float dt);
    static float HalfToPowerApprox(float p);

    // ---- transforms, bounds, planes
    static void CombineTransforms(platform::Vector3 posA, platform::Quaternion rotA, platform::Vector3 posB,
                                  platform::Quaternion rotB, platform::Vector3& posR, platform::Quaternion& rotR);
    static void InvertTransform(platform::Vector3 pos, platform::Quaternion rot, platform::Vector3& invPos,
                                platform::Quaternion& invRot);
    // Projection, clipping and rotation about an axis expect that axis to have unit length.
    static platform::Vector3 ProjectVector3(platform::Vector3 v, platform::Vector3 axis);
    static platform::Vector2 ProjectVector2(platform::Vector2 v, platform::Vector2 axis);
    static platform::Vector3 ClipVector3(platform::Vector3 v, platform::Vector3 axis);
    static platform::Vector2 ClipVector2(platform::Vector2 v, platform::Vector2 axis);
    static platform::Vector3 RotateVector3(platform::Vector3 v, platform::Vector3 axis, float angle);
    static platform::Vector2 RotateVector2(platform::Vector2 v, float angle);
    static platform::Vector2 RotateExtents2(platform::Vector2 e, float angle);
    // Extents are half-sizes. The result is the axis-aligned box around the transformed one, so
    // going there and back can enlarge it.
    static platform::Vector3 TransformExtents(const platform::Transform& tm, platform::Vector3 extents);
    static platform::Vector3 TransformExtents(const platform::Matrix4x4& tm, platform::Vector3 extents);
    static platform::Vector3 TransformExtents(const SimpleTransform& tm, platform::Vector3 extents);
    static platform::Bounds TransformBounds(const platform::Transform& tm, const platform::Bounds& bounds);
    static platform::Bounds TransformBounds(const platform::Matrix4x4& tm, const platform::Bounds& bounds);
    static platform::Bounds TransformBounds(const SimpleTransform& tm, const platform::Bounds& bounds);
    static platform::Vector3 InverseTransformExtents(const platform::Transform& tm, platform::Vector3 extents);
    static platform::Vector3 InverseTransformExtents(const platform::Matrix4x4& tm, platform::Vector3 extents);
    static platform::Vector3 InverseTransformExtents(const SimpleTransform& tm, platform::Vector3 extents);
    static platform::Bounds InverseTransformBounds(const platform::Transform& tm, const platform::Bounds& bounds);
    static platform::Bounds InverseTransformBounds(const platform::Matrix4x4& tm, const platform::Bounds& bounds);
    static platform::Bounds InverseTransformBounds(const SimpleTransform& tm, const platform::Bounds& bounds);
    static float ExtentInDirection(platform::Vector2 extents, platform::Vector2 direction);
    static float ExtentInDirection(platform::Vector3 extents, platform::Vector3 direction);
    static void GetAxesFromQuaternion(platform::Quaternion quat, platform::Vector3& right, platform::Vector3& up,
                                      platform::Vector3& forward);
    static platform::Vector3 GetBoxMaxCorner(platform::Quaternion boxRot, platform::Vector3 direction);
    // coeffB is not clamped: the closest point is pointB + dirB * coeffB, which may lie behind
    // pointB. A zero dirB gives false and 0.
    static bool ClosestPointOnLine(platform::Vector3 pointA, platform::Vector3 pointB, platform::Vector3 dirB,
                                   float& coeffB);
    // Not reentrant: one solver is shared by every call.
    static bool ClosestPointOnLines(platform::Vector3 pointA, platform::Vector3 dirA, platform::Vector3 pointB,
                                    platform::Vector3 dirB, float& coeffA, float& coeffB);
    // A missing node leaves the plane as it is.
    static platform::Plane TransformPlane(const platform::Transform* tm, const platform::Plane& plane);
    static platform::Plane InverseTransformPlane(const platform::Transform* tm, const platform::Plane& plane);

    // ---- small vector helpers
    static float Vector2Cross(platform::Vector2 a, platform::Vector2 b) { return a.x * b.y - a.y * b.x; }
    // A quarter turn counter-clockwise with y up: (1,0) becomes (0,1).
    static platform::Vector2 Vector2Perp(platform::Vector2 a) { return {-a.y, a.x}; }
    static platform::Vector3 GeneratePerpVector3(platform::Vector3 a);
    // False, with both roots 0, when a is 0 or there is no real root; a double root returns true
    // with r1 equal to r2.
    static bool SolveQuadratic(float a, float b, float c, float& r1, float& r2);
    // Into [closedMin, openMax); an empty range gives closedMin.
    static float Wrap(float val, float closedMin, float openMax);
    static int Wrap(int val, int closedMin, int openMax);
    // Works for negative values too: -0.25 gives 0.75, and 1 gives 0.
    static float Wrap01(float val) { return Wrap(val, 0.0f, 1.0f); }
    static bool IsInOpenRange(float val, float min, float max) { return min < val && val < max; }
    static bool IsInClosedRange(float val, float min, float max) { return min <= val && val <= max; }
    static bool IsBetween01(float val) { return 0.0f < val && val < 1.0f; }
    // Each component into [-180, 180) degrees.
    static platform::Vector3 WrapAngles(platform::Vector3 angles);
    static float Square(float n) { return n * n; }
    // a x (b x c), expanded into two dot products.
    static platform::Vector3 TripleProduct(platform::Vector3 a, platform::Vector3 b, platform::Vector3 c);
    static platform::Vector3 GetUphillVector(platform::Vector3 groundNormal);
    // The rotation r for which from * r equals to.
    static platform::Quaternion GetRelativeQuaternion(platform::Quaternion from, platform::Quaternion to);
    // Zero is on neither side, so a zero argument makes both this and the next test false.
    static bool SameSideOfZero(float a, float b) { return (a < 0.0f && b < 0.0f) || (a > 0.0f && b > 0.0f); }
    static bool OppositeSidesOfZero(float a, float b) { return (a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f); }
    static platform::Vector3 RandomOnUnitCircle();
    // Log an error and return true when the value is not a finite number.
    static bool CheckNan(float num, const std::string& message);
    static bool CheckNan(platform::Vector2 v, const std::string& message);
    static bool CheckNan(platform::Vector3 v, const std::string& message);
    // angle lies between 0 and 2 pi; axis is the right axis when the rotation is too small to
    // define one.
    static void QuaternionToAxisAngleRad(platform::Quaternion q, platform::Vector3& axis, float& angle);

    static const ExponentInfo* _pExponents();
    // The true curve 0.5^p has slope -0.6931 at p = 0, so the line starts out slightly shallower.
    static constexpr float _halfToPowerGradient = -0.68520063f;

private:
    static ExponentInfo _exponents[10];
};
