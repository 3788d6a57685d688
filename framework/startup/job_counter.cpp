#include "framework/startup/job_counter.h"

#include <utility>

JobCounter::JobCounter(Action onBegin, Action onEnd) : _onBegin(std::move(onBegin)), _onEnd(std::move(onEnd)) {}

JobCounter::JobCounter(Action onEnd) : _onEnd(std::move(onEnd)) {}

void JobCounter::BeginJob(Action onEnd) {
    if (_count == 0) {
        _onNextEnd.clear();
        if (_onBegin) _onBegin();
    }
    if (onEnd) _onNextEnd.push_back(std::move(onEnd));
    ++_count;
}

void JobCounter::EndJob() {
    if (_count <= 0) return;
    --_count;
    if (_count != 0) return;
    // Cleared before running, so an action may open a new burst with its own one-shots.
    std::vector<Action> pending;
    pending.swap(_onNextEnd);
    for (auto& action : pending) action();
    if (_onEnd) _onEnd();
}

void JobCounter::Reset() {
    _count = 0;
    _onNextEnd.clear();
}
