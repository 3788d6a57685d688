#pragma once
// Scene objects: named, taggable, layered holders of components with a transform, in a
// hierarchy that belongs to one loaded scene (or to the set that survives scene loads).

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace platform {

class Scene;

class SceneObject : public Object {
public:
    // A new active root object in the active scene (or in `scene`), with a plain transform.
    static SceneObject* Create(std::string name, Scene* scene = nullptr);
    // The same with a transform of class T (a UI rectangle).
    template <class T>
    static SceneObject* CreateWith(std::string name, Scene* scene = nullptr);

    ~SceneObject() override;

    Transform& transform() const { return *_transform; }
    Scene* scene() const { return _scene; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    const std::string& tag() const { return _tag; }
    void tag(std::string value) { _tag = std::move(value); }
    bool CompareTag(const std::string& value) const { return _tag == value; }

    int layer() const { return _layer; }
    void layer(int value);

    // A template (loaded from a file, never placed in a scene): none of its components
    // run; Instantiate copies it.
    bool isTemplate() const { return _isTemplate; }

    // ---- components
    template <class T>
    T* AddComponent();
    Component* AddComponent(const TypeInfo& type);

    // First component of class T (derived classes and interfaces match) on this object.
    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    const std::vector<Component*>& components() const { return _components; }

    // Depth-first over this object and its descendants.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    // This object, then its parent, and so on.
    template <class T>
    T* GetComponentInParent() const;

    std::string TypeName() const override { return "SceneObject"; }

private:
    friend class Component;
    friend class Transform;
    friend class SceneSystem;
    friend class Scene;
    friend struct SceneObjectAccess;

    SceneObject(std::string name, Transform* transform);
    void Attach(Component* c, const TypeInfo& type);

    std::vector<Component*> _components;  // owned; the transform is the first
    Transform* _transform;
    Scene* _scene = nullptr;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _isTemplate = false;
    bool _destroyQueued = false;
};

// ---- creating, copying and destroying ---------------------------------------------

// A deep copy of `original` and its descendants with every component and authored field;
// references inside the copied tree point at the copies, others are kept. The copy is
// named original's name + "(Clone)". With a parent, the copy keeps original's local pose
// under it; otherwise it is a root of the active scene at original's pose. A copy of an
// inactive original is inactive and runs nothing until it is activated.
SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);
SceneObject* Instantiate(const SceneObject& original, const Vector3& position, const Quaternion& rotation,
                         Transform* parent = nullptr);
// Copies the object that holds `component` and returns the copy's counterpart.
template <class T>
T* Instantiate(const T& component, Transform* parent = nullptr);

// Destroys a scene object (with its descendants) or one component at the end of this
// frame. Handles to it read null from then on.
void Destroy(Object* object);
// Destroys at once (tools and tests).
void DestroyImmediate(Object* object);

// Marks an object's root so that the root and all its descendants survive replacing
// scene loads.
void DontDestroyOnLoad(SceneObject* object);

// First live component of class T in the loaded scenes (active objects only unless
// `includeInactive`).
template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false);
// Every live scene object in the loaded scenes, roots first then depth-first.
void ForEachSceneObject(const std::function<void(SceneObject&)>& visit, bool includeInactive = true);

// ---- template definitions ---------------------------------------------------------

namespace detail {
void PlaceNewRoot(SceneObject* object, Scene* scene);
void AttachTransform(Transform* transform, const TypeInfo& type);

template <class T>
Component* CreateComponent() {
    return new T();
}
}  // namespace detail

template <class T>
const TypeInfo& ComponentType() {
    static_assert(std::is_base_of_v<Component, T>);
    static TypeInfo& info = []() -> TypeInfo& {
        TypeInfo& i = DescribeObjectType<T>(true);
        i.callbacks = detail::CallbacksOf<T>();
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            i.create = []() -> Object* { return detail::CreateComponent<T>(); };
        return i;
    }();
    return info;
}

// Registers a component class under its simple name, so that data files can name it
// (and its described methods can be called by name). Called from a layer's registration
// function; registering again changes nothing.
template <class T>
bool RegisterComponent() {
    TypeRegistry::Add(const_cast<TypeInfo&>(ComponentType<T>()));
    return true;
}

template <class T>
SceneObject* SceneObject::CreateWith(std::string objectName, Scene* scene) {
    static_assert(std::is_base_of_v<Transform, T>);
    auto* t = new T();
    detail::AttachTransform(t, ComponentType<T>());
    SceneObject* o = new SceneObject(std::move(objectName), t);
    detail::PlaceNewRoot(o, scene);
    return o;
}

template <class T>
T* SceneObject::AddComponent() {
    return static_cast<T*>(AddComponent(ComponentType<T>()));
}

template <class T>
T* SceneObject::GetComponent() const {
    for (Component* c : _components) {
        if (c->_destroying) continue;
        if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
    for (Component* c : _components) {
        if (c->_destroying) continue;
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !_activeInHierarchy && !_isTemplate) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : _transform->children()) {
        if (T* t = child->sceneObject().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !_activeInHierarchy && !_isTemplate) return;
    GetComponents<T>(out);
    for (Transform* child : _transform->children())
        child->sceneObject().GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = _transform; t; t = t->parent()) {
        if (T* found = t->sceneObject().GetComponent<T>()) return found;
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return _owner->GetComponent<T>();
}

template <class T>
T* Component::AddComponent() const {
    return _owner->AddComponent<T>();
}

template <class T>
T* Instantiate(const T& component, Transform* parent) {
    static_assert(std::is_base_of_v<Component, T>);
    const SceneObject& original = component.sceneObject();
    std::size_t index = 0;
    for (; index < original.components().size(); ++index)
        if (original.components()[index] == &component) break;
    SceneObject* copy = Instantiate(original, parent);
    if (!copy || index >= copy->components().size()) return nullptr;
    return dynamic_cast<T*>(copy->components()[index]);
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
    T* found = nullptr;
    ForEachSceneObject(
        [&](SceneObject& o) {
            if (found || (!includeInactive && !o.activeInHierarchy())) return;
            found = o.GetComponent<T>();
        },
        includeInactive);
    return found;
}

template <class T>
void FindObjectsOfType(std::vector<T*>& out, bool includeInactive) {
    ForEachSceneObject(
        [&](SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return;
            o.GetComponents<T>(out);
        },
        includeInactive);
}

}  // namespace platform
