/*
 * Maps 2D points and directions into and out of a rotated, optionally mirrored frame. The axes are
 * derived from _rotation and _isRightHanded, so writing those fields directly calls for
 * UpdateAxes() afterwards. The point methods add or remove the position around the direction
 * methods.
 */
#include "framework/util/transform2d.h"

#include <cmath>

using platform::Vector2;

const Transform2d& Transform2d::Identity() {
    static const Transform2d _identity;
    return _identity;
}

Vector2 Transform2d::operator[](int i) const {
    if (i == 0) return _xaxis;
    if (i == 1) return _yaxis;
    return Vector2::zero();
}

float Transform2d::operator()(int i, int j) const {
    if (j < 0 || j > 1) return 0.0f;
    return (*this)[i][j];
}

void Transform2d::SetIdentity() {
    _position = Vector2::zero();
    _rotation = 0.0f;
    _isRightHanded = false;
    UpdateAxes();
}

void Transform2d::UpdateAxes() {
    const float c = std::cos(_rotation), s = std::sin(_rotation);
    if (_isRightHanded) {
        // Mirrors the x axis: at rotation 0 it is (-1,0), while y stays (0,1).
        _xaxis = {-c, s};
        _yaxis = {s, c};
    } else {
        _xaxis = {c, s};
        _yaxis = {-s, c};
    }
}

Vector2 Transform2d::TransformDirection(const Vector2& d) const {
    if (IsPlain()) return d;
    return _xaxis * d.x + _yaxis * d.y;
}

Vector2 Transform2d::TransformPoint(const Vector2& p) const { return _position + TransformDirection(p); }

Vector2 Transform2d::InverseTransformDirection(const Vector2& d) const {
    if (IsPlain()) return d;
    // The transposed axes undo the rotation because the axes are perpendicular unit vectors, which
    // also holds when mirrored.
    return _transposedXaxis() * d.x + _transposedYaxis() * d.y;
}

Vector2 Transform2d::InverseTransformPoint(const Vector2& p) const { return InverseTransformDirection(p - _position); }

std::string Transform2d::ToString() const {
    std::string out("[");
    out.append(_xaxis.ToString()).append(",").append(_yaxis.ToString()).append(",").append(_position.ToString());
    return out.append("]");
}
