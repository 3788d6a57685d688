#pragma once
// A value holder for one instance: set only when empty, cleared only by its holder.

#include "framework/startup/singleton_slot.h"

template <class T>
class Singleton {
public:
    using Slot = SingletonSlot<T>;

    T* _pInstance() const { return detail::SingletonSlotOf<T>::Get(_instance); }
    // A non-null value is Set (kept only if empty); null unsets the held instance.
    void _pInstance(T* value) {
        if (value) Set(value);
        else Unset(_pInstance());
    }
    bool _pExists() const { return _pInstance() != nullptr; }

    bool Set(T* inst) { return Set(_instance, inst); }
    bool Unset(T* inst) { return Unset(_instance, inst); }

    // The same rules on a caller's own field.
    static bool Set(Slot& instanceRef, T* inst) {
        if (!inst || detail::SingletonSlotOf<T>::Get(instanceRef)) return false;
        instanceRef = inst;
        return true;
    }
    static bool Unset(Slot& instanceRef, T* inst) {
        if (!inst || detail::SingletonSlotOf<T>::Get(instanceRef) != inst) return false;
        instanceRef = nullptr;
        return true;
    }

private:
    Slot _instance{};
};
