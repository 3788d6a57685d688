/*
 * Turns the authored controller, whose states, transitions and conditions refer to each other by
 * name, into index tables for an animator to run, and finds states and parameters by hash. Both
 * lookups go through compiled(), which builds the tables on first use and keeps them until
 * Invalidate() clears them. States are built before transitions, because each accepted transition
 * is filed under its source state or in the Any State list. Entries that do not resolve are logged
 * and then dropped or reset, so one bad entry does not stop the rest.
 */
#include "platform/animation/animator_controller.h"

#include "platform/animation/state_machine_behaviour.h"
#include "platform/core/log.h"

namespace platform {

// The game's component that drives an animator by the game state is "AnimatorController"
// in scene files; the asset kind is "AnimatorControllerAsset".

namespace {
// Triggers are tested like bools, ordering works on floats and ints, and equality on ints alone:
// Equals on a Float parameter is refused, and so is Greater on a Bool.
bool Compatible(AnimatorParameterType type, AnimatorConditionMode mode) {
    switch (mode) {
        case AnimatorConditionMode::If:
        case AnimatorConditionMode::IfNot:
            return type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
        case AnimatorConditionMode::Greater:
        case AnimatorConditionMode::Less:
            return type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
        case AnimatorConditionMode::Equals:
        case AnimatorConditionMode::NotEqual: return type == AnimatorParameterType::Int;
    }
    // Reached only by a mode value outside the enumerators; such a condition fits no parameter
    // type.
    return false;
}
}  // namespace

// Accepts either the short or the full-path hash and returns the first match in file order, or -1.
// The index is valid for states() as well, since compiling keeps every authored state.
int AnimatorController::FindState(int hash) const {
    const Compiled& c = compiled();
    for (std::size_t i = 0; i < c.states.size(); ++i)
        if (c.states[i].shortNameHash == hash || c.states[i].fullPathHash == hash) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(int hash) const {
    const Compiled& c = compiled();
    for (std::size_t i = 0; i < c.parameterHashes.size(); ++i)
        if (c.parameterHashes[i] == hash) return static_cast<int>(i);
    return -1;
}

// The returned reference points into the cache, so its contents change when Invalidate() runs;
// indices taken from it earlier must then be looked up again.
const AnimatorController::Compiled& AnimatorController::compiled() const {
    if (_isCompiled) return _compiled;
    _isCompiled = true;
    Compiled& c = _compiled;
    const std::string where = "[Animator] controller '" + name() + "': ";
    for (const AnimatorParameter& p : _parameters) {
        // Pushed for every parameter, even one with a bad default, so that position i here is also
        // position i in _parameters.
        c.parameterHashes.push_back(AnimatorStringToHash(p.name));
        if (!p.defaultValue.is_null() && !p.defaultValue.is_number() && !p.defaultValue.is_boolean())
            Log::Warning(where + "parameter '" + p.name + "': default " + detail::JsonKindName(p.defaultValue) +
                         " is not a number or true/false; using 0");
    }
    auto parameterIndex = [&](const std::string& n) -> int {
        for (std::size_t i = 0; i < _parameters.size(); ++i)
            if (_parameters[i].name == n) return static_cast<int>(i);
        return -1;
    };
    // When two states share a name the first one wins, so a transition naming it cannot reach the
    // second.
    auto stateIndex = [&](const std::string& n) -> int {
        for (std::size_t i = 0; i < _states.size(); ++i)
            if (_states[i].name == n) return static_cast<int>(i);
        return -1;
    };
    for (const AnimatorStateData& s : _states) {
        State st;
        st.shortNameHash = AnimatorStringToHash(s.name);
        st.fullPathHash = AnimatorStringToHash("Base Layer." + s.name);
        st.tagHash = s.tag.empty() ? 0 : AnimatorStringToHash(s.tag);
        if (!s.speedParameter.empty()) {
            st.speedParameter = parameterIndex(s.speedParameter);
            // The sign test must come first: -1 cast to size_t would index far outside the vector.
            if (st.speedParameter < 0 ||
                _parameters[static_cast<std::size_t>(st.speedParameter)].type != AnimatorParameterType::Float) {
                Log::Warning(where + "state '" + s.name + "': speed parameter '" + s.speedParameter +
                             "' is not a Float parameter; ignored");
                // The state itself is kept; -1 just leaves it without a speed parameter.
                st.speedParameter = -1;
            }
        }
        // Each animator makes its own behaviours; a trial one here reports bad entries once.
        for (const Json& b : s.behaviours) {
            std::string error;
            // The trial instance is destroyed as soon as the test is done, so a behaviour's
            // constructor and destructor also run here, with no animator involved.
            if (!StateMachineBehaviours::Create(b, error)) Log::Warning(where + "state '" + s.name + "': " + error);
        }
        c.states.push_back(st);
    }
    for (std::size_t ti = 0; ti < _transitions.size(); ++ti) {
        const AnimatorTransitionData& d = _transitions[ti];
        const std::string label = where + "transition " + std::to_string(ti) + " (" + d.from + " -> " + d.to + "): ";
        Transition t;
        // For the source, -1 can mean Any State or an unknown name, which is why the check below
        // compares the name again.
        t.from = d.from == kAnyState ? -1 : stateIndex(d.from);
        t.to = stateIndex(d.to);
        if (d.from != kAnyState && t.from < 0) {
            Log::Warning(label + "no state named '" + d.from + "'; transition left out");
            // Skipping makes compiled indices differ from file positions: if entry 0 is dropped,
            // entry 1 becomes compiled transition 0. The log label keeps the file position.
            continue;
        }
        if (t.to < 0) {
            Log::Warning(label + "no state named '" + d.to + "'; transition left out");
            continue;
        }
        bool ok = true;
        for (const AnimatorCondition& cd : d.conditions) {
            Condition cond;
            cond.parameter = parameterIndex(cd.parameter);
            cond.mode = cd.mode;
            cond.threshold = cd.threshold;
            if (cond.parameter < 0) {
                Log::Warning(label + "no parameter named '" + cd.parameter + "'; transition left out");
                // One bad condition drops the whole transition; removing only the condition would
                // let the transition fire more easily than authored.
                ok = false;
                break;
            }
            const AnimatorParameterType type = _parameters[static_cast<std::size_t>(cond.parameter)].type;
            if (!Compatible(type, cd.mode)) {
                Log::Warning(label + "condition " + EnumName(cd.mode) + " does not apply to the " + EnumName(type) +
                             " parameter '" + cd.parameter + "'; transition left out");
                ok = false;
                break;
            }
            t.conditions.push_back(cond);
        }
        if (!ok) continue;
        if (t.conditions.empty() && !d.hasExitTime) {
            Log::Warning(label + "has neither conditions nor an exit time and could never fire; left out");
            continue;
        }
        t.hasExitTime = d.hasExitTime;
        t.exitTime = d.exitTime;
        // Negative durations become 0, an immediate switch: -0.5 gives 0, while 0.25 stays 0.25.
        t.duration = d.duration > 0 ? d.duration : 0;
        t.offset = d.offset;
        t.canTransitionToSelf = d.canTransitionToSelf;
        const int index = static_cast<int>(c.transitions.size());
        c.transitions.push_back(std::move(t));
        // A negative source can only mean Any State here, as unknown names were skipped above. It
        // is read from the stored element because t has been moved from.
        if (c.transitions.back().from < 0) c.anyState.push_back(index);
        else c.states[static_cast<std::size_t>(c.transitions.back().from)].transitions.push_back(index);
    }
    if (!_defaultState.empty()) {
        c.defaultState = stateIndex(_defaultState);
        if (c.defaultState < 0) Log::Warning(where + "no default state named '" + _defaultState + "'; using the first");
    }
    // Covers both a missing and an unknown default name. With no states at all the index stays -1,
    // so callers must check it.
    if (c.defaultState < 0 && !c.states.empty()) c.defaultState = 0;
    return c;
}

}  // namespace platform
