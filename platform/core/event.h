#pragma once
// An ordered multicast event.
//
// Listeners are called in the order they were added. A raise calls the list as it was
// when the raise began: listeners added or removed during a raise take effect from the
// next raise: a change made while a raise holds the list copies it first. Raising
// allocates nothing. Removing a listener that is not there is harmless.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// Identifies a lambda listener for removal.
struct ListenerToken {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(ListenerToken a, ListenerToken b) { return a.id == b.id; }
};

namespace detail {
std::uint64_t NextListenerId();

// An (object, member function) pair as comparable bytes.
struct MemberKey {
    const void* object = nullptr;
    unsigned char method[2 * sizeof(void*)] = {};
    bool operator==(const MemberKey& o) const {
        return object == o.object && std::memcmp(method, o.method, sizeof(method)) == 0;
    }
};

template <class C, class M>
MemberKey MakeMemberKey(const C* object, M method) {
    static_assert(sizeof(M) <= sizeof(MemberKey::method), "unexpected member pointer size");
    MemberKey key;
    key.object = object;
    std::memcpy(key.method, &method, sizeof(M));
    return key;
}
}  // namespace detail

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    // Copying an event does not copy its listeners (they subscribed to the original).
    Event(const Event&) : Event() {}
    Event& operator=(const Event&) { return *this; }

    ListenerToken Add(Handler handler) {
        ListenerToken token{detail::NextListenerId()};
        Modify([&](List& list) { list.push_back(Entry{token.id, {}, &CallHandler, std::move(handler)}); });
        return token;
    }

    // Member listeners are stored as plain (object, method) data: adding one allocates
    // nothing once the list has room, which matters for pooled objects that subscribe at
    // every enable.
    template <class C>
    void Add(C* object, void (C::*method)(Args...)) {
        Modify([&](List& list) {
            list.push_back(Entry{0, detail::MakeMemberKey(object, method), &CallMember<C>, {}});
        });
    }

    void Remove(ListenerToken token) {
        if (!token) return;
        RemoveLast([&](const Entry& e) { return e.token == token.id; });
    }

    template <class C>
    void Remove(C* object, void (C::*method)(Args...)) {
        const auto key = detail::MakeMemberKey(object, method);
        RemoveLast([&](const Entry& e) { return e.token == 0 && e.key == key; });
    }

    void Clear() { _list.reset(); }
    std::size_t Count() const { return _list ? _list->size() : 0; }
    bool Empty() const { return Count() == 0; }

    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot = _list;  // keeps this list alive and unedited
        if (!snapshot) return;
        for (const Entry& e : *snapshot) e.call(e, args...);
    }
    void operator()(Args... args) const { Raise(args...); }

private:
    struct Entry {
        std::uint64_t token;
        detail::MemberKey key;
        void (*call)(const Entry&, Args...);
        Handler handler;
    };
    using List = std::vector<Entry>;

    static void CallHandler(const Entry& e, Args... args) { e.handler(args...); }

    template <class C>
    static void CallMember(const Entry& e, Args... args) {
        void (C::*method)(Args...);
        std::memcpy(&method, e.key.method, sizeof(method));
        (static_cast<C*>(const_cast<void*>(e.key.object))->*method)(args...);
    }

    // Edits in place unless a raise holds the current list, which then stays as it was.
    template <class F>
    void Modify(F&& change) {
        if (!_list) _list = std::make_shared<List>();
        else if (_list.use_count() > 1) _list = std::make_shared<List>(*_list);
        change(*_list);
    }

    // Like multicast delegates, removal takes the most recently added match.
    template <class Pred>
    void RemoveLast(Pred pred) {
        if (!_list) return;
        for (std::size_t i = _list->size(); i-- > 0;) {
            if (pred((*_list)[i])) {
                Modify([&](List& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(i)); });
                return;
            }
        }
    }

    std::shared_ptr<List> _list;
};

}  // namespace platform
