/*
 * Runs the InitialisationObjects on its child objects, and others passed to addToQueue, as jobs
 * with dependencies. OnInitialise builds the job manager, OnStart queues the children and OnUpdate
 * drives the manager until it reports all jobs finished, which raises the finished event. With
 * _orderByNumberPrefix set, the list is also sorted by the numbers that begin the object names,
 * and dependencies are added along that order before a new object is handed to the manager.
 */
#include "framework/startup/initialisation_facade.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/time/time.h"

// The event exists from construction, so listeners can subscribe before OnInitialise has run.
InitialisationFacade::InitialisationFacade() : _onFinished(std::make_unique<platform::Event<>>()) {}

InitialisationFacade::~InitialisationFacade() = default;

void InitialisationFacade::Describe(platform::TypeBuilder<InitialisationFacade>& t) {
    QuarroMonoSingleton<InitialisationFacade>::Describe(t);
    t.Field("_orderByNumberPrefix", &InitialisationFacade::_orderByNumberPrefix);
}

void InitialisationFacade::DebugLog(const std::string& message) {
    if constexpr (DO_DEBUG) platform::Log::Info("[InitialisationFacade] " + message);
    else (void)message;
}

// Without a job manager there is nothing to wait for, so this counts as finished.
bool InitialisationFacade::_pHasFinished() const { return !_jobManager || _jobManager->_pHasAllJobsFinished(); }

void InitialisationFacade::OnInitialise() {
    QuarroMonoSingleton<InitialisationFacade>::OnInitialise();
    _jobManager = std::make_unique<JobManager>(this);
    if constexpr (DO_DEBUG) {
        _jobManager->_pOnJobStarting().Add(
            [](JobManager::IJob* job) { DebugLog("Starting job '" + job->_pName() + "'"); });
        _jobManager->_pOnJobStarted().Add(
            [](JobManager::IJob* job) { DebugLog("Job '" + job->_pName() + "' started"); });
        _jobManager->_pOnJobFinished().Add(
            [](JobManager::IJob* job) { DebugLog("Job '" + job->_pName() + "' finished"); });
    }
    _jobManager->_pOnAllJobsFinished().Add([this] { OnAllJobsFinished(); });
    _objects.clear();
}

void InitialisationFacade::OnStart() {
    _queueStartTime = static_cast<float>(platform::Time::realtimeSinceStartup());
    _queueStarted = true;
    // Copy the child list: queueing may create or reorder objects.
    std::vector<platform::Ref<InitialisationObject>> children;
    for (platform::Transform* child : transform().children())
        children.emplace_back(child->sceneObject().GetComponent<InitialisationObject>());
    // An entry is null when the child has no InitialisationObject or it was destroyed while
    // earlier ones were queued.
    for (auto& child : children)
        if (child) addToQueue(child.get());
}

void InitialisationFacade::OnUpdate() {
    if (_jobManager) _jobManager->Update();
}

void InitialisationFacade::addToQueue(InitialisationObject* obj) {
    if (!obj) return;
    auto has = std::find_if(_objects.begin(), _objects.end(),
                            [&](const platform::Ref<InitialisationObject>& o) { return o.get() == obj; });
    if (has == _objects.end()) {
        _objects.emplace_back(obj);
        // Sorting adds dependencies to the objects, so it has to happen before _pInitDepends is
        // read below.
        if (_orderByNumberPrefix) OrderByNumberPrefix();
    }
    if (!_jobManager) return;
    if constexpr (DO_DEBUG) DebugLog("Added new init job [" + obj->sceneObject().name() + "]");
    _jobManager->RegisterJob(obj, false);
    for (const auto& dep : obj->_pInitDepends())
        if (dep) _jobManager->AddDependency(obj, dep.get());
    // Enabled last, so the job cannot start before its dependencies are known to the manager.
    _jobManager->EnableJob(obj);
}

void InitialisationFacade::removeFromQueue(InitialisationObject* obj) {
    if (!obj) return;
    if (_jobManager) _jobManager->UnregisterJob(obj);
    // Also drops entries whose object has been destroyed.
    _objects.erase(std::remove_if(_objects.begin(), _objects.end(),
                                  [&](const platform::Ref<InitialisationObject>& o) { return !o || o.get() == obj; }),
                   _objects.end());
}

namespace {
bool IsNumbered(const std::string& name) { return !name.empty() && name[0] >= '0' && name[0] <= '9'; }

// Compares the runs of decimal digits starting at ia and ib by value (an empty run is
// 0), without converting: a long run cannot overflow.
int CompareDigitRuns(const std::string& a, std::size_t& ia, const std::string& b, std::size_t& ib) {
    auto run = [](const std::string& s, std::size_t& i, std::size_t& start, std::size_t& end) {
        while (i < s.size() && s[i] == '0') ++i;  // leading zeros do not count
        start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        end = i;
    };
    std::size_t as = 0, ae = 0, bs = 0, be = 0;
    run(a, ia, as, ae);
    run(b, ib, bs, be);
    const std::size_t al = ae - as, bl = be - bs;
    // Without leading zeros the longer run is the larger number: 10 against 9 is two digits
    // against one. Runs of equal length compare correctly as text, such as 12 before 19.
    if (al != bl) return al < bl ? -1 : 1;
    const int c = a.compare(as, al, b, bs, bl);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
}  // namespace

int InitialisationFacade::CompareNumberPrefix(const std::string& a, const std::string& b) {
    const bool na = IsNumbered(a), nb = IsNumbered(b);
    if (!na || !nb) {
        if (na == nb) return 0;
        return na ? 1 : -1;  // unnumbered first
    }
    std::size_t ia = 0, ib = 0;
    for (;;) {
        if (const int c = CompareDigitRuns(a, ia, b, ib); c != 0) return c;
        const bool dotA = ia < a.size() && a[ia] == '.';
        const bool dotB = ib < b.size() && b[ib] == '.';
        if (dotA) {
            ++ia;
            if (dotB) ++ib;
        } else if (dotB) {
            ++ib;
        } else {
            return 0;
        }
    }
}

void InitialisationFacade::OrderByNumberPrefix() {
    // Stable, so objects with equal or no numbers keep their order. A destroyed object gets an
    // empty name and sorts to the unnumbered front, so it cannot break the chain below.
    std::stable_sort(_objects.begin(), _objects.end(),
                     [](const platform::Ref<InitialisationObject>& x, const platform::Ref<InitialisationObject>& y) {
                         const std::string nx = x ? x->sceneObject().name() : std::string();
                         const std::string ny = y ? y->sceneObject().name() : std::string();
                         return CompareNumberPrefix(nx, ny) < 0;
                     });
    // Chain the numbered objects: each waits for the one before it.
    bool inNumbered = false;
    // From a sorted Audio, 1_Config, 2_Login, only 2_Login is given a dependency, on 1_Config;
    // unnumbered objects and the first numbered one get none here.
    for (std::size_t i = 0; i < _objects.size(); ++i) {
        InitialisationObject* obj = _objects[i].get();
        if (!obj) continue;
        if (inNumbered) {
            if (InitialisationObject* previous = _objects[i - 1].get()) obj->AddInitialisationDependency(previous);
        } else if (IsNumbered(obj->sceneObject().name())) {
            inNumbered = true;
        }
    }
}

void InitialisationFacade::OnAllJobsFinished() {
    if constexpr (DO_DEBUG) {
        DebugLog("All jobs finished. Time taken: [" +
                 std::to_string(platform::Time::realtimeSinceStartup() - _queueStartTime) + "] secs.");
    }
    // Swap in a fresh list before calling: a listener that subscribes again waits for the
    // next finish instead of being dropped with this round.
    std::unique_ptr<platform::Event<>> firing = std::move(_onFinished);
    _onFinished = std::make_unique<platform::Event<>>();
    // The old list lives in this local until Raise returns and then goes with its listeners, so a
    // subscription fires at most once.
    firing->Raise();
}
