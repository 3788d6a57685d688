#pragma once
// Scene objects that take a cheaper form on low-fidelity devices, once, when created.

#include <vector>

#include "platform/scene/scene_object.h"

// Switches the listed components off (with none listed, its own object).
class DeactivateOnLowFidelity : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[DeactivateOnLowFidelity] ";

    void OnCreate() override { CheckDeactivate(); }
    void CheckDeactivate();
    void DoDeactivate();

    static void Describe(platform::TypeBuilder<DeactivateOnLowFidelity>& t) {
        t.Field("_components", &DeactivateOnLowFidelity::_components);
    }

    std::vector<platform::Ref<platform::Component>> _components;
};

// Shows lowFiGO in place of originalGO.
class SwapGameObjectOnLowFidelity : public platform::Component {
public:
    void OnCreate() override { CheckSwap(); }
    void CheckSwap();
    void DoSwap();

    static void Describe(platform::TypeBuilder<SwapGameObjectOnLowFidelity>& t) {
        t.Field("originalGO", &SwapGameObjectOnLowFidelity::originalGO)
            .Field("lowFiGO", &SwapGameObjectOnLowFidelity::lowFiGO);
    }

    platform::Ref<platform::SceneObject> originalGO;
    platform::Ref<platform::SceneObject> lowFiGO;
};
