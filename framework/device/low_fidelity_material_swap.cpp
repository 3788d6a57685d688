/*
 * Picks one of four swap functions from the two material fields, then applies it to the object's
 * renderer and, if asked, to the whole subtree. The functions differ in whether they check the
 * current material first and in whether the replacement comes from the field or from the table.
 */
#include "framework/device/low_fidelity_material_swap.h"

#include "framework/device/fidelity_facade.h"
#include "framework/device/low_fidelity_material_look_up.h"
#include "platform/core/log.h"
#include "platform/scene/transform.h"

// The device is asked about only here: DoSwap called directly swaps on any device, and nothing
// puts the old material back.
void LowFidelityMaterialSwap::OnCreate() {
    if (IsLowFidelityDevice()) DoSwap();
}

void LowFidelityMaterialSwap::DoSwap() {
    // For example, no _lowFiMaterial but a _specificNormalMaterial selects DoSwap_SpecificLookUp,
    // which consults the table for that one material.
    DSwapFunction swap = nullptr;
    if (_lowFiMaterial)
        swap = _specificNormalMaterial ? &LowFidelityMaterialSwap::DoSwap_Specific
                                       : &LowFidelityMaterialSwap::DoSwap_Default;
    else
        swap = _specificNormalMaterial ? &LowFidelityMaterialSwap::DoSwap_SpecificLookUp
                                       : &LowFidelityMaterialSwap::DoSwap_LookUp;
    SwapOn(sceneObject(), swap, _affectChildren);
}

void LowFidelityMaterialSwap::SwapOn(platform::SceneObject& object, DSwapFunction swap, bool recurse) {
    if (auto* renderer = object.GetComponent<platform::Renderer>()) {
        // A renderer without a material is passed over, so the swap functions can count on a
        // non-null one.
        if (platform::Material* normal = renderer->sharedMaterial()) (this->*swap)(*renderer, normal);
    }
    // Outside the renderer check, so children are visited even below an object that draws nothing.
    if (!recurse) return;
    for (platform::Transform* child : object.transform().children()) SwapOn(child->sceneObject(), swap, true);
}

void LowFidelityMaterialSwap::DoSwap_Default(platform::Renderer& renderer, platform::Material* /*normalMaterial*/) {
    renderer.sharedMaterial(_lowFiMaterial.get());
}

void LowFidelityMaterialSwap::DoSwap_Specific(platform::Renderer& renderer, platform::Material* normalMaterial) {
    // Compares the material object itself, so a copy with equal settings does not match.
    if (normalMaterial == _specificNormalMaterial.get()) renderer.sharedMaterial(_lowFiMaterial.get());
}

void LowFidelityMaterialSwap::DoSwap_LookUp(platform::Renderer& renderer, platform::Material* normalMaterial) {
    SwapWithLookUp(renderer, normalMaterial);
}

void LowFidelityMaterialSwap::DoSwap_SpecificLookUp(platform::Renderer& renderer, platform::Material* normalMaterial) {
    if (normalMaterial == _specificNormalMaterial.get()) SwapWithLookUp(renderer, normalMaterial);
}

void LowFidelityMaterialSwap::SwapWithLookUp(platform::Renderer& renderer, platform::Material* normalMaterial) {
    // A material the table does not list keeps drawing: a swap over a whole subtree must
    // not blank every renderer the project has no cheaper stand-in for.
    if (platform::Material* loFi = LowFidelityMaterialLookUp::_pInstance()->GetLowFidelityMaterial(normalMaterial))
        renderer.sharedMaterial(loFi);
}
