#pragma once
// The base of every start-up job: a component that queues itself with the
// InitialisationFacade when it is created and is run by the facade's job manager once
// the jobs it depends on have finished.
//
// A subclass signals that it has started by leaving WAITING_TO_START inside
// startInitialising() (INITIALISING, or FINISHED when the work is done at once), and
// for work over several frames returns FINISHED from updateInitialisation() when done.

#include <string>
#include <vector>

#include "framework/startup/initialisation_state.h"
#include "framework/startup/job_manager.h"
#include "platform/scene/scene_object.h"

class InitialisationObject : public platform::Component, public JobManager::IJob {
public:
    static constexpr const char* LOG_TAG = "[InitialisationObject] ";

    // Overrides call these first (the proxy's destruction handler calls it last).
    void OnCreate() override;
    void OnDestroy() override;

    virtual void startInitialising() {}
    virtual InitialisationState updateInitialisation() { return _currentState; }

    InitialisationState _pInitialisationState() const { return _currentState; }
    const std::vector<platform::Ref<InitialisationObject>>& _pInitDepends() const { return _initDepends; }

    // Appends a dependency unless it is already there (warns when this job has already
    // finished, where it can no longer hold anything up).
    void AddInitialisationDependency(InitialisationObject* newDep);

    // ---- JobManager::IJob (called by the job manager only)
    std::string _pName() const override { return sceneObject().name(); }
    bool Start() override;
    void Update() override;
    bool _pIsFinished() const override { return _currentState == InitialisationState::FINISHED; }

    // A template so that job classes without a Describe of their own still read
    // _initDepends from the scene data; classes with one call it (or Base<>) first.
    template <class T>
    static void Describe(platform::TypeBuilder<T>& t) {
        t.Field("_initDepends", &InitialisationObject::_initDepends);
    }

protected:
    std::vector<platform::Ref<InitialisationObject>> _initDepends;
    InitialisationState _currentState = InitialisationState::WAITING_TO_START;
};
