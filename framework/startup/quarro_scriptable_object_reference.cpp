/*
 * Moves the scene-authored asset list out of the singleton into a class-wide cache that type
 * look-ups search. The cache is dropped when the component is destroyed or the engine resets.
 */
#include "framework/startup/quarro_scriptable_object_reference.h"

#include "platform/engine/engine.h"

// The cache belongs to a run: an engine reset drops it with every asset it named.
bool QuarroScriptableObjectReference::_resetHooked = [] {
    platform::Engine::resetting().Add([] { _scriptableObjectsArray.reset(); });
    return true;
}();

void QuarroScriptableObjectReference::Describe(platform::TypeBuilder<QuarroScriptableObjectReference>& t) {
    QuarroMonoSingleton<QuarroScriptableObjectReference>::Describe(t);
    t.Field("_scriptableObjects", &QuarroScriptableObjectReference::_scriptableObjects);
}

QuarroScriptableObjectReference::AssetList QuarroScriptableObjectReference::GetAllScriptableObjects() {
    QuarroScriptableObjectReference* reference = _pInstance();
    // The flag marks the hand-over, since a moved-from vector has no guaranteed content; a second
    // call gets a fresh empty list.
    if (reference && !reference->_handedOver) {
        reference->_handedOver = true;
        return std::move(reference->_scriptableObjects);
    }
    return {};
}

void QuarroScriptableObjectReference::OnDestroy() {
    QuarroMonoSingleton<QuarroScriptableObjectReference>::OnDestroy();
    _scriptableObjectsArray.reset();
}
