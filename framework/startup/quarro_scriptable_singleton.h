#pragma once
// A data asset that exists once per application: the built-in resource named after the
// class, else the first matching asset of the QuarroScriptableObjectReference list, else
// (with a warning) a fresh asset with default values.

#include <memory>
#include <string>

#include "framework/startup/quarro_scriptable_object_reference.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"

template <class T>
class QuarroScriptableSingleton : public platform::DataAsset {
public:
    static T* _pInstance();
    static bool _pExists() { return Shared()._instance.get() != nullptr; }

    // Runs each time the instance is resolved.
    virtual void Initialise() {}

protected:
    QuarroScriptableSingleton() = default;

private:
    struct State {
        platform::Ref<T> _instance;
        std::unique_ptr<T> _fallback;  // the in-memory asset made when none was found
    };
    static State& Shared() {
        static State state = [] {
            platform::Engine::resetting().Add([] {
                Shared()._instance = nullptr;
                Shared()._fallback.reset();
            });
            return State{};
        }();
        return state;
    }
};

template <class T>
T* QuarroScriptableSingleton<T>::_pInstance() {
    State& s = Shared();
    if (!s._instance) {
        const platform::TypeInfo& type = platform::TypeOf<T>();
        T* found = platform::Resources::Load<T>(type.name);
        if (!found) found = QuarroScriptableObjectReference::GetScriptableObject<T>();
        if (!found) {
            platform::Log::Warning("QuarroScriptableSingleton instance of type [" + type.fullName +
                                   "] couldn't be found. Does it exist? Is it in a Resources folder, or has it "
                                   "been added to the QuarroScriptableObjectReference?");
            s._fallback = std::make_unique<T>();
            s._fallback->name(type.name);
            found = s._fallback.get();
        }
        s._instance = found;
        static_cast<QuarroScriptableSingleton<T>*>(found)->Initialise();
    }
    return s._instance.get();
}
