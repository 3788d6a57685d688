#pragma once
// Counts nested open jobs so that work can run once when a burst of nested operations
// ends (for example writing a key list once per batch of changes).

#include <cstdint>
#include <functional>
#include <vector>

class JobCounter {
public:
    using Action = std::function<void()>;

    JobCounter(Action onBegin, Action onEnd);
    explicit JobCounter(Action onEnd);
    JobCounter() = default;

    // Opens a job. Leaving 0 drops the one-shot actions of an earlier burst and runs
    // _onBegin; `onEnd`, if given, runs once at the next return to 0.
    void BeginJob(Action onEnd = {});
    // Closes a job; at the return to 0 runs the one-shot actions, then _onEnd. Does
    // nothing when no job is open.
    void EndJob();

    // Forgets every open job and one-shot action without running anything (an owner
    // abandoning a burst whose jobs will never close).
    void Reset();

    bool _pHasJobs() const { return _count > 0; }
    int32_t _pCount() const { return _count; }

private:
    int32_t _count = 0;
    Action _onBegin;
    Action _onEnd;
    std::vector<Action> _onNextEnd;
};
