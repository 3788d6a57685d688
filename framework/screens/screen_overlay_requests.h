#pragma once
// Shows a pop-up overlay while the winning request wants it: each feature that wants the
// overlay up files a request, and the overlay opens in a new flow or ends its flow only
// when the decided state changes.

#include "framework/screens/boolean_state_requests.h"
#include "framework/screens/screen_base.h"

namespace QuarroEngine {

class ScreenOverlayRequests : public BooleanStateRequests {
public:
    static constexpr const char* LOG_TAG = "[ScreenOverlayRequests] ";

    explicit ScreenOverlayRequests(ScreenBase<>* overlay, ERequestField requestIdFields = DEFAULT_ID_FIELDS);
    ScreenOverlayRequests(DSetState setState, DGetState getState, bool defaultState,
                          ERequestField requestIdFields = DEFAULT_ID_FIELDS);

    static void SetOverlayState(ScreenBase<>* overlay, bool wantShowing);
    static bool GetOverlayState(const ScreenBase<>* overlay);
};

}  // namespace QuarroEngine
