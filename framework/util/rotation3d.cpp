/*
 * Keeps a quaternion and its three axis vectors in step, and offers the same axis setters over a
 * scene node. In Rotation3d an axis setter builds a look rotation from the current axes and hands
 * it to the quaternion setter, which stores it and refreshes the axes. Code that writes _quat
 * directly has to call UpdateAxes() itself. SceneNodeRotationWrapper keeps no rotation of its own
 * and goes to the node on each call.
 */
#include "framework/util/rotation3d.h"

#include "framework/util/math_helper.h"
#include "platform/scene/transform.h"

using platform::Quaternion;
using platform::Vector3;

namespace QuarroEngine {

// Takes a snapshot: later turns of the node don't reach this object.
Rotation3d::Rotation3d(const platform::Transform& sceneNode) : _quat(sceneNode.rotation()) { UpdateAxes(); }

void Rotation3d::_pForward(const Vector3& forward) { _pQuaternion(Quaternion::LookRotation(forward, _up)); }

// right x up gives forward, so the current right axis is kept: from the identity, a new up of
// (0,0,1) gives a forward of (0,-1,0).
void Rotation3d::_pUp(const Vector3& up) { _pQuaternion(Quaternion::LookRotation(Vector3::Cross(_right, up), up)); }

void Rotation3d::_pRight(const Vector3& right) {
    // f is perpendicular to both inputs, and up is then rebuilt from f, so the new right is met
    // exactly while up may tilt. With right (0,0,1) and up (0,1,0), f is (-1,0,0) and up stays
    // (0,1,0).
    const Vector3 f = Vector3::Cross(right, _up);
    _pQuaternion(Quaternion::LookRotation(f, Vector3::Cross(f, right)));
}

Vector3 Rotation3d::operator[](int i) const {
    switch (i) {
        case 0: return _right;
        case 1: return _up;
        case 2: return _forward;
        default: return Vector3::zero();
    }
}

float Rotation3d::operator()(int i, int j) const {
    // Guards the component index before the vector is subscripted; a bad axis index needs no
    // check, as it already yields the zero vector.
    if (j < 0 || j > 2) return 0.0f;
    return (*this)[i][j];
}

void Rotation3d::SetIdentity() { _pQuaternion(Quaternion::identity()); }

void Rotation3d::UpdateAxes() { MathHelper::GetAxesFromQuaternion(_quat, _right, _up, _forward); }

std::string Rotation3d::ToString() const {
    // Appended piece by piece: GCC 12 at -O3 misreports "[" + std::string as overlapping.
    std::string out("[");
    out.append(_right.ToString()).append(",").append(_up.ToString()).append(",").append(_forward.ToString());
    return out.append("]");
}

// ---- SceneNodeRotationWrapper ------------------------------------------------------

SceneNodeRotationWrapper::SceneNodeRotationWrapper(platform::Transform* transform) : _transform(transform) {}

Quaternion SceneNodeRotationWrapper::_pQuaternion() const {
    return _transform ? _transform->rotation() : Quaternion::identity();
}
void SceneNodeRotationWrapper::_pQuaternion(const Quaternion& q) {
    if (_transform) _transform->rotation(q);
}
Vector3 SceneNodeRotationWrapper::_pRight() const { return _transform ? _transform->right() : Vector3::right(); }
Vector3 SceneNodeRotationWrapper::_pUp() const { return _transform ? _transform->up() : Vector3::up(); }
Vector3 SceneNodeRotationWrapper::_pForward() const { return _transform ? _transform->forward() : Vector3::forward(); }

// The setters keep the other axes as Rotation3d does (the node's own axis setters would
// take the shortest turn and lose the heading).
void SceneNodeRotationWrapper::_pForward(const Vector3& forward) {
    if (_transform) _transform->rotation(Quaternion::LookRotation(forward, _transform->up()));
}
void SceneNodeRotationWrapper::_pUp(const Vector3& up) {
    if (_transform) _transform->rotation(Quaternion::LookRotation(Vector3::Cross(_transform->right(), up), up));
}
void SceneNodeRotationWrapper::_pRight(const Vector3& right) {
    if (!_transform) return;
    // The node's up is read before its rotation is written, since the write changes it.
    const Vector3 f = Vector3::Cross(right, _transform->up());
    _transform->rotation(Quaternion::LookRotation(f, Vector3::Cross(f, right)));
}

}  // namespace QuarroEngine
