#pragma once
// Turns the device back key (the escape key; a phone's back button arrives as escape) into
// an event that the screen system routes to the current screen. Handlers run in the order
// they subscribed and pass `isHandled` along, so a later handler sees that an earlier one
// took the press. Any number of callers can block the key at once.
//
// One instance: a second component logs and removes itself. Main thread only.

#include <optional>

#include "framework/screens/boolean_state_requests.h"
#include "platform/core/event.h"
#include "platform/scene/scene_object.h"

class BackButtonHandler : public platform::Component {
public:
    static constexpr const char* LOG_TAG = "[BackButtonHandler] ";

    using DOnDeviceBackButtonPressed = platform::Event<bool&>;

    static BackButtonHandler* _pInstance();
    static void _pInstance(BackButtonHandler* instance);

    // Subscribe and unsubscribe here; the event outlives scenes (listeners remove themselves).
    static DOnDeviceBackButtonPressed& _pOnDeviceBackButtonPressed();

    // Files (true) or withdraws (false) `source`'s block; the key is disabled while any
    // block stands.
    static void BlockBackButton(bool wantBlocked, platform::Object* source);

    bool _pIsBackButtonDisabled() const { return _isBackButtonDisabled; }

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    std::optional<BooleanStateRequests> _backButtonDisableRequests;
    bool _isBackButtonDisabled = false;
};
