#pragma once
// A one-slot registry for services that register themselves by type.

#include <string>

#include "framework/startup/singleton_slot.h"
#include "platform/core/log.h"
#include "platform/data/type_info.h"

template <class T>
class Facades {
public:
    // Stores `instance`; overwriting a held instance with another warns. Null clears.
    static void Register(T* instance) {
        if (instance && Get()) {
            platform::Log::Warning("Overwritten pre-existing singleton reference for " +
                                   platform::TypeOf<T>().fullName);
        }
        Slot() = instance;
    }
    static T* Instance() { return Get(); }

private:
    static SingletonSlot<T>& Slot() {
        static SingletonSlot<T> _instance{};
        return _instance;
    }
    static T* Get() { return detail::SingletonSlotOf<T>::Get(Slot()); }
};
