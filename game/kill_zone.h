#pragma once
// A pit or hazard: the first vehicle to enter it ends the run, whatever the game state
// (a run already won ends too).

#include "platform/scene/component.h"

namespace platform {
class Collider;
}

class KillZone : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[KillZone] ";

    void OnCreate() override;
    void OnTriggerEnter(platform::Collider& other) override;

    bool _pHasPlayerEntered() const { return _hasPlayerEntered; }

    static void Describe(platform::TypeBuilder<KillZone>& t);

private:
    bool _hasPlayerEntered = false;
};
