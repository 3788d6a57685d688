/*
 * Connects a set of boolean requests to one pop-up overlay. The base class decides whether the
 * overlay is wanted and works through two callbacks: SetOverlayState opens or ends the overlay's
 * flow, and GetOverlayState reports whether it is showing.
 */
#include "framework/screens/screen_overlay_requests.h"

#include "framework/screens/screen_facade.h"
#include "framework/startup/facades.h"
#include "platform/core/log.h"

namespace QuarroEngine {

// The callbacks hold their own references to the overlay and do not capture this object. The
// default state passed on is false, meaning hidden.
ScreenOverlayRequests::ScreenOverlayRequests(ScreenBase<>* overlay, ERequestField requestIdFields)
        : BooleanStateRequests(
              [ref = platform::Ref<ScreenBase<>>(overlay)](bool want) { SetOverlayState(ref.get(), want); },
              [ref = platform::Ref<ScreenBase<>>(overlay)] { return GetOverlayState(ref.get()); }, false,
              requestIdFields) {}

ScreenOverlayRequests::ScreenOverlayRequests(DSetState setState, DGetState getState, bool defaultState,
                                             ERequestField requestIdFields)
        : BooleanStateRequests(std::move(setState), std::move(getState), defaultState, requestIdFields) {}

void ScreenOverlayRequests::SetOverlayState(ScreenBase<>* overlay, bool wantShowing) {
    if (!overlay) return;
    // Compared with what the screen really does, so asking for the state it is already in neither
    // opens a second flow nor ends one twice.
    const bool showing = overlay->_pIsShowing();
    if (!showing && wantShowing) {
        ScreenFacade* facade = Facades<ScreenFacade>::Instance();
        if (!facade) {
            platform::Log::Error(std::string(LOG_TAG) + "SetOverlayState: No ScreenFacade");
            return;
        }
        facade->ShowPopupOverlay(overlay);
    } else if (showing && !wantShowing) {
        overlay->EndFlow();
    }
}

// A null overlay counts as hidden, which matches SetOverlayState ignoring it.
bool ScreenOverlayRequests::GetOverlayState(const ScreenBase<>* overlay) { return overlay && overlay->_pIsShowing(); }

}  // namespace QuarroEngine
