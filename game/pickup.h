#pragma once
// A pickup along the track: the first vehicle to touch it gains (EVOLVE) or loses (DEVOLVE)
// one evolve point, feels a light vibration, and the pickup disappears.

#include <cstdint>

#include "platform/data/fields.h"
#include "platform/scene/component.h"

namespace platform {
class Collider;
}

class Pickup : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[Pickup] ";

    enum class EPickupType : std::int32_t { EVOLVE = 0, DEVOLVE = 1 };

    void OnTriggerEnter(platform::Collider& other) override;

    bool _pHasPlayerEntered() const { return _hasPlayerEntered; }

    static void Describe(platform::TypeBuilder<Pickup>& t);

    EPickupType _type = EPickupType::EVOLVE;

private:
    // A vehicle touches with its trigger box and then its solid box: only the first counts.
    bool _hasPlayerEntered = false;
};

EVOLVE_ENUM_NAMES(Pickup::EPickupType, {"EVOLVE", Pickup::EPickupType::EVOLVE},
                  {"DEVOLVE", Pickup::EPickupType::DEVOLVE})
