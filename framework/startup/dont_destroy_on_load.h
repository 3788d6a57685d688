#pragma once
// Marks its object's root to survive scene loads.

#include "platform/scene/scene_object.h"

class DontDestroyOnLoad : public platform::Component {
public:
    void OnCreate() override;
};
