/*
 * Keeps the local pose as the stored truth and derives the world matrix, rotation and inverse from
 * it on demand. Setters write local values, converting world input through the parent, and end in
 * MarkDirty, which flags the whole subtree. Readers go through UpdateWorld, which recomputes only
 * what is flagged and brings the parent up to date first. Code that writes a local field or the
 * parent link directly must call MarkDirty afterwards, or the cached world values stay stale.
 * Reparenting also refreshes which objects are active.
 */
#include "platform/scene/transform.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_system.h"

namespace platform {

void Transform::Describe(TypeBuilder<Transform>& t) {
    t.Field("_localPosition", &Transform::_localPosition)
        .Field("_localRotation", &Transform::_localRotation)
        .Field("_localScale", &Transform::_localScale);
}

Transform::Transform() = default;
Transform::~Transform() = default;

void Transform::MarkDirty() {
    // Always walk the subtree: a reader may have cleared a child's change flag while
    // its world pose was still stale.
    _worldDirty = true;
    _hasChanged = true;
    // Runs after this transform's own flags are set, so an override that reads its world pose gets
    // the new one. The children are flagged only after it returns.
    OnPoseChanged();
    for (Transform* child : _children) child->MarkDirty();
}

void Transform::UpdateWorld() const {
    if (!_worldDirty) return;
    const Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
    if (_parent) {
        // Asking the parent refreshes it first if it is stale, so the recursion climbs until it
        // meets a clean ancestor or the root. The parent stands on the left because the local
        // matrix must act on a point first.
        _world = _parent->localToWorldMatrix() * local;
        _worldRotation = Quaternion::Normalize(_parent->rotation() * _localRotation);
    } else {
        _world = local;
        _worldRotation = _localRotation;
    }
    _worldDirty = false;
    _worldInverseDirty = true;
}

const Matrix4x4& Transform::worldToLocalMatrix() const {
    // Must come before the flag test: recomputing the world matrix is what marks the inverse as
    // out of date.
    UpdateWorld();
    if (_worldInverseDirty) {
        _worldInverse = _world.inverse();
        _worldInverseDirty = false;
    }
    return _worldInverse;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return _world;
}

void Transform::localPosition(const Vector3& v) {
    _localPosition = v;
    MarkDirty();
}

void Transform::localRotation(const Quaternion& q) {
    _localRotation = Quaternion::Normalize(q);
    MarkDirty();
}

void Transform::localScale(const Vector3& v) {
    _localScale = v;
    MarkDirty();
}

void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    _localPosition = p;
    _localRotation = Quaternion::Normalize(q);
    MarkDirty();
}

Vector3 Transform::position() const { return localToWorldMatrix().GetPosition(); }

void Transform::position(const Vector3& v) {
    _localPosition = _parent ? _parent->InverseTransformPoint(v) : v;
    MarkDirty();
}

Quaternion Transform::rotation() const {
    UpdateWorld();
    return _worldRotation;
}

void Transform::rotation(const Quaternion& q) {
    // World rotation is parent times local, so the local part is the parent's inverse times the
    // wanted rotation. Swapping the factors would give a different turn.
    _localRotation = Quaternion::Normalize(_parent ? Quaternion::Inverse(_parent->rotation()) * q : q);
    MarkDirty();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    if (_parent) {
        _localPosition = _parent->InverseTransformPoint(p);
        _localRotation = Quaternion::Normalize(Quaternion::Inverse(_parent->rotation()) * q);
    } else {
        _localPosition = p;
        _localRotation = Quaternion::Normalize(q);
    }
    MarkDirty();
}

Vector3 Transform::lossyScale() const {
    Vector3 s = _localScale;
    // Multiplies scales axis by axis up the chain and ignores rotations: x scale 2 under a parent
    // with x scale 3 gives 6, even if the parent is turned.
    for (const Transform* p = _parent; p; p = p->_parent) s = Vector3::Scale(s, p->_localScale);
    return s;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }

Vector3 Transform::InverseTransformVector(const Vector3& v) const { return worldToLocalMatrix().MultiplyVector(v); }

void Transform::Translate(const Vector3& delta, Space relativeTo) {
    position(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    const Quaternion q = Quaternion::Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, and multiplying the world
    // rotation on the left turns about the world's. The world case goes through the rotation
    // setter, which converts back to local.
    if (relativeTo == Space::Self) localRotation(_localRotation * q);
    else rotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angleDegrees, Space relativeTo) {
    const Quaternion q = Quaternion::AngleAxis(angleDegrees, axis);
    if (relativeTo == Space::Self) localRotation(_localRotation * q);
    else rotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 dir = worldPoint - position();
    // Closer than about a millionth of a unit there is no usable direction, so the rotation is
    // left as it was.
    if (dir.sqrMagnitude() < 1e-12f) return;
    rotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Log::Error("Transform child out of bounds: " + std::to_string(index) + " of " + std::to_string(childCount()));
        return nullptr;
    }
    return _children[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(const std::string& childName) const {
    for (Transform* c : _children)
        if (c->sceneObject().name() == childName) return c;
    return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    if (newParent == _parent) return;
    SceneObject& self = sceneObject();
    // IsChildOf counts the transform itself, so this also refuses an object as its own parent. A
    // loop in the parent links would keep root() and lossyScale() from ever ending.
    if (newParent && newParent->IsChildOf(*this)) {
        Log::Error("Cannot make '" + self.name() + "' a child of its own descendant '" +
                   newParent->sceneObject().name() + "'");
        return;
    }
    if (newParent && newParent->sceneObject().isTemplate() != self.isTemplate()) {
        Log::Error("Cannot mix a template and a scene object in one hierarchy ('" + self.name() + "')");
        return;
    }
    // The world pose has to be read while the old parent is still linked. After the move the same
    // getters would answer through the new one.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();

    Scene* scene = newParent ? newParent->sceneObject().scene() : self.scene();
    SceneSystem::DetachFromParentOrScene(&self);
    if (newParent) {
        _parent = newParent;
        newParent->_children.push_back(this);
        SceneSystem::SetSceneRecursive(&self, scene);
    } else {
        SceneSystem::AttachAsRoot(&self, scene);
    }

    if (keepWorldPose) {
        if (_parent) {
            _localPosition = _parent->InverseTransformPoint(worldPos);
            _localRotation = Quaternion::Normalize(Quaternion::Inverse(_parent->rotation()) * worldRot);
            const Vector3 ps = _parent->lossyScale();
            // A world scale of 6 under a parent scale of 3 becomes a local 2. Where the parent's
            // scale is zero no local value can restore the world scale, so the world number is
            // kept as it is.
            auto div = [](float a, float b) { return b != 0 ? a / b : a; };
            _localScale = Vector3(div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z));
        } else {
            _localPosition = worldPos;
            _localRotation = worldRot;
            _localScale = worldScale;
        }
    }
    MarkDirty();

    if (!self.isTemplate()) SceneSystem::RefreshActivation(self);
}

int Transform::GetSiblingIndex() const {
    if (_parent) {
        auto& s = _parent->_children;
        return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
    }
    if (Scene* scene = sceneObject().scene()) {
        auto& roots = scene->rootObjects();
        return static_cast<int>(std::find(roots.begin(), roots.end(), &sceneObject()) - roots.begin());
    }
    return 0;
}

template <class V, class T>
static void MoveInVector(V& items, T item, int index) {
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end()) return;
    items.erase(it);
    // The index counts places after the item is taken out: in A, B, C, moving A to 1 gives B, A,
    // C, and moving it to 9 is clamped to 2 and gives B, C, A.
    const int clamped = std::clamp(index, 0, static_cast<int>(items.size()));
    items.insert(items.begin() + clamped, item);
}

void Transform::SetSiblingIndex(int index) {
    if (_parent) {
        MoveInVector(_parent->_children, this, index);
    } else if (Scene* scene = sceneObject().scene()) {
        MoveInVector(scene->_roots, &sceneObject(), index);
    }
}

// Far beyond any real list, so the clamp in MoveInVector turns it into the last place.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

}  // namespace platform
