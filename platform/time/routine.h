#pragma once
// Resumable routines on C++ coroutines.
//
//     Routine Blink(float seconds) {
//         co_await WaitForSeconds{seconds};
//         ...
//         co_await NextFrame{};
//     }
//     RoutineHandle h = component->StartRoutine(Blink(2));
//
// A routine started on a component runs at once up to its first wait; the engine then
// resumes it once per frame when its wait is over. It dies with its owner (the owner is
// destroyed or its object deactivated). A routine can wait for another routine with
// `co_await Other();`. An exception that escapes a routine is logged with the owner's
// name and ends that routine only.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/core/object.h"

namespace platform {

struct RoutineState;

// A routine that awaits another hands over to it, and back at the end. Natively that is a
// symmetric transfer (the awaiter returns the next handle); clang makes it a tail call,
// which WebAssembly has no instruction for, so the browser build hands over through the
// scheduler: the awaiter suspends and the scheduler resumes the chain's next routine.
#if defined(__EMSCRIPTEN__) && !defined(EVOLVE_ROUTINE_HANDOFF_LOOP)
#define EVOLVE_ROUTINE_HANDOFF_LOOP 1
#endif
#ifdef EVOLVE_ROUTINE_HANDOFF_LOOP
using RoutineHandOff = void;
#else
using RoutineHandOff = co::coroutine_handle<>;
#endif

enum class WaitKind { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until };

class Routine {
public:
    struct promise_type;
    using Handle = co::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineState* state = nullptr;
        co::coroutine_handle<> parent;  // the routine waiting for this one, if nested
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            RoutineHandOff await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            _handle = std::exchange(o._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    explicit operator bool() const { return static_cast<bool>(_handle); }
    Handle release() { return std::exchange(_handle, {}); }

    // Awaiting a routine runs it inside the awaiting one until it ends.
    bool await_ready() const noexcept { return !_handle || _handle.done(); }
    RoutineHandOff await_suspend(co::coroutine_handle<> awaiting);
    void await_resume();

private:
    explicit Routine(Handle h) : _handle(h) {}
    void Reset() {
        if (_handle) _handle.destroy();
        _handle = {};
    }
    Handle _handle;
};

// Identifies a started routine; reads as not running once it ended or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    void Stop();

private:
    friend class RoutineScheduler;
    RoutineHandle(RoutineState* state, std::uint64_t serial) : _state(state), _serial(serial) {}
    RoutineState* _state = nullptr;
    std::uint64_t _serial = 0;
};

// ---- waits ------------------------------------------------------------------------

namespace detail {
RoutineState* StateOf(co::coroutine_handle<> h);
void SetWait(co::coroutine_handle<> h, WaitKind kind, double value);
void SetWaitUntil(co::coroutine_handle<> h, std::function<bool()> predicate);
}  // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(co::coroutine_handle<> h) const { detail::SetWait(h, WaitKind::NextFrame, 0); }
    void await_resume() const noexcept {}
};

// Game time (scaled by the time scale).
struct WaitForSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(co::coroutine_handle<> h) const { detail::SetWait(h, WaitKind::Seconds, seconds); }
    void await_resume() const noexcept {}
};

// Unscaled time.
struct WaitForSecondsRealtime {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(co::coroutine_handle<> h) const { detail::SetWait(h, WaitKind::SecondsRealtime, seconds); }
    void await_resume() const noexcept {}
};

// After this frame's rendering and GUI.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(co::coroutine_handle<> h) const { detail::SetWait(h, WaitKind::EndOfFrame, 0); }
    void await_resume() const noexcept {}
};

// Resumes in the first frame (checked once per frame) in which the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return false; }
    void await_suspend(co::coroutine_handle<> h) { detail::SetWaitUntil(h, std::move(condition)); }
    void await_resume() const noexcept {}
};

// An asynchronous operation (scene loads, requests) that routines can wait for.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    bool isDone() const { return _done; }
    float progress() const { return _progress; }

    void SetProgress(float p) { _progress = p; }
    void Complete() {
        _progress = 1.0f;
        _done = true;
    }

private:
    bool _done = false;
    float _progress = 0.0f;
};

// `co_await op;` for a shared operation.
struct WaitForOperation {
    std::shared_ptr<AsyncOperation> op;
    bool await_ready() const { return !op || op->isDone(); }
    void await_suspend(co::coroutine_handle<> h) const {
        auto o = op;
        detail::SetWaitUntil(h, [o] { return o->isDone(); });
    }
    void await_resume() const noexcept {}
};
inline WaitForOperation operator co_await(const std::shared_ptr<AsyncOperation>& op) { return WaitForOperation{op}; }

// ---- scheduler --------------------------------------------------------------------

class RoutineScheduler {
public:
    // Starts `routine` owned by `owner` (may be null for engine-owned routines) and runs
    // it up to its first wait before returning.
    static RoutineHandle Start(Object* owner, Routine routine);
    static void Stop(RoutineHandle& handle);
    // Visits the owner's own routines only: tearing down many owners is linear.
    static void StopAllOwnedBy(const Object* owner);

    // Called by the frame loop.
    static void ResumeFrameWaits();
    static void ResumeEndOfFrameWaits();
    static void StopAll();
    static std::size_t RunningCount();
    // Routine states examined by StopAllOwnedBy since start-up (its cost, as a count).
    static std::uint64_t OwnerStopVisits();
};

}  // namespace platform
