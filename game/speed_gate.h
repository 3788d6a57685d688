#pragma once
// A gate across the track that changes the player's forward speed, every time a vehicle
// passes through it.

#include "platform/scene/component.h"

namespace platform {
class Collider;
}

class SpeedGate : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[SpeedGate] ";

    void OnTriggerEnter(platform::Collider& other) override;

    static void Describe(platform::TypeBuilder<SpeedGate>& t);

    // The forward speed the player eases to.
    float _speed = 0;
};
