#pragma once
// Gives renderers a cheaper material on low-fidelity devices, once, when it is created.
// With _lowFiMaterial set it is the stand-in, otherwise the LowFidelityMaterialLookUp table
// picks one per material; with _specificNormalMaterial set only renderers showing that
// material change. _affectChildren extends it from its own object to the whole subtree.

#include <string>

#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_object.h"

class LowFidelityMaterialSwap : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[LowFidelityMaterialSwap] ";

    using DSwapFunction = void (LowFidelityMaterialSwap::*)(platform::Renderer& renderer,
                                                            platform::Material* normalMaterial);

    void OnCreate() override;
    void DoSwap();

    static void Describe(platform::TypeBuilder<LowFidelityMaterialSwap>& t) {
        t.Field("_lowFiMaterial", &LowFidelityMaterialSwap::_lowFiMaterial)
            .Field("_specificNormalMaterial", &LowFidelityMaterialSwap::_specificNormalMaterial)
            .Field("_affectChildren", &LowFidelityMaterialSwap::_affectChildren);
    }

    platform::Ref<platform::Material> _lowFiMaterial;
    platform::Ref<platform::Material> _specificNormalMaterial;
    bool _affectChildren = false;

private:
    void DoSwap_Default(platform::Renderer& renderer, platform::Material* normalMaterial);
    void DoSwap_Specific(platform::Renderer& renderer, platform::Material* normalMaterial);
    void DoSwap_LookUp(platform::Renderer& renderer, platform::Material* normalMaterial);
    void DoSwap_SpecificLookUp(platform::Renderer& renderer, platform::Material* normalMaterial);
    void SwapWithLookUp(platform::Renderer& renderer, platform::Material* normalMaterial);
    void SwapOn(platform::SceneObject& object, DSwapFunction swap, bool recurse);
};
