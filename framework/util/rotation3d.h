#pragma once
// A rotation kept together with its three axes, so that points can be rotated and
// un-rotated by dot products without a scene node; an interface over rotations with
// axes, and its adapter over a scene node.

#include <string>

#include "platform/core/object.h"
#include "platform/math/math.h"

namespace platform {
class Transform;
}

namespace QuarroEngine {

struct Rotation3d {
    static constexpr const char* LOG_TAG = "[Rotation3d] ";

    Rotation3d() { SetIdentity(); }
    explicit Rotation3d(const platform::Quaternion& rotation) : _quat(rotation) { UpdateAxes(); }
    // The node's world rotation.
    explicit Rotation3d(const platform::Transform& sceneNode);

    const platform::Quaternion& _pQuaternion() const { return _quat; }
    void _pQuaternion(const platform::Quaternion& q) {
        _quat = q;
        UpdateAxes();
    }
    const platform::Vector3& _pRight() const { return _right; }
    const platform::Vector3& _pUp() const { return _up; }
    const platform::Vector3& _pForward() const { return _forward; }
    // The look rotation towards the new forward with the current up.
    void _pForward(const platform::Vector3& forward);
    // The look rotation towards (current right x new up) with the new up.
    void _pUp(const platform::Vector3& up);
    // The look rotation towards f = (new right x current up), with up f x new right.
    void _pRight(const platform::Vector3& right);

    // Rows of the rotation matrix.
    platform::Vector3 _pTransposedRight() const { return {_right.x, _up.x, _forward.x}; }
    platform::Vector3 _pTransposedUp() const { return {_right.y, _up.y, _forward.y}; }
    platform::Vector3 _pTransposedForward() const { return {_right.z, _up.z, _forward.z}; }

    // Axis i: 0 right, 1 up, 2 forward, anything else zero.
    platform::Vector3 operator[](int i) const;
    // Component j of axis i.
    float operator()(int i, int j) const;

    void SetIdentity();
    platform::Vector3 RotateVector(const platform::Vector3& v) const {
        return _right * v.x + _up * v.y + _forward * v.z;
    }
    platform::Vector3 InverseRotateVector(const platform::Vector3& v) const {
        return _pTransposedRight() * v.x + _pTransposedUp() * v.y + _pTransposedForward() * v.z;
    }
    void UpdateAxes();
    std::string ToString() const;

    platform::Vector3 _right{1, 0, 0};
    platform::Vector3 _up{0, 1, 0};
    platform::Vector3 _forward{0, 0, 1};
    platform::Quaternion _quat{};
};

class IRotation3D {
public:
    virtual ~IRotation3D() = default;
    virtual platform::Quaternion _pQuaternion() const = 0;
    virtual void _pQuaternion(const platform::Quaternion& q) = 0;
    virtual platform::Vector3 _pRight() const = 0;
    virtual void _pRight(const platform::Vector3& right) = 0;
    virtual platform::Vector3 _pUp() const = 0;
    virtual void _pUp(const platform::Vector3& up) = 0;
    virtual platform::Vector3 _pForward() const = 0;
    virtual void _pForward(const platform::Vector3& forward) = 0;
};

// Reads and writes a scene node's world rotation and axes. A node that has gone reads as
// the identity and ignores writes.
class SceneNodeRotationWrapper : public IRotation3D {
public:
    explicit SceneNodeRotationWrapper(platform::Transform* transform);

    platform::Quaternion _pQuaternion() const override;
    void _pQuaternion(const platform::Quaternion& q) override;
    platform::Vector3 _pRight() const override;
    void _pRight(const platform::Vector3& right) override;
    platform::Vector3 _pUp() const override;
    void _pUp(const platform::Vector3& up) override;
    platform::Vector3 _pForward() const override;
    void _pForward(const platform::Vector3& forward) override;

    platform::Transform* _pTransform() const { return _transform.get(); }

private:
    platform::Ref<platform::Transform> _transform;
};

}  // namespace QuarroEngine
