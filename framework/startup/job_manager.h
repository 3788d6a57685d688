#pragma once
// Frame-stepped jobs with dependencies, for any owner.
//
// Jobs are stepped once per Update in registration order. A job starts once every job it
// depends on has finished, is updated while running, and finishes once it reports so and
// its dependencies have finished too. A job can start, run and finish in one Update, and
// a later job whose dependencies finished earlier in the same walk starts in that Update.
// Jobs are held by plain pointer: a job must unregister itself before it goes away.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/event.h"
#include "platform/data/fields.h"

class JobManager {
public:
    static constexpr const char* LOG_TAG = "[JobManager] ";

    class IOwner {
    public:
        virtual ~IOwner() = default;
        virtual std::string _pName() const = 0;
        virtual bool _pCanStartJobs() const = 0;
    };

    class IJob {
    public:
        virtual ~IJob() = default;
        virtual std::string _pName() const = 0;
        // True when the job has started.
        virtual bool Start() = 0;
        virtual void Update() = 0;
        virtual bool _pIsFinished() const = 0;
    };

#define EVOLVE_JOB_MANAGER_JOB_STATE_MEMBERS(X) \
    X(NULL_, 0) /* registered, not enabled */   \
    X(WAITING_TO_START, 1)                      \
    X(RUNNING, 2)                               \
    X(WAITING_TO_FINISH, 3)                     \
    X(FINISHED, 4)
    EVOLVE_MEMBER_ENUM(EJobState, int32_t, EVOLVE_JOB_MANAGER_JOB_STATE_MEMBERS)

    explicit JobManager(IOwner* owner = nullptr);
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    void RegisterJob(IJob* job, bool enable);
    void EnableJob(IJob* job);
    void AddDependency(IJob* job, IJob* dep);
    void RemoveDependency(IJob* job, IJob* dep);
    void UnregisterJob(IJob* job);

    // The per-frame step.
    void Update();

    bool _pHasAllJobsFinished() const { return _numUnfinishedJobs == 0; }
    int32_t _pNumUnfinishedJobs() const { return _numUnfinishedJobs; }
    IOwner* _pOwner() const { return _owner; }

    platform::Event<IJob*>& _pOnJobStarting() { return _onJobStarting; }
    platform::Event<IJob*>& _pOnJobStarted() { return _onJobStarted; }
    platform::Event<IJob*>& _pOnJobFinished() { return _onJobFinished; }
    platform::Event<>& _pOnAllJobsFinished() { return _onAllJobsFinished; }

    // Inspection (tools and tests).
    bool IsRegistered(const IJob* job) const;
    // NULL_ for an unregistered job.
    EJobState GetJobState(const IJob* job) const;
    const std::vector<IJob*>& _pJobs() const { return _jobs; }

private:
    struct JobData {
        EJobState _state = EJobState::NULL_;
        std::vector<JobData*> _dependencies;
        bool _unregistered = false;
    };

    void StepJob(IJob* job, JobData& data);
    void FinishCheck(IJob* job, JobData& data);
    static bool HasUnfinishedDependency(const JobData& data);

    IOwner* _owner;
    std::vector<IJob*> _jobs;
    // Shared so that a job unregistered while it is being stepped keeps its record
    // until the step returns.
    std::unordered_map<const IJob*, std::shared_ptr<JobData>> _jobDataDict;
    platform::Event<IJob*> _onJobStarting;
    platform::Event<IJob*> _onJobStarted;
    platform::Event<IJob*> _onJobFinished;
    platform::Event<> _onAllJobsFinished;
    int32_t _numUnfinishedJobs = 0;
};

inline std::string ToString(JobManager::EJobState value) { return platform::EnumName(value); }
