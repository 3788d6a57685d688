#pragma once
// A component that exists once per application and is reached by its type.
//
// The instance is found among the loaded scene objects, copied from the built-in
// resource template named after the class, or created on a new object named after the
// class's full name. It survives scene loads by default, refuses (destroys) later
// duplicates unless the live instance adopts them, and runs OnInitialise once. Once the
// instance is destroyed for good no new one is made or accepted for the rest of the run
// (an engine reset starts a new run).

#include <string>

#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_object.h"

template <class T>
class QuarroMonoSingleton : public platform::Component {
public:
    // The instance, found or made on demand; null after the final destruction.
    static T* _pInstance();
    // Never creates an instance.
    static bool _pExists() { return Shared()._instance.get() != nullptr; }
    static bool _pIsInitialised() { return _pExists() && Shared()._hasBeenInitialised; }

    // Sets the service up. Overrides call the base first.
    virtual void OnInitialise() {}
    // Called on the live instance when another one is created: true keeps the newcomer
    // (the override then takes care of it), false has its scene object destroyed.
    virtual bool OnResolveSingletonConflict(T* /*newInstance*/) { return false; }

    // Overrides call these first.
    void OnCreate() override;
    void OnDestroy() override;

    // The authored settings; a subclass's Describe calls this first.
    static void Describe(platform::TypeBuilder<T>& t) {
        t.Field("_dontDestroyOnLoad", &QuarroMonoSingleton::_dontDestroyOnLoad)
            .Field("_isAutoInitialise", &QuarroMonoSingleton::_isAutoInitialise)
            .Field("_allowBeingDestroyed", &QuarroMonoSingleton::_allowBeingDestroyed);
    }

protected:
    QuarroMonoSingleton() = default;

    void Initialise() {
        OnInitialise();
        Shared()._hasBeenInitialised = true;
    }

    bool _dontDestroyOnLoad = true;
    bool _isAutoInitialise = true;
    bool _allowBeingDestroyed = false;

private:
    struct State {
        platform::Ref<T> _instance;
        bool _hasBeenInitialised = false;
        bool _hasBeenFinalDestroyed = false;
    };

    // Per T. An engine reset destroys every object and starts a new run, so the state is
    // dropped with it.
    static State& Shared() { return platform::ResettingState<State>(); }

    static void Take(T* instance) { Shared()._instance = instance; }

    T* Self() { return static_cast<T*>(this); }
};

template <class T>
T* QuarroMonoSingleton<T>::_pInstance() {
    State& s = Shared();
    if (s._hasBeenFinalDestroyed) return nullptr;
    if (!s._instance) {
        const platform::TypeInfo& type = platform::TypeOf<T>();
        T* found = platform::FindObjectOfType<T>();
        if (found) {
            // Its own creation step may not have run yet (a scene being built); it will
            // see itself as the instance when it does.
            if (!s._instance) Take(found);
        } else {
            platform::SceneObject* tpl = platform::Resources::Load<platform::SceneObject>(type.name);
            if (tpl && tpl->GetComponent<T>()) {
                platform::SceneObject* copy = platform::Instantiate(*tpl);
                if (copy && !s._instance && !s._hasBeenFinalDestroyed) {
                    if (T* fromCopy = copy->GetComponent<T>()) Take(fromCopy);
                }
            }
            if (!s._instance && !s._hasBeenFinalDestroyed) {
                platform::SceneObject* created = platform::SceneObject::Create(type.fullName);
                T* added = created->AddComponent<T>();
                if (!s._instance && !s._hasBeenFinalDestroyed) Take(added);
            }
        }
        T* instance = s._instance.get();
        if (instance && !s._hasBeenInitialised) {
            if (instance->_isAutoInitialise) instance->Initialise();
            else platform::Log::Error(type.fullName + " was not initialised before it's instance was accessed!");
        }
    }
    return s._instance.get();
}

template <class T>
void QuarroMonoSingleton<T>::OnCreate() {
    if (_dontDestroyOnLoad) platform::DontDestroyOnLoad(&sceneObject());
    State& s = Shared();
    if (!s._instance && !s._hasBeenFinalDestroyed) {
        Take(Self());
        if (_isAutoInitialise && !s._hasBeenInitialised) Initialise();
        return;
    }
    if (s._instance && s._instance.get() != Self()) {
        if (!s._instance->OnResolveSingletonConflict(Self())) platform::Destroy(&sceneObject());
    }
}

template <class T>
void QuarroMonoSingleton<T>::OnDestroy() {
    State& s = Shared();
    // Handles still read the object during its destruction step.
    if (s._instance.get() != Self()) return;
    s._instance = nullptr;
    s._hasBeenFinalDestroyed = !_allowBeingDestroyed;
    s._hasBeenInitialised = false;
}
