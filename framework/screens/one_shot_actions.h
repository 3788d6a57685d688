#pragma once
// A list of callbacks that run once and are dropped. Running keeps both buffers, so a
// screen that shows and leaves again and again does not allocate for its completions;
// a callback may add to the list while it runs (the addition waits for the next run).

#include <cstddef>
#include <functional>
#include <vector>

class OneShotActions {
public:
    using Action = std::function<void()>;

    void Add(Action action) {
        if (action) _pending.push_back(std::move(action));
    }
    void Clear() { _pending.clear(); }
    // Makes room for `count` callbacks in both buffers ahead of need.
    void Reserve(std::size_t count) {
        _pending.reserve(count);
        _running.reserve(count);
    }
    bool Empty() const { return _pending.empty(); }

    // Takes the list, clears it and calls what it held, in the order added.
    void InvokeAndClear();

private:
    std::vector<Action> _pending;
    std::vector<Action> _running;
    bool _isRunning = false;
};
