#pragma once
// The animator: runs an AnimatorController's state machine on its object and plays the
// states' clips on the object and its children.
//
// Timing. The animator advances in its update step by the frame's game time (or real
// time with UpdateMode::UnscaledTime), scaled by `speed`. It runs late among update
// steps (execution order 1000) so that parameters set in other components' updates take
// effect in the same frame. One update: advance the playing state (and the incoming one
// during a cross-fade), call the animation events the play times crossed, finish a
// cross-fade whose duration has run out, try the transitions, write the clips' values,
// then call OnStateUpdate on the playing states' behaviours.
//
// Behaviour callbacks: entering a state calls its OnStateEnter when the transition into
// it starts; the state left gets OnStateExit when the transition ends — after the new
// state's OnStateEnter, in the same update for a switch (duration 0).
//
// Enabling starts the default state in the next update with the parameters as they are.
// Disabling forgets the playing state (no OnStateExit is called) and resets the
// parameters to their defaults, unless keepStateOnDisable; values set while disabled
// therefore count at the next enable.
// Play changes state at once (state info shows the new state straight away); the clip's
// values are written at the next update.

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animation_bindings.h"
#include "platform/animation/animator_controller.h"
#include "platform/animation/state_machine_behaviour.h"
#include "platform/scene/scene_object.h"

namespace platform {

#define EVOLVE_ANIMATOR_UPDATE_MODE_MEMBERS(X) X(Normal) X(UnscaledTime)
EVOLVE_ENUM(AnimatorUpdateMode, int, EVOLVE_ANIMATOR_UPDATE_MODE_MEMBERS)

class Animator : public Component {
public:
    Animator();
    ~Animator() override;

    static int StringToHash(const std::string& name) { return AnimatorStringToHash(name); }

    AnimatorController* runtimeAnimatorController() const { return _controller.get(); }
    // Replaces the controller: the new one starts from its default state.
    void runtimeAnimatorController(AnimatorController* controller);

    // ---- parameters (an unknown name or hash, or one of another type, logs a warning)
    void SetFloat(const std::string& name, float value);
    void SetFloat(int hash, float value);
    float GetFloat(const std::string& name) const;
    float GetFloat(int hash) const;
    void SetBool(const std::string& name, bool value);
    void SetBool(int hash, bool value);
    bool GetBool(const std::string& name) const;
    bool GetBool(int hash) const;
    void SetInteger(const std::string& name, int value);
    void SetInteger(int hash, int value);
    int GetInteger(const std::string& name) const;
    int GetInteger(int hash) const;
    // A trigger stays set until a transition that tests it fires (or ResetTrigger).
    void SetTrigger(const std::string& name);
    void SetTrigger(int hash);
    void ResetTrigger(const std::string& name);
    void ResetTrigger(int hash);
    bool HasParameter(int hash) const;

    // ---- states
    // Switches to the state at once, starting at `normalizedTime` (restarts a state that
    // is already playing). An unknown state logs a warning and changes nothing.
    void Play(const std::string& stateName, int layer = 0, float normalizedTime = 0);
    void Play(int stateHash, int layer = 0, float normalizedTime = 0);
    // Cross-fades to the state over `seconds`.
    void CrossFade(const std::string& stateName, float seconds, int layer = 0, float normalizedTime = 0);
    void CrossFade(int stateHash, float seconds, int layer = 0, float normalizedTime = 0);
    bool HasState(int layer, int stateHash) const;

    // The playing state (during a cross-fade: the outgoing one). All zero when nothing plays.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    // The incoming state of a cross-fade (all zero otherwise).
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;

    float speed() const { return _speed; }
    void speed(float value) { _speed = value; }
    AnimatorUpdateMode updateMode() const { return _updateMode; }
    void updateMode(AnimatorUpdateMode mode) { _updateMode = mode; }
    bool keepStateOnDisable() const { return _keepStateOnDisable; }
    void keepStateOnDisable(bool keep) { _keepStateOnDisable = keep; }

    // Re-resolves the animated properties (after the animated hierarchy changed).
    void Rebind();
    // Advances by `deltaTime` seconds now (the update step calls this; tools may too).
    void Update(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    static void Describe(TypeBuilder<Animator>& t) {
        t.Field("_controller", &Animator::_controller).Field("_speed", &Animator::_speed);
        t.Field("_updateMode", &Animator::_updateMode).Field("_keepStateOnDisable", &Animator::_keepStateOnDisable);
        t.ExecutionOrder(1000);
    }

private:
    struct Param {
        AnimatorParameterType type = AnimatorParameterType::Float;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct Playing {
        int state = -1;
        double time = 0;        // clip seconds since the state started (not wrapped)
        bool fromStart = true;  // events at the start time have not been called yet
    };

    bool EnsureBound();
    void ResetParameters();
    void Enter(int state, float normalizedTime, float duration);
    void Sample();
    void FinishTransition();
    bool TryTransitions(double prevNormalized, double normalized);
    bool ConditionsHold(const AnimatorController::Transition& t) const;
    void Advance(Playing& p, float dt);
    // False when the animator was destroyed by a receiver.
    bool FireEvents(const Playing& before, const Playing& after);
    enum class Callback { Enter, Update, Exit };
    void CallBehaviours(int state, Callback which, const AnimatorStateInfo& info);
    AnimatorStateInfo InfoOf(const Playing& p) const;
    float StateSpeed(int state) const;
    float StateLength(int state) const;
    // The parameter of `hash` when it has `type` (a Bool lookup also accepts a Trigger);
    // otherwise null with a warning naming `name` (or the hash).
    Param* FindParam(int hash, AnimatorParameterType type, const std::string* name) const;
    void PlayState(int hash, float normalizedTime, float duration, const std::string* name);

    Ref<AnimatorController> _controller;
    float _speed = 1;
    AnimatorUpdateMode _updateMode = AnimatorUpdateMode::Normal;
    bool _keepStateOnDisable = false;

    // Run-time state, bound to _bound (the controller it was built from).
    Ref<AnimatorController> _bound;
    mutable std::vector<Param> _params;
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> _behaviours;  // per state
    std::vector<std::vector<int>> _channels;  // per state: channel of each clip curve
    AnimatedProperties _props;
    Playing _current;
    Playing _next;
    bool _inTransition = false;
    float _transitionElapsed = 0;
    float _transitionDuration = 0;
    bool _started = false;   // the current state has been entered
    int _pendingState = -1;  // Play before the first update
    float _pendingTime = 0;
    unsigned _generation = 0;      // bumped on every state change
    unsigned _bindGeneration = 0;  // bumped when the run-time state is rebuilt
    std::vector<int> _eventScratch;
    AnimationEvent _firingEvent;  // see DueEvents
    bool _firingEvents = false;
};

}  // namespace platform
