/*
 * Moves enabled jobs along their states. Update walks the list and recounts what is left, StepJob
 * starts or updates one job, and FinishCheck decides whether it may end. A dependency is a plain
 * pointer to another job's JobData. Job methods and listeners may unregister jobs mid-step, so
 * StepJob tests _unregistered before carrying on.
 */
#include "framework/startup/job_manager.h"

#include <algorithm>

JobManager::JobManager(IOwner* owner) : _owner(owner) {}

JobManager::~JobManager() = default;

void JobManager::RegisterJob(IJob* job, bool enable) {
    if (!job) return;
    if (_jobDataDict.find(job) == _jobDataDict.end()) {
        _jobs.push_back(job);
        _jobDataDict.emplace(job, std::make_shared<JobData>());
    }
    if (enable) EnableJob(job);
}

void JobManager::EnableJob(IJob* job) {
    auto it = _jobDataDict.find(job);
    if (it == _jobDataDict.end()) return;
    // Only a NULL_ job is enabled, so a repeated call neither restarts a finished job nor counts
    // it twice.
    if (it->second->_state == EJobState::NULL_) {
        it->second->_state = EJobState::WAITING_TO_START;
        ++_numUnfinishedJobs;
    }
}

void JobManager::AddDependency(IJob* job, IJob* dep) {
    if (!job || !dep) return;
    auto it = _jobDataDict.find(job);
    if (it == _jobDataDict.end()) return;
    // An unknown dependency is registered but not enabled. NULL_ counts as unfinished, so job
    // cannot start until dep is enabled and finishes, or is removed or unregistered.
    RegisterJob(dep, false);
    JobData* depData = _jobDataDict[dep].get();
    auto& deps = _jobDataDict[job]->_dependencies;  // re-read: registering may rehash
    if (std::find(deps.begin(), deps.end(), depData) == deps.end()) deps.push_back(depData);
}

void JobManager::RemoveDependency(IJob* job, IJob* dep) {
    auto it = _jobDataDict.find(job);
    auto dit = _jobDataDict.find(dep);
    if (it == _jobDataDict.end() || dit == _jobDataDict.end()) return;
    auto& deps = it->second->_dependencies;
    deps.erase(std::remove(deps.begin(), deps.end(), dit->second.get()), deps.end());
}

void JobManager::UnregisterJob(IJob* job) {
    auto it = _jobDataDict.find(job);
    if (it == _jobDataDict.end()) return;
    JobData* data = it->second.get();
    // Other records hold raw pointers to this one, so they are cleared before it can be freed;
    // this also releases the jobs that waited for it.
    for (auto& entry : _jobDataDict) {
        auto& deps = entry.second->_dependencies;
        deps.erase(std::remove(deps.begin(), deps.end(), data), deps.end());
    }
    data->_unregistered = true;
    data->_dependencies.clear();
    _jobs.erase(std::remove(_jobs.begin(), _jobs.end(), job), _jobs.end());
    _jobDataDict.erase(it);
}

bool JobManager::IsRegistered(const IJob* job) const { return _jobDataDict.find(job) != _jobDataDict.end(); }

JobManager::EJobState JobManager::GetJobState(const IJob* job) const {
    auto it = _jobDataDict.find(job);
    return it == _jobDataDict.end() ? EJobState::NULL_ : it->second->_state;
}

bool JobManager::HasUnfinishedDependency(const JobData& data) {
    for (const JobData* dep : data._dependencies)
        if (dep->_state != EJobState::FINISHED) return true;
    return false;
}

void JobManager::Update() {
    const int32_t before = _numUnfinishedJobs;
    int32_t unfinished = 0;
    // By index, reading the list again at every step: jobs may unregister (or register
    // others) while they are stepped.
    for (std::size_t i = 0; i < _jobs.size(); ++i) {
        IJob* job = _jobs[i];
        auto it = _jobDataDict.find(job);
        if (it == _jobDataDict.end()) continue;
        if (it->second->_state == EJobState::FINISHED) continue;
        std::shared_ptr<JobData> hold = it->second;
        StepJob(job, *hold);
        if (!hold->_unregistered && hold->_state != EJobState::FINISHED) ++unfinished;
    }
    // The recount replaces EnableJob's running total and is how unregistered jobs leave it. If the
    // one unfinished job was unregistered since the last walk, before is 1, unfinished is 0 and
    // the event is raised.
    _numUnfinishedJobs = unfinished;
    if (before != 0 && unfinished == 0) _onAllJobsFinished.Raise();
}

void JobManager::StepJob(IJob* job, JobData& data) {
    const bool mayStart = !_owner || _owner->_pCanStartJobs();
    if (mayStart && data._state == EJobState::WAITING_TO_START && !HasUnfinishedDependency(data)) {
        _onJobStarting.Raise(job);
        if (data._unregistered) return;
        const bool started = job->Start();
        if (data._unregistered) return;
        if (started) {
            data._state = EJobState::RUNNING;
            _onJobStarted.Raise(job);
            if (data._unregistered) return;
        }
    }
    // Tested afresh, so a job started just above gets its first update in the same step.
    if (data._state == EJobState::RUNNING) {
        job->Update();
        if (data._unregistered) return;
        if (job->_pIsFinished()) FinishCheck(job, data);
    } else if (data._state == EJobState::WAITING_TO_FINISH) {
        FinishCheck(job, data);
    }
}

void JobManager::FinishCheck(IJob* job, JobData& data) {
    if (data._state != EJobState::RUNNING && data._state != EJobState::WAITING_TO_FINISH) return;
    // A dependency added while the job ran can hold it here: it gets no more updates and is
    // checked again on later walks until that dependency finishes.
    if (HasUnfinishedDependency(data)) {
        data._state = EJobState::WAITING_TO_FINISH;
        return;
    }
    data._state = EJobState::FINISHED;
    _onJobFinished.Raise(job);
}
