/*
 * Shows a configured screen through the screen facade when the start-up job runs, unless showing
 * is disabled. DisableAll and ReenableAll file requests with one class-wide request set, whose
 * setter writes _isDisableAll. startInitialising reads that flag once, so a request filed later
 * does not take back a screen already asked for.
 */
#include "framework/screens/screen_flow_init.h"

#include "framework/screens/boolean_state_requests.h"
#include "framework/screens/screen_facade.h"
#include "framework/startup/facades.h"
#include "platform/core/log.h"

namespace {
// Class-wide, starting over with every run.
struct DisableState {
    bool _isDisableAll = false;
    // Both lambdas capture this object's address, so a copy would read and write the flag of the
    // original; hence no copying, and an assignment that resets in place and ignores its source.
    BooleanStateRequests _disableAddRequests{[this](bool disabled) { _isDisableAll = disabled; },
                                             [this] { return _isDisableAll; }, false};
    DisableState() = default;
    DisableState(const DisableState&) = delete;
    // A fresh state for a new run: the request set stays bound to this object.
    DisableState& operator=(DisableState&&) {
        _disableAddRequests.Clear();
        _isDisableAll = false;
        return *this;
    }
};
DisableState& Disable() { return platform::ResettingState<DisableState>(); }
}  // namespace

bool ScreenFlowInit::_pIsDisableAll() { return Disable()._isDisableAll; }

void ScreenFlowInit::DisableAll(platform::Object* requester) {
    platform::Log::Info(std::string(LOG_TAG) + "DisableAll: " + BooleanStateRequests::SourceText(requester));
    Disable()._disableAddRequests.RequestState(true, requester, BooleanStateRequests::DEFAULT_PRIORITY, true);
}

// Files an opposing request at the same priority instead of writing the flag; the request set
// decides the outcome.
void ScreenFlowInit::ReenableAll(platform::Object* requester) {
    platform::Log::Info(std::string(LOG_TAG) + "ReenableAll: " + BooleanStateRequests::SourceText(requester));
    Disable()._disableAddRequests.RequestState(false, requester, BooleanStateRequests::DEFAULT_PRIORITY, true);
}

void ScreenFlowInit::startInitialising() {
    _currentState = InitialisationState::INITIALISING;
    if (!_pIsDisableAll()) {
        ScreenFacade* facade = Facades<ScreenFacade>::Instance();
        if (!facade) {
            platform::Log::Error(std::string(LOG_TAG) + "Screen Facade not found!");
            return;
        }
        facade->ShowScreen(_screenName, _doClearHistory, true);
    }
    // The job does not wait for the screen's transition.
    _currentState = InitialisationState::FINISHED;
}
