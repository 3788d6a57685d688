#pragma once
// The storage of a one-instance holder: a weak handle for engine objects (so that a
// destroyed instance reads as empty instead of dangling), a plain pointer otherwise.

#include <type_traits>

#include "platform/core/object.h"

namespace detail {
template <class T, bool IsEngineObject = std::is_base_of_v<platform::Object, T>>
struct SingletonSlotOf {
    using type = T*;
    static T* Get(const type& slot) { return slot; }
};
template <class T>
struct SingletonSlotOf<T, true> {
    using type = platform::Ref<T>;
    static T* Get(const type& slot) { return slot.get(); }
};
}  // namespace detail

template <class T>
using SingletonSlot = typename detail::SingletonSlotOf<T>::type;
