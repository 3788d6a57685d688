#pragma once
// The small enumerations of the start-up contract: how far a service has got, when a
// framework component initialises itself and which per-frame callback drives it.

#include <cstdint>
#include <string>

#include "platform/data/fields.h"

// Progress of one service's start-up.
#define EVOLVE_INITIALISATION_STATE_MEMBERS(X)                      \
    X(WAITING_TO_START, 0) /* not started; every job begins here */ \
    X(INITIALISING, 1)     /* started, not yet done */              \
    X(FINISHED, 2)         /* done; also a job whose component was destroyed */
EVOLVE_ENUM(InitialisationState, int32_t, EVOLVE_INITIALISATION_STATE_MEMBERS)

// When a framework component initialises itself.
#define EVOLVE_INITIALIZE_TYPE_MEMBERS(X)                     \
    X(AWAKE, 0)       /* when the component is created */     \
    X(START, 1)       /* before its first per-frame update */ \
    X(MANUAL, 2)      /* only when its owner asks */          \
    X(INIT_FACADE, 3) /* as a start-up job, through InitialisationProxy::ITarget */
EVOLVE_ENUM(EInitializeType, int32_t, EVOLVE_INITIALIZE_TYPE_MEMBERS)

// Which per-frame callback drives a framework component.
#define EVOLVE_UPDATE_TYPE_MEMBERS(X)                                       \
    X(UPDATE, 0)       /* every frame */                                    \
    X(FIXED_UPDATE, 1) /* every physics step */                             \
    X(LATE_UPDATE, 2)  /* every frame, after the ordinary per-frame work */ \
    X(MANUAL, 3)       /* its owner drives it */
EVOLVE_ENUM(EUpdateType, int32_t, EVOLVE_UPDATE_TYPE_MEMBERS)

// Member names for messages and stored text.
inline std::string ToString(InitialisationState value) { return platform::EnumName(value); }
inline std::string ToString(EInitializeType value) { return platform::EnumName(value); }
inline std::string ToString(EUpdateType value) { return platform::EnumName(value); }
