#pragma once
// An event with two listener lists: permanent listeners, called on every raise, and
// one-shot listeners, called on the next raise only and then dropped. AutoEvent<> takes
// no arguments; AutoEvent<A>, AutoEvent<A, B>, ... up to four.
//
// A raise calls the permanent listeners first, then detaches the whole one-shot list and
// calls it: a one-shot listener added while the event is being raised (even by a raise
// nested inside a listener) waits for the next raise. Once warm, raising allocates
// nothing. Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/event.h"

template <class... TArgs>
class AutoEvent {
public:
    static_assert(sizeof...(TArgs) <= 4, "AutoEvent takes at most four arguments");
    using Handler = typename platform::Event<TArgs...>::Handler;

    // The permanent listeners.
    platform::Event<TArgs...>& _pOnEvent() { return _onEvent; }
    platform::ListenerToken AddListener(Handler handler) { return _onEvent.Add(std::move(handler)); }
    void RemoveListener(platform::ListenerToken token) { _onEvent.Remove(token); }

    // The one-shot listeners.
    platform::ListenerToken AddNextListener(Handler handler) {
        const platform::ListenerToken token{platform::detail::NextListenerId()};
        _onNextEvent.push_back(OneShot{token.id, std::move(handler)});
        return token;
    }
    void RemoveNextListener(platform::ListenerToken token) {
        for (std::size_t i = _onNextEvent.size(); i-- > 0;) {
            if (_onNextEvent[i].id == token.id) {
                _onNextEvent.erase(_onNextEvent.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
    std::size_t _pNextListenerCount() const { return _onNextEvent.size(); }

    void OnEvent(TArgs... args) {
        _onEvent.Raise(args...);
        if (_onNextEvent.empty()) return;
        std::vector<OneShot> detached;
        detached.swap(_onNextEvent);
        for (OneShot& listener : detached) listener.handler(args...);
        // Hand the storage back for the next listeners, unless some arrived meanwhile.
        if (_onNextEvent.empty()) {
            detached.clear();
            detached.swap(_onNextEvent);
        }
    }

private:
    struct OneShot {
        std::uint64_t id;
        Handler handler;
    };

    platform::Event<TArgs...> _onEvent;
    std::vector<OneShot> _onNextEvent;
};
