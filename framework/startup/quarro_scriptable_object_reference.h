#pragma once
// A scene-placed list of data assets, for data-asset singletons that are not built-in
// resources. The list is handed over to a class-wide cache at the first look-up.

#include <optional>
#include <vector>

#include "framework/startup/quarro_mono_singleton.h"
#include "platform/data/assets.h"

class QuarroScriptableObjectReference : public QuarroMonoSingleton<QuarroScriptableObjectReference> {
public:
    using AssetList = std::vector<platform::Ref<platform::DataAsset>>;

    // The first asset of the list that is a T, or null.
    template <class T>
    static T* GetScriptableObject() {
        if (!_scriptableObjectsArray) _scriptableObjectsArray = GetAllScriptableObjects();
        if (!_scriptableObjectsArray) return nullptr;
        for (const auto& asset : *_scriptableObjectsArray)
            if (T* t = dynamic_cast<T*>(asset.get())) return t;
        return nullptr;
    }
    // Hands the singleton's list over (the singleton keeps none afterwards), or an empty
    // list when there is none to hand over.
    static AssetList GetAllScriptableObjects();

    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<QuarroScriptableObjectReference>& t);

    // Tests and tools: set the list as the scene data would.
    void SetScriptableObjects(AssetList list) {
        _scriptableObjects = std::move(list);
        _handedOver = false;
    }

private:
    AssetList _scriptableObjects;
    bool _handedOver = false;  // the list has gone to the cache (a null list)
    static inline std::optional<AssetList> _scriptableObjectsArray;
    static bool _resetHooked;
};
