#include "platform/time/routine.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/time/time.h"

namespace platform {

struct RoutineState {
    std::uint64_t serial = 0;        // 0 while free
    Routine::Handle outer;           // the started routine (owns the chain)
    co::coroutine_handle<> current;  // the innermost routine running in the chain
    Ref<Object> owner;
    bool hasOwner = false;
    // The owner's list of its routines (stopping them visits its own only).
    const Object* listedOn = nullptr;
    RoutineState* ownerPrev = nullptr;
    RoutineState* ownerNext = nullptr;
    std::size_t slot = 0;  // place in the running list
    bool stopped = false;
    bool running = false;  // inside a resume
    bool handOff = false;  // the chain's current routine changed inside a resume: resume it next
    WaitKind wait = WaitKind::None;
    double waitValue = 0;  // frame number or time to resume at
    std::function<bool()> until;
};

namespace {

struct SchedulerState {
    std::vector<std::unique_ptr<RoutineState>> states;  // pooled
    std::vector<RoutineState*> free;
    // In start order. A finished routine leaves a hole (null), so that ending one costs the
    // same however many run; the holes are closed when no pass is walking the list.
    std::vector<RoutineState*> running;
    std::size_t holes = 0;
    int passes = 0;  // resume passes under way
    // The first of each owner's routines; the rest hang off it.
    std::unordered_map<const Object*, RoutineState*> heads;
    std::uint64_t nextSerial = 1;
};

SchedulerState& S() {
    static SchedulerState s;
    return s;
}

RoutineState* Allocate() {
    auto& s = S();
    if (!s.free.empty()) {
        RoutineState* st = s.free.back();
        s.free.pop_back();
        return st;
    }
    s.states.push_back(std::make_unique<RoutineState>());
    return s.states.back().get();
}

void Compact() {
    auto& s = S();
    if (s.passes > 0 || s.holes == 0) return;
    std::size_t out = 0;
    for (RoutineState* st : s.running) {
        if (!st) continue;
        st->slot = out;
        s.running[out++] = st;
    }
    s.running.resize(out);
    s.holes = 0;
}

void Unlist(RoutineState* st) {
    const Object* owner = st->listedOn;
    if (!owner) return;
    if (st->ownerPrev) {
        st->ownerPrev->ownerNext = st->ownerNext;
    } else if (st->ownerNext) {
        S().heads[owner] = st->ownerNext;
    } else {
        S().heads.erase(owner);
    }
    if (st->ownerNext) st->ownerNext->ownerPrev = st->ownerPrev;
    st->listedOn = nullptr;
    st->ownerPrev = st->ownerNext = nullptr;
}

void Free(RoutineState* st) {
    if (st->outer) st->outer.destroy();
    st->outer = {};
    st->current = {};
    st->owner = nullptr;
    st->hasOwner = false;
    st->stopped = false;
    st->running = false;
    st->handOff = false;
    st->wait = WaitKind::None;
    st->until = nullptr;
    st->serial = 0;
}

std::string OwnerName(const RoutineState* st) {
    if (Object* o = st->owner.get()) return o->OwnerLabel();
    return st->hasOwner ? std::string("a destroyed component") : std::string("the engine");
}

// Resumes the chain once. Returns false when the routine is over.
bool ResumeOnce(RoutineState* st) {
    st->wait = WaitKind::None;
    st->running = true;
    st->current.resume();
#ifdef EVOLVE_ROUTINE_HANDOFF_LOOP
    while (st->handOff && !st->outer.done()) {
        st->handOff = false;
        st->current.resume();
    }
    st->handOff = false;
#endif
    st->running = false;
    auto& promise = st->outer.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            Log::Exception("Exception in a routine of " + OwnerName(st) + ": " + e.what());
        } catch (...) {
            Log::Exception("Exception in a routine of " + OwnerName(st) + ": unknown exception");
        }
        return false;
    }
    return !st->outer.done() && !st->stopped;
}

bool WaitOver(RoutineState* st) {
    switch (st->wait) {
        case WaitKind::None: return true;
        case WaitKind::NextFrame: return static_cast<double>(Time::frameCount()) >= st->waitValue;
        case WaitKind::Seconds: return Time::time() >= st->waitValue;
        case WaitKind::SecondsRealtime: return Time::unscaledTime() >= st->waitValue;
        case WaitKind::EndOfFrame: return false;
        case WaitKind::Until: return !st->until || st->until();
    }
    return true;
}

void Finish(RoutineState* st) {
    auto& s = S();
    s.running[st->slot] = nullptr;
    ++s.holes;
    Unlist(st);
    Free(st);
    s.free.push_back(st);
    if (s.holes * 2 > s.running.size()) Compact();
}

}  // namespace

// ---- promise and awaiting ---------------------------------------------------------

#ifdef EVOLVE_ROUTINE_HANDOFF_LOOP

void Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (!p.parent) return;
    if (p.state) {
        p.state->current = p.parent;
        p.state->handOff = true;
    } else {
        p.parent.resume();  // awaited outside the scheduler: nothing else would resume it
    }
}

void Routine::await_suspend(co::coroutine_handle<> awaiting) {
    RoutineState* st = detail::StateOf(awaiting);
    auto& p = _handle.promise();
    p.parent = awaiting;
    p.state = st;
    if (st) {
        st->current = _handle;
        st->handOff = true;
    } else {
        _handle.resume();
    }
}

#else

co::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.parent) {
        if (p.state) p.state->current = p.parent;
        return p.parent;
    }
    return co::noop_coroutine();
}

co::coroutine_handle<> Routine::await_suspend(co::coroutine_handle<> awaiting) {
    RoutineState* st = detail::StateOf(awaiting);
    auto& p = _handle.promise();
    p.parent = awaiting;
    p.state = st;
    if (st) st->current = _handle;
    return _handle;
}

#endif

void Routine::await_resume() {
    if (_handle && _handle.promise().error) std::rethrow_exception(_handle.promise().error);
}

namespace detail {

RoutineState* StateOf(co::coroutine_handle<> h) { return Routine::Handle::from_address(h.address()).promise().state; }

void SetWait(co::coroutine_handle<> h, WaitKind kind, double value) {
    RoutineState* st = StateOf(h);
    if (!st) return;
    st->wait = kind;
    switch (kind) {
        case WaitKind::NextFrame: st->waitValue = static_cast<double>(Time::frameCount() + 1); break;
        case WaitKind::Seconds: st->waitValue = Time::time() + value; break;
        case WaitKind::SecondsRealtime: st->waitValue = Time::unscaledTime() + value; break;
        default: st->waitValue = 0; break;
    }
}

void SetWaitUntil(co::coroutine_handle<> h, std::function<bool()> predicate) {
    RoutineState* st = StateOf(h);
    if (!st) return;
    st->wait = WaitKind::Until;
    st->until = std::move(predicate);
}

}  // namespace detail

// ---- handles ----------------------------------------------------------------------

bool RoutineHandle::IsRunning() const {
    return _state && _state->serial == _serial && _serial != 0 && !_state->stopped;
}

void RoutineHandle::Stop() { RoutineScheduler::Stop(*this); }

// ---- scheduler --------------------------------------------------------------------

RoutineHandle RoutineScheduler::Start(Object* owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    auto& s = S();
    RoutineState* st = Allocate();
    st->serial = s.nextSerial++;
    st->outer = h;
    st->current = h;
    st->owner = owner;
    st->hasOwner = owner != nullptr;
    if (owner) {
        RoutineState*& head = s.heads[owner];
        st->listedOn = owner;
        st->ownerNext = head;
        if (head) head->ownerPrev = st;
        head = st;
    }
    h.promise().state = st;
    const RoutineHandle handle(st, st->serial);
    st->slot = s.running.size();
    s.running.push_back(st);
    // Runs at once up to its first wait.
    if (!ResumeOnce(st)) Finish(st);
    return handle;
}

void RoutineScheduler::Stop(RoutineHandle& handle) {
    if (!handle.IsRunning()) return;
    RoutineState* st = handle._state;
    st->stopped = true;
    // A routine that stops itself is freed once it suspends.
    if (!st->running) Finish(st);
    handle = {};
}

namespace {
std::uint64_t s_ownerStopVisits = 0;
}  // namespace

std::uint64_t RoutineScheduler::OwnerStopVisits() { return s_ownerStopVisits; }

void RoutineScheduler::StopAllOwnedBy(const Object* owner) {
    auto& heads = S().heads;
    // Each turn takes the head off the list (ending one routine may end others of the same
    // owner, so nothing is read ahead).
    for (auto it = heads.find(owner); it != heads.end(); it = heads.find(owner)) {
        RoutineState* st = it->second;
        ++s_ownerStopVisits;
        if (st->running) {
            // Inside its own resume: it is freed once it suspends, and no longer answers to
            // an owner that may be going away.
            st->stopped = true;
            Unlist(st);
        } else {
            Finish(st);
        }
    }
}

namespace {
// Resumes the routines present now whose wait `ready` accepts; routines started during
// the pass ran already and wait for the next one.
template <class Ready>
void ResumeWhere(Ready ready) {
    auto& s = S();
    ++s.passes;
    const std::size_t n = s.running.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState* st = s.running[i];
        if (!st) continue;
        if (st->stopped || (st->hasOwner && !st->owner)) {
            Finish(st);
            continue;
        }
        if (!ready(st)) continue;
        if (!ResumeOnce(st)) Finish(st);
    }
    --s.passes;
    Compact();
}
}  // namespace

void RoutineScheduler::ResumeFrameWaits() {
    ResumeWhere([](RoutineState* st) { return st->wait != WaitKind::EndOfFrame && WaitOver(st); });
}

void RoutineScheduler::ResumeEndOfFrameWaits() {
    ResumeWhere([](RoutineState* st) { return st->wait == WaitKind::EndOfFrame; });
}

void RoutineScheduler::StopAll() {
    auto& s = S();
    while (s.running.size() > s.holes) {
        ++s.passes;  // the list is walked here: no compaction under it
        for (std::size_t i = s.running.size(); i-- > 0;)
            if (RoutineState* st = s.running[i]) Finish(st);
        --s.passes;
        Compact();
    }
}

std::size_t RoutineScheduler::RunningCount() {
    const auto& s = S();
    return s.running.size() - s.holes;
}

}  // namespace platform
