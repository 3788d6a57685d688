/*
 * Maps points and directions between a local frame and the space around it by a rotation and an
 * offset, with no scale. The rotation work is passed on to Rotation3d, which keeps its axes
 * current. Points use the position as well, while directions use the rotation alone.
 */
#pragma once
// A position and a rotation with its axes: transforms points and directions without a
// scene node.

#include <string>

#include "framework/util/rotation3d.h"

class SimpleTransform {
public:
    SimpleTransform() = default;
    SimpleTransform(const platform::Vector3& position, const QuarroEngine::Rotation3d& rotation)
            : _position(position), _rotation(rotation) {}
    SimpleTransform(const platform::Vector3& position, const platform::Quaternion& rotation)
            : _position(position), _rotation(rotation) {}
    // The node's world position and rotation (implicit, as a node converts to one).
    SimpleTransform(const platform::Transform& sceneNode);  // NOLINT(google-explicit-constructor)

    const platform::Vector3& position() const { return _position; }
    void position(const platform::Vector3& value) { _position = value; }
    const QuarroEngine::Rotation3d& rotation() const { return _rotation; }
    // Takes a Rotation3d, whose constructor from a quaternion is explicit, so a bare quaternion
    // has to be wrapped first.
    void rotation(const QuarroEngine::Rotation3d& value) { _rotation = value; }
    const platform::Vector3& right() const { return _rotation._pRight(); }
    const platform::Vector3& up() const { return _rotation._pUp(); }
    const platform::Vector3& forward() const { return _rotation._pForward(); }

    platform::Vector3 operator[](int i) const { return _rotation[i]; }
    float operator()(int i, int j) const { return _rotation(i, j); }

    void SetIdentity() {
        _position = platform::Vector3::zero();
        _rotation.SetIdentity();
    }
    // Rotates first, then offsets: with no rotation and position (10,0,0), the point (1,2,3)
    // becomes (11,2,3).
    platform::Vector3 TransformPoint(const platform::Vector3& p) const { return _position + _rotation.RotateVector(p); }
    platform::Vector3 TransformDirection(const platform::Vector3& d) const { return _rotation.RotateVector(d); }
    platform::Vector3 InverseTransformPoint(const platform::Vector3& p) const {
        // Undoes TransformPoint in reverse order, so the position comes off before the rotation is
        // undone: (11,2,3) goes back to (1,2,3).
        return _rotation.InverseRotateVector(p - _position);
    }
    platform::Vector3 InverseTransformDirection(const platform::Vector3& d) const {
        return _rotation.InverseRotateVector(d);
    }
    std::string ToString() const;

    platform::Vector3 _position{};
    QuarroEngine::Rotation3d _rotation{};
};
