#pragma once
// Scripts attached to animator states. A controller names them per state by registered
// type name; every animator creates its own instance of each, so a behaviour may keep
// per-animator state in members.
//
//     class ScreenExit : public platform::StateMachineBehaviour {
//     public:
//         void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override { ... }
//     };
//     platform::RegisterStateBehaviour<ScreenExit>();   // in the layer's registration function
//
// In the controller: "behaviours": ["ScreenExit"] or [{"type": "ScreenExit", "_field": 1}]
// (fields as described by the class's Describe, like components; no references).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/data/fields.h"

namespace platform {

class Animator;

// The stable 32-bit hash animators use for state, tag and parameter names (FNV-1a).
int AnimatorStringToHash(std::string_view name);

// The playback of one animator state.
struct AnimatorStateInfo {
    int shortNameHash = 0;  // StringToHash(state name)
    int fullPathHash = 0;   // StringToHash("Base Layer." + state name)
    int tagHash = 0;        // StringToHash(state tag), 0 without a tag
    // Play time over clip length: 0 at the start, 1 at the first end, 2.5 halfway
    // through the third loop. A state without a clip counts as one second long.
    float normalizedTime = 0;
    float length = 0;  // seconds of the state's clip
    float speed = 1;   // the state's playback rate (state speed × multiplier)
    bool loop = false;

    // The name hash (short), as an animator's StringToHash gives it.
    int nameHash() const { return shortNameHash; }
    // Matches the state name alone or "Base Layer.<name>".
    bool IsName(const std::string& name) const;
    bool IsTag(const std::string& tag) const;
};

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    // The state starts (at the start of a transition into it, or at once for a switch).
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
    // Every animator update while the state plays (also while a transition leaves it).
    virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
    // The state has been left (at the end of the transition out of it).
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
};

class StateMachineBehaviours {
public:
    // Creates a behaviour from "TypeName" or {"type": "TypeName", fields...}. Null, with
    // `error` filled, for an unknown type or bad fields.
    static std::unique_ptr<StateMachineBehaviour> Create(const Json& entry, std::string& error);
    static bool Has(const std::string& typeName);
};

// Registers a state behaviour under its simple name, in the one type registry.
template <class T>
bool RegisterStateBehaviour() {
    static_assert(std::is_base_of_v<StateMachineBehaviour, T>);
    TypeInfo& info = TypeOf<T>();
    if constexpr (DescribedRecord<T>) DescribeRecord<T>();
    info.family = &typeid(StateMachineBehaviour);
    info.createInFamily = [] { return static_cast<void*>(static_cast<StateMachineBehaviour*>(new T())); };
    info.fieldsOf = [](void* b) -> void* {
        return static_cast<void*>(static_cast<T*>(static_cast<StateMachineBehaviour*>(b)));
    };
    TypeRegistry::Add(info);
    return true;
}

}  // namespace platform
