/*
 * Ties a job component's lifetime to the facade's queue and turns its state field into what the
 * job manager polls: creation queues the job, destruction marks it finished and takes it out, and
 * the two stepping calls run the subclass hooks and read or store the state they leave.
 */
#include "framework/startup/initialisation_object.h"

#include <algorithm>

#include "framework/startup/initialisation_facade.h"
#include "platform/core/log.h"

void InitialisationObject::OnCreate() {
    if (InitialisationFacade* facade = InitialisationFacade::_pInstance()) facade->addToQueue(this);
    _currentState = InitialisationState::WAITING_TO_START;
}

void InitialisationObject::OnDestroy() {
    _currentState = InitialisationState::FINISHED;
    // Unregistering releases every job that waited for this one.
    if (InitialisationFacade::_pExists()) InitialisationFacade::_pInstance()->removeFromQueue(this);
}

void InitialisationObject::AddInitialisationDependency(InitialisationObject* newDep) {
    auto has = std::find_if(_initDepends.begin(), _initDepends.end(),
                            [&](const platform::Ref<InitialisationObject>& d) { return d.get() == newDep; });
    if (has != _initDepends.end()) return;
    if (_currentState == InitialisationState::FINISHED) {
        platform::Log::Warning(std::string(LOG_TAG) +
                               "Adding dependency: New dependency will have no effect because initialisaion has "
                               "already finished");
    }
    _initDepends.emplace_back(newDep);
}

bool InitialisationObject::Start() {
    startInitialising();
    // A job whose hook leaves it in WAITING_TO_START has not started, so the manager calls Start
    // again on a later step.
    return _currentState != InitialisationState::WAITING_TO_START;
}

void InitialisationObject::Update() { _currentState = updateInitialisation(); }
