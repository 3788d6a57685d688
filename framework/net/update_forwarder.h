#pragma once
// Gives a plain object a per-frame step: every frame it calls OnUpdateFunction, if set.
// Its scene object survives scene loads, so work in flight is not cut off by one.

#include <functional>

#include "platform/scene/component.h"

class UpdateForwarder : public platform::Component {
public:
    std::function<void()> OnUpdateFunction;

    void OnCreate() override;
    void OnUpdate() override;

    static void Describe(platform::TypeBuilder<UpdateForwarder>&) {}
};
