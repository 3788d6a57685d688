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

#define EVOLVE_PICKUP_TYPE_MEMBERS(X) X(EVOLVE, 0) X(DEVOLVE, 1)
    EVOLVE_MEMBER_ENUM(EPickupType, std::int32_t, EVOLVE_PICKUP_TYPE_MEMBERS)

    void OnTriggerEnter(platform::Collider& other) override;

    bool _pHasPlayerEntered() const { return _hasPlayerEntered; }

    static void Describe(platform::TypeBuilder<Pickup>& t);

    EPickupType _type = EPickupType::EVOLVE;

private:
    // A vehicle touches with its trigger box and then its solid box: only the first counts.
    bool _hasPlayerEntered = false;
};
