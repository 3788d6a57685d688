#pragma once
// The position, rotation and scale of a scene object, and its place in the hierarchy.
// Every scene object has exactly one, created with it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace platform {

enum class Space { World, Self };

class Transform : public Component {
public:
    Transform();
    ~Transform() override;

    // ---- local pose (relative to the parent)
    const Vector3& localPosition() const { return _localPosition; }
    void localPosition(const Vector3& v);
    const Quaternion& localRotation() const { return _localRotation; }
    void localRotation(const Quaternion& q);
    const Vector3& localScale() const { return _localScale; }
    void localScale(const Vector3& v);
    Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }
    void localEulerAngles(const Vector3& degrees) { localRotation(Quaternion::Euler(degrees)); }
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

    // ---- world pose
    Vector3 position() const;
    void position(const Vector3& v);
    Quaternion rotation() const;
    void rotation(const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void eulerAngles(const Vector3& degrees) { rotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 lossyScale() const;

    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }
    // Sets the rotation to the shortest rotation that turns world up onto `direction`
    // (the previous heading is discarded).
    void up(const Vector3& direction) { rotation(Quaternion::FromToRotation(Vector3::up(), direction)); }
    void right(const Vector3& direction) { rotation(Quaternion::FromToRotation(Vector3::right(), direction)); }
    void forward(const Vector3& direction) { rotation(Quaternion::LookRotation(direction)); }

    const Matrix4x4& localToWorldMatrix() const;
    const Matrix4x4& worldToLocalMatrix() const;

    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, Space relativeTo = Space::Self);
    // Rotates by Euler angles in degrees, about the own axes (Self) or the world's.
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angleDegrees, Space relativeTo = Space::Self);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

    // ---- hierarchy
    Transform* parent() const { return _parent; }
    // keepWorldPose: the world pose stays and the local pose is recomputed; otherwise the
    // local pose stays and the object moves with its new parent.
    void SetParent(Transform* newParent, bool keepWorldPose = true);
    Transform* root();
    int childCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return _children; }
    // The first direct child with this exact name.
    Transform* Find(const std::string& childName) const;
    bool IsChildOf(const Transform& other) const;

    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // Set whenever the pose changes (also through a parent); readers clear it.
    bool hasChanged() const { return _hasChanged; }
    void hasChanged(bool value) { _hasChanged = value; }

    static void Describe(TypeBuilder<Transform>& t);

protected:
    void MarkDirty();
    virtual void OnPoseChanged() {}

private:
    friend class SceneObject;
    friend class SceneSystem;
    friend struct SceneObjectAccess;

    void UpdateWorld() const;

    Vector3 _localPosition{};
    Quaternion _localRotation{};
    Vector3 _localScale{1, 1, 1};
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;

    mutable Matrix4x4 _world = Matrix4x4::identity();
    mutable Quaternion _worldRotation{};
    mutable bool _worldDirty = true;
    // The inverse of _world, made when first asked for after a move (placing a child by
    // world pose asks its parent for it every time).
    mutable Matrix4x4 _worldInverse = Matrix4x4::identity();
    mutable bool _worldInverseDirty = true;
    bool _hasChanged = true;
};

}  // namespace platform
