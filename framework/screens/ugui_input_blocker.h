#pragma once
// Blocks all UI input by disabling the current UI event system while any request asks for
// it, and enables that same event system again when the last request is withdrawn.
//
// Blocking while there is no event system logs an error and leaves input as it was; the
// request still stands, and the next change of requests tries again. Main thread only.

#include "framework/screens/boolean_state_requests.h"
#include "platform/ui/event_system.h"

namespace QuarroEngine {

class UGUIInputBlocker {
public:
    static constexpr const char* LOG_TAG = "[UGUIInputBlocker] ";

    UGUIInputBlocker() = delete;

    static void RequestInputBlocked(bool wantBlocked, platform::Object* requester,
                                    int priority = BooleanStateRequests::DEFAULT_PRIORITY);
    // The event system this blocker disabled is still there.
    static bool _pIsInputBlocked();
    // The request set's setter: disables or re-enables the event system.
    static void SetInputBlocked(bool wantBlocked);

    // The event system being held disabled (null when none).
    static platform::EventSystem* _pBlockedEventSystem();
    static BooleanStateRequests& _pBlockRequests();
};

}  // namespace QuarroEngine
