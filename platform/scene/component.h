#pragma once
// Components: the behaviour attached to scene objects.
//
// The engine calls a component's steps in this order over its life:
//   OnCreate   once, when it first becomes active in the hierarchy (inside AddComponent
//              or Instantiate for an active object; at the first activation otherwise)
//   OnEnable   after OnCreate, and again at every activation or enable
//   OnStart    once, before its first OnUpdate, at the earliest in the next frame
//   OnFixedUpdate / OnUpdate / OnLateUpdate   every physics step / frame
//   OnDisable  at every deactivation or disable, and before destruction
//   OnDestroy  once, when destroyed (only if OnCreate ran)
// Only the steps a class overrides are scheduled, so an empty component costs nothing.

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/core/object.h"
#include "platform/data/type_info.h"
#include "platform/time/routine.h"

namespace platform {

class SceneObject;
class Transform;
class Collider;
struct Collision;
class RenderTexture;

namespace detail {
void AttachTransform(Transform* transform, const TypeInfo& type);
}

class Component : public Object {
public:
    ~Component() override;

    SceneObject& sceneObject() const { return *_owner; }
    Transform& transform() const;
    std::string OwnerLabel() const override;

    // Whether this component takes part in the frame (behaviours only; a transform is
    // always enabled).
    bool enabled() const { return _enabled; }
    void enabled(bool value);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* AddComponent() const;

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    const TypeInfo& type() const { return *_type; }
    std::string TypeName() const override;

    // Engine callbacks, public so that the physics, UI and app layers can deliver them.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    // A camera's image effect: read `source`, write `destination`.
    virtual bool OnRenderImage(RenderTexture& /*source*/, RenderTexture& /*destination*/) { return false; }
    // A UI rectangle's size changed.
    virtual void OnRectTransformDimensionsChange() {}

    // Lifecycle steps, called by the engine only. Overrides are declared public: the
    // engine reads which steps a class overrides to schedule only those.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnFixedUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnGui() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

protected:
    Component();

private:
    friend class SceneObject;
    friend class SceneSystem;
    friend class ComponentLists;
    friend struct SceneObjectAccess;
    friend void detail::AttachTransform(Transform* transform, const TypeInfo& type);

    SceneObject* _owner = nullptr;
    const TypeInfo* _type = nullptr;
    bool _enabled = true;
    bool _created = false;  // OnCreate ran
    bool _started = false;  // OnStart ran
    bool _live = false;     // OnEnable ran and OnDisable has not
    bool _destroying = false;
    std::int64_t _createdFrame = -1;
    std::int32_t _slots[5] = {-1, -1, -1, -1, -1};  // positions in the frame loop's lists
};

// ---- type descriptions of components ----------------------------------------------

namespace detail {
// A class overrides a step when &T::Step is not the base class's member.
template <class T>
constexpr std::uint32_t CallbacksOf() {
    std::uint32_t flags = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>) flags |= kCallbackUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnFixedUpdate), void (Component::*)()>) flags |= kCallbackFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnLateUpdate), void (Component::*)()>) flags |= kCallbackLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnStart), void (Component::*)()>) flags |= kCallbackStart;
    if constexpr (!std::is_same_v<decltype(&T::OnGui), void (Component::*)()>) flags |= kCallbackGui;
    if constexpr (!std::is_same_v<decltype(&T::OnCreate), void (Component::*)()>) flags |= kCallbackCreate;
    if constexpr (!std::is_same_v<decltype(&T::OnEnable), void (Component::*)()>) flags |= kCallbackEnable;
    if constexpr (!std::is_same_v<decltype(&T::OnDisable), void (Component::*)()>) flags |= kCallbackDisable;
    return flags | kCallbacksKnown;
}
}  // namespace detail

template <class T>
class TypeBuilder;

// The description of component class T, filled on first use.
template <class T>
const TypeInfo& ComponentType();

}  // namespace platform
