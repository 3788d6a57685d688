#pragma once
// A registry of scene objects (and one component of each) by name, so that code can
// reach authored objects without holding references to them.

#include <string>
#include <unordered_map>

#include "platform/scene/scene_object.h"

class SceneObjectReference : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[SceneObjectReference] ";

    // The registration name: the override, else the scene object's name.
    std::string _pName() const;

    // Null for an empty or unknown name or a destroyed reference.
    static platform::SceneObject* FindGameObject(const std::string& name);
    // The referenced component when it is a T, else the object's first T component.
    template <class T>
    static T* FindComponent(const std::string& name);

    // Refuses (with an error) a second reference under a registered name.
    static void RegisterReference(SceneObjectReference* ref);
    // Removes the reference's own registration; warns when it holds none.
    static void UnregisterReference(SceneObjectReference* ref);
    // The referenced object (the component, or the scene object) is a `type`.
    static bool DoesReferenceMatchType(const SceneObjectReference* ref, const platform::TypeInfo& type);
    template <class T>
    static bool DoesReferenceMatchType(const SceneObjectReference* ref) {
        return ref && dynamic_cast<T*>(ref->Referenced()) != nullptr;
    }
    static bool DoesReferenceExactlyMatchType(const SceneObjectReference* ref, const platform::TypeInfo& type);

    // Sets _type only.
    void Initialize();

    const platform::TypeInfo* _pType() const { return _type; }
    platform::Component* _pComponent() const { return _component.get(); }

    void OnCreate() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<SceneObjectReference>& t) {
        t.Field("_nameOverride", &SceneObjectReference::_nameOverride)
            .Field("_component", &SceneObjectReference::_component);
    }

private:
    using Dict = std::unordered_map<std::string, platform::Ref<SceneObjectReference>>;
    static Dict& _sReferencesDict();

    platform::Object* Referenced() const;

    std::string _nameOverride;
    platform::Ref<platform::Component> _component;
    const platform::TypeInfo* _type = nullptr;
    std::string _registeredName;  // the key this reference holds in the map, if any
    bool _isRegistered = false;
};

template <class T>
T* SceneObjectReference::FindComponent(const std::string& name) {
    if (name.empty()) return nullptr;
    auto& dict = _sReferencesDict();
    auto it = dict.find(name);
    if (it == dict.end()) return nullptr;
    SceneObjectReference* ref = it->second.get();
    if (!ref) return nullptr;
    if (platform::Component* c = ref->_component.get()) {
        if (T* t = dynamic_cast<T*>(c)) return t;
    }
    return ref->sceneObject().GetComponent<T>();
}
