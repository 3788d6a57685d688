#include "framework/startup/initialisation_proxy.h"

#include <string>

#include "platform/core/log.h"

InitialisationProxy::ITarget* InitialisationProxy::_pTarget() const {
    // A target component destroyed before the proxy must not be called through a
    // dangling interface pointer.
    if (_targetFromScript && !_targetScript) return nullptr;
    return _target;
}

bool InitialisationProxy::TargetLost() {
    // A service destroyed before it finished starting holds nobody up, as a destroyed job
    // does not.
    if (!_targetFromScript || _targetScript) return false;
    _currentState = InitialisationState::FINISHED;
    return true;
}

void InitialisationProxy::OnCreate() {
    if (platform::Component* script = _targetScript.get()) {
        auto* target = dynamic_cast<ITarget*>(script);
        if (!target) {
            platform::Log::Error(std::string(LOG_TAG) + "Target script '" + script->ToString() +
                                 "' does not implement ITarget interface");
            return;
        }
        _target = target;
        _targetFromScript = true;
        _target->_pInitialisationState(InitialisationState::WAITING_TO_START);
    } else if (_target) {
        _target->_pInitialisationState(InitialisationState::WAITING_TO_START);
    }
    InitialisationObject::OnCreate();
}

void InitialisationProxy::OnDestroy() {
    if (ITarget* target = _pTarget()) target->_pInitialisationState(InitialisationState::FINISHED);
    InitialisationObject::OnDestroy();
}

void InitialisationProxy::startInitialising() {
    if (TargetLost()) return;
    if (ITarget* target = _pTarget()) {
        target->OnStartInitialising();
        _currentState = target->_pInitialisationState();
        return;
    }
    // No usable target (none set, or one that is not an ITarget, already reported): there
    // is nothing to wait for, and waiting would keep the whole start-up from finishing.
    _currentState = InitialisationState::FINISHED;
}

InitialisationState InitialisationProxy::updateInitialisation() {
    if (TargetLost()) return _currentState;
    if (ITarget* target = _pTarget()) {
        _currentState = target->OnUpdateInitialising();
        return _currentState;
    }
    return _currentState;
}
