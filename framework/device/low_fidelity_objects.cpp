/*
 * Where IsLowFidelityDevice() says yes, switches components or whole objects off, or swaps one
 * object for another; elsewhere the scene stays as it was set up.
 */
#include "framework/device/low_fidelity_objects.h"

#include "framework/device/fidelity_facade.h"

void DeactivateOnLowFidelity::CheckDeactivate() {
    if (IsLowFidelityDevice()) DoDeactivate();
}

void DeactivateOnLowFidelity::DoDeactivate() {
    if (_components.empty()) {
        sceneObject().SetActive(false);
        return;
    }
    for (auto& component : _components) {
        if (component) component->enabled(false);
    }
}

void SwapGameObjectOnLowFidelity::CheckSwap() {
    if (IsLowFidelityDevice()) DoSwap();
}

void SwapGameObjectOnLowFidelity::DoSwap() {
    // Either reference may be empty; the other is still switched.
    if (originalGO) originalGO->SetActive(false);
    if (lowFiGO) lowFiGO->SetActive(true);
}
