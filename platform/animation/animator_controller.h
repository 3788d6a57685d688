#pragma once
// Animator controllers: the parameters, states and transitions an Animator runs.
//
//     {"type": "AnimatorControllerAsset",
//      "parameters": [{"name": "SHOW", "type": "Bool", "default": false},
//                     {"name": "Speed_f", "type": "Float", "default": 1},
//                     {"name": "Touch", "type": "Trigger"}],
//      "defaultState": "Hidden",
//      "states": [{"name": "Hidden", "clip": {"asset": "anim/Hidden.json"}},
//                 {"name": "Shown", "clip": {"asset": "anim/TweenIn.json"}, "speed": 1,
//                  "speedParameter": "Speed_f", "tag": "Visible", "behaviours": ["ScreenExit"]}],
//      "transitions": [{"from": "Hidden", "to": "Shown",
//                       "conditions": [{"parameter": "SHOW", "mode": "If"}]},
//                      {"from": "Any State", "to": "Hidden", "duration": 0.25,
//                       "conditions": [{"parameter": "Touch", "mode": "Trigger"}]},
//                      {"from": "Shown", "to": "Hidden", "hasExitTime": true, "exitTime": 1}]}
//
// Parameters: Float, Int, Bool, Trigger; "default" is optional (0 / false).
// Conditions: If / IfNot (a bool is true / false, a trigger is set / not set; "Trigger" is
// another name for If), Greater / Less (floats and ints against "threshold"), Equals /
// NotEqual (ints). A transition fires when all its conditions hold and, with
// "hasExitTime", when the state's normalized time reaches "exitTime" (below 1 on a
// looping state: at that point of every loop). A transition needs conditions or an exit
// time. The triggers a firing transition tests are consumed (reset).
// "duration" (seconds, default 0): 0 switches at once; above 0 cross-fades, the
// outgoing state playing on while its weight falls linearly to 0. "offset": the target
// state's start, as normalized time. "Any State" transitions are tried first, then the
// current state's, each list in file order; an Any State transition never re-enters the
// current state unless "canTransitionToSelf" is true. No transition starts while a
// cross-fade runs. The default state is "defaultState", else the first state.
// One layer: layer index 0, named "Base Layer".

#include <string>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/data/assets.h"

namespace platform {

#define EVOLVE_ANIMATOR_PARAMETER_TYPE_MEMBERS(X) X(Float) X(Int) X(Bool) X(Trigger)
EVOLVE_ENUM(AnimatorParameterType, int, EVOLVE_ANIMATOR_PARAMETER_TYPE_MEMBERS)

#define EVOLVE_ANIMATOR_CONDITION_MODE_MEMBERS(X) X(If) X(IfNot) X(Greater) X(Less) X(Equals) X(NotEqual)
EVOLVE_ENUM(AnimatorConditionMode, int, EVOLVE_ANIMATOR_CONDITION_MODE_MEMBERS, {"Trigger", AnimatorConditionMode::If})

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    Json defaultValue;  // a number or a bool; null is 0 / false

    static void Describe(TypeBuilder<AnimatorParameter>& t) {
        t.Field("name", &AnimatorParameter::name).Field("type", &AnimatorParameter::type);
        t.Field("default", &AnimatorParameter::defaultValue);
    }
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;

    static void Describe(TypeBuilder<AnimatorCondition>& t) {
        t.Field("parameter", &AnimatorCondition::parameter).Field("mode", &AnimatorCondition::mode);
        t.Field("threshold", &AnimatorCondition::threshold);
    }
};

struct AnimatorStateData {
    std::string name;
    Ref<AnimationClip> clip;
    float speed = 1;
    std::string speedParameter;  // a Float parameter multiplying the speed
    std::string tag;
    std::vector<Json> behaviours;  // "TypeName" or {"type": "TypeName", fields...}

    static void Describe(TypeBuilder<AnimatorStateData>& t) {
        t.Field("name", &AnimatorStateData::name).Field("clip", &AnimatorStateData::clip);
        t.Field("speed", &AnimatorStateData::speed).Field("speedParameter", &AnimatorStateData::speedParameter);
        t.Field("tag", &AnimatorStateData::tag).Field("behaviours", &AnimatorStateData::behaviours);
    }
};

struct AnimatorTransitionData {
    std::string from;  // a state name or "Any State"
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;
    float offset = 0;
    bool canTransitionToSelf = false;

    static void Describe(TypeBuilder<AnimatorTransitionData>& t) {
        t.Field("from", &AnimatorTransitionData::from).Field("to", &AnimatorTransitionData::to);
        t.Field("conditions", &AnimatorTransitionData::conditions);
        t.Field("hasExitTime", &AnimatorTransitionData::hasExitTime)
            .Field("exitTime", &AnimatorTransitionData::exitTime);
        t.Field("duration", &AnimatorTransitionData::duration).Field("offset", &AnimatorTransitionData::offset);
        t.Field("canTransitionToSelf", &AnimatorTransitionData::canTransitionToSelf);
    }
};

class AnimatorController : public DataAsset {
public:
    static constexpr const char* kAnyState = "Any State";

    // The checked form the animator runs: names resolved to indices. Built on first use;
    // problems (unknown states or parameters, transitions that can never fire) are logged
    // once and the offending transition or condition is left out.
    struct Condition {
        int parameter = -1;
        AnimatorConditionMode mode = AnimatorConditionMode::If;
        float threshold = 0;
    };
    struct Transition {
        int from = -1;  // -1: Any State
        int to = -1;
        std::vector<Condition> conditions;
        bool hasExitTime = false;
        float exitTime = 1;
        float duration = 0;
        float offset = 0;
        bool canTransitionToSelf = false;
    };
    struct State {
        int shortNameHash = 0;
        int fullPathHash = 0;
        int tagHash = 0;
        int speedParameter = -1;
        std::vector<int> transitions;  // indices into Compiled::transitions, in order
    };
    struct Compiled {
        std::vector<int> parameterHashes;
        std::vector<State> states;
        std::vector<Transition> transitions;
        std::vector<int> anyState;  // transitions from Any State, in order
        int defaultState = -1;
    };
    const Compiled& compiled() const;

    std::vector<AnimatorParameter>& parameters() { return _parameters; }
    std::vector<AnimatorStateData>& states() { return _states; }
    std::vector<AnimatorTransitionData>& transitions() { return _transitions; }
    const std::vector<AnimatorParameter>& parameters() const { return _parameters; }
    const std::vector<AnimatorStateData>& states() const { return _states; }
    const std::vector<AnimatorTransitionData>& transitions() const { return _transitions; }
    const std::string& defaultState() const { return _defaultState; }
    void defaultState(std::string name) { _defaultState = std::move(name); }
    // Call after changing the data in code, before animators use it again.
    void Invalidate() {
        _compiled = Compiled{};
        _isCompiled = false;
    }

    int FindState(int shortOrFullHash) const;
    int FindParameter(int hash) const;

    static void Describe(TypeBuilder<AnimatorController>& t) {
        t.Field("parameters", &AnimatorController::_parameters).Field("states", &AnimatorController::_states);
        t.Field("transitions", &AnimatorController::_transitions);
        t.Field("defaultState", &AnimatorController::_defaultState);
    }

private:
    std::vector<AnimatorParameter> _parameters;
    std::vector<AnimatorStateData> _states;
    std::vector<AnimatorTransitionData> _transitions;
    std::string _defaultState;
    mutable Compiled _compiled;
    mutable bool _isCompiled = false;
};

}  // namespace platform
