/*
 * Keeps one shared map from names to references, which components join on creation and leave on
 * destruction. Creation settles the type first and then claims the name. The first live holder of
 * a name keeps it, and look-ups treat an entry whose reference has died as absent.
 */
#include "framework/startup/scene_object_reference.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"

SceneObjectReference::Dict& SceneObjectReference::_sReferencesDict() {
    static Dict dict = [] {
        // Every reference dies with a reset; their entries go with them.
        platform::Engine::resetting().Add([] { _sReferencesDict().clear(); });
        return Dict{};
    }();
    return dict;
}

std::string SceneObjectReference::_pName() const {
    return _nameOverride.empty() ? sceneObject().name() : _nameOverride;
}

platform::Object* SceneObjectReference::Referenced() const {
    if (platform::Component* c = _component.get()) return c;
    return &sceneObject();
}

void SceneObjectReference::Initialize() {
    // The type is a snapshot: a component assigned later goes unnoticed by the exact type match
    // until this runs again.
    platform::Component* c = _component.get();
    _type = c ? &c->type() : &platform::TypeOf<platform::SceneObject>();
}

void SceneObjectReference::OnCreate() {
    Initialize();
    RegisterReference(this);
}

void SceneObjectReference::OnDestroy() { UnregisterReference(this); }

void SceneObjectReference::RegisterReference(SceneObjectReference* ref) {
    if (!ref) return;
    const std::string name = ref->_pName();
    auto& dict = _sReferencesDict();
    auto it = dict.find(name);
    if (it != dict.end() && it->second) {
        // Registering the same reference twice is a silent no-op; only a different one is refused,
        // and it stays unregistered.
        if (it->second.get() != ref)
            platform::Log::Error(std::string(LOG_TAG) + "Already registered reference named '" + name + "'");
        return;
    }
    // An entry whose reference is gone without unregistering is free to take.
    dict[name] = ref;
    // The key is stored because _pName() is worked out afresh on each call: after a rename from
    // "A" to "B", the entry must still be removed under "A".
    ref->_registeredName = name;
    ref->_isRegistered = true;
}

void SceneObjectReference::UnregisterReference(SceneObjectReference* ref) {
    if (!ref) return;
    auto& dict = _sReferencesDict();
    // A reference only ever removes its own entry: a duplicate that was refused must not
    // take the first registration down with it.
    if (ref->_isRegistered) {
        auto it = dict.find(ref->_registeredName);
        // The entry may already read as null while its owner is being destroyed, so a dead entry
        // is erased as well as one still pointing here.
        if (it != dict.end() && (it->second.get() == ref || !it->second)) dict.erase(it);
        ref->_isRegistered = false;
        return;
    }
    platform::Log::Warning(std::string(LOG_TAG) + "Reference named '" + ref->_pName() + "' not registered");
}

platform::SceneObject* SceneObjectReference::FindGameObject(const std::string& name) {
    if (name.empty()) return nullptr;
    auto& dict = _sReferencesDict();
    auto it = dict.find(name);
    if (it == dict.end()) return nullptr;
    SceneObjectReference* ref = it->second.get();
    return ref ? &ref->sceneObject() : nullptr;
}

bool SceneObjectReference::DoesReferenceMatchType(const SceneObjectReference* ref, const platform::TypeInfo& type) {
    if (!ref) return false;
    if (ref->_type == &type) return true;
    // Without a conversion function a type can only match exactly, which the line above has
    // already ruled out.
    if (!type.fromObject) return false;
    return type.fromObject(ref->Referenced()) != nullptr;
}

bool SceneObjectReference::DoesReferenceExactlyMatchType(const SceneObjectReference* ref,
                                                         const platform::TypeInfo& type) {
    return ref && ref->_type == &type;
}
