#pragma once
// The small enumerations of the start-up contract: how far a service has got, when a
// framework component initialises itself and which per-frame callback drives it.

#include <cstdint>
#include <string>

#include "platform/data/fields.h"

// Progress of one service's start-up.
enum class InitialisationState : int32_t {
    WAITING_TO_START = 0,  // not started; every job begins here
    INITIALISING = 1,      // started, not yet done
    FINISHED = 2,          // done; also a job whose component was destroyed
};
EVOLVE_ENUM_NAMES(InitialisationState, {"WAITING_TO_START", InitialisationState::WAITING_TO_START},
                  {"INITIALISING", InitialisationState::INITIALISING}, {"FINISHED", InitialisationState::FINISHED})

// When a framework component initialises itself.
enum class EInitializeType : int32_t {
    AWAKE = 0,        // when the component is created
    START = 1,        // before its first per-frame update
    MANUAL = 2,       // only when its owner asks
    INIT_FACADE = 3,  // as a start-up job, through InitialisationProxy::ITarget
};
EVOLVE_ENUM_NAMES(EInitializeType, {"AWAKE", EInitializeType::AWAKE}, {"START", EInitializeType::START},
                  {"MANUAL", EInitializeType::MANUAL}, {"INIT_FACADE", EInitializeType::INIT_FACADE})

// Which per-frame callback drives a framework component.
enum class EUpdateType : int32_t {
    UPDATE = 0,        // every frame
    FIXED_UPDATE = 1,  // every physics step
    LATE_UPDATE = 2,   // every frame, after the ordinary per-frame work
    MANUAL = 3,        // its owner drives it
};
EVOLVE_ENUM_NAMES(EUpdateType, {"UPDATE", EUpdateType::UPDATE}, {"FIXED_UPDATE", EUpdateType::FIXED_UPDATE},
                  {"LATE_UPDATE", EUpdateType::LATE_UPDATE}, {"MANUAL", EUpdateType::MANUAL})

// Member names for messages and stored text.
inline std::string ToString(InitialisationState value) { return platform::EnumName(value); }
inline std::string ToString(EInitializeType value) { return platform::EnumName(value); }
inline std::string ToString(EUpdateType value) { return platform::EnumName(value); }
