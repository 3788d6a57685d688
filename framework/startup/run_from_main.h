#pragma once
// Placed in the application's first scene: tells later code whether the app was
// started from it.

#include "platform/scene/scene_object.h"

class RunFromMain : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[RunFromMain] ";

    // Warns when the app did not start from the main scene.
    static bool _pDidRunFromMain();

    void OnCreate() override;

private:
    static bool _didRunFromMain;
};
