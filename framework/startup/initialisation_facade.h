#pragma once
// Runs the start-up jobs of the loaded scenes: its direct children when it starts, and
// every InitialisationObject created later. Each job starts once the jobs it depends on
// have finished; the running ones are stepped once per frame; one-shot listeners hear
// when all have finished.

#include <memory>
#include <string>
#include <vector>

#include "framework/startup/initialisation_object.h"
#include "framework/startup/job_manager.h"
#include "framework/startup/quarro_mono_singleton.h"
#include "platform/core/event.h"

class InitialisationFacade : public QuarroMonoSingleton<InitialisationFacade>, public JobManager::IOwner {
public:
    static constexpr bool DO_DEBUG = false;

    InitialisationFacade();
    ~InitialisationFacade() override;

    // True when there is no job manager yet or it has no unfinished jobs.
    bool _pHasFinished() const;
    // One-shot: listeners run the next time all jobs finish, then are dropped. One added
    // while everything has already finished waits for the next finish.
    platform::Event<>& _pOnFinished() { return *_onFinished; }

    void addToQueue(InitialisationObject* obj);
    void removeFromQueue(InitialisationObject* obj);

    // Compares two object names for the number-prefix order: unnumbered names first (all
    // equal), numbered names as dotted version numbers. Negative, 0 or positive.
    static int CompareNumberPrefix(const std::string& a, const std::string& b);

    // ---- JobManager::IOwner
    std::string _pName() const override { return "InitialisationFacade"; }
    bool _pCanStartJobs() const override { return _queueStarted; }

    JobManager* _pJobManager() const { return _jobManager.get(); }
    const std::vector<platform::Ref<InitialisationObject>>& _pObjects() const { return _objects; }
    float _pQueueStartTime() const { return _queueStartTime; }

    void OnInitialise() override;
    void OnStart() override;
    void OnUpdate() override;

    static void Describe(platform::TypeBuilder<InitialisationFacade>& t);

private:
    void OrderByNumberPrefix();
    void OnAllJobsFinished();
    static void DebugLog(const std::string& message);

    bool _orderByNumberPrefix = false;
    float _queueStartTime = 0;
    bool _queueStarted = false;  // not _queueStartTime > 0: a start at time 0 must still run jobs
    std::unique_ptr<JobManager> _jobManager;
    std::vector<platform::Ref<InitialisationObject>> _objects;
    std::unique_ptr<platform::Event<>> _onFinished;
};
