#pragma once
// Animation events: a clip names a method, and the player calls it on every component
// of the animated object that has a method registered under that name.
//
//     // once, e.g. in the .cpp next to EVOLVE_REGISTER_COMPONENT(Screen):
//     AnimationEvents::RegisterMethod<Screen>("ANIM_EVENT_EndTweenIn", &Screen::ANIM_EVENT_EndTweenIn);
//
// A method takes nothing, or the event's float, int or string argument, or the whole
// event. Registrations are per class: a method registered for a base class is found on
// derived components too. An event that reaches no method logs a warning naming it and
// the object.

#include <functional>
#include <string>
#include <type_traits>

#include "platform/animation/animation_clip.h"

namespace platform {

class Component;
class SceneObject;

class AnimationEvents {
public:
    template <class T>
    static bool RegisterMethod(const std::string& name, void (T::*method)()) {
        return Add(name, [method](Component& c, const AnimationEvent&) { return Call<T>(c, [&](T& t) { (t.*method)(); }); });
    }
    template <class T>
    static bool RegisterMethod(const std::string& name, void (T::*method)(float)) {
        return Add(name, [method](Component& c, const AnimationEvent& e) {
            return Call<T>(c, [&](T& t) { (t.*method)(e.floatParameter); });
        });
    }
    template <class T>
    static bool RegisterMethod(const std::string& name, void (T::*method)(int)) {
        return Add(name, [method](Component& c, const AnimationEvent& e) {
            return Call<T>(c, [&](T& t) { (t.*method)(e.intParameter); });
        });
    }
    template <class T>
    static bool RegisterMethod(const std::string& name, void (T::*method)(const std::string&)) {
        return Add(name, [method](Component& c, const AnimationEvent& e) {
            return Call<T>(c, [&](T& t) { (t.*method)(e.stringParameter); });
        });
    }
    template <class T>
    static bool RegisterMethod(const std::string& name, void (T::*method)(const AnimationEvent&)) {
        return Add(name, [method](Component& c, const AnimationEvent& e) { return Call<T>(c, [&](T& t) { (t.*method)(e); }); });
    }

    // Calls the event's method on every live component of `target` that has it, in
    // component order; disabled components receive it too (a screen waiting for its
    // "tween in ended" call must not stall because its script was switched off).
    // Returns how many were called (0 logs a warning).
    static int Send(SceneObject& target, const AnimationEvent& event);

private:
    // Returns whether the component is of the method's class (and so was called).
    using Invoker = std::function<bool(Component&, const AnimationEvent&)>;
    static bool Add(const std::string& name, Invoker invoker);

    template <class T, class F>
    static bool Call(Component& c, F&& f) {
        static_assert(std::is_base_of_v<Component, T>);
        T* t = dynamic_cast<T*>(&c);
        if (!t) return false;
        f(*t);
        return true;
    }
};

}  // namespace platform
