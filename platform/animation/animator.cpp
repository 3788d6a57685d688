/*
 * Runs a controller's state machine for one object: it binds the controller lazily, moves clip
 * time forward, fires events, switches states and blends the clips' values. Update drives this,
 * while Play and CrossFade reach the same Enter from outside, possibly from inside an event
 * receiver or behaviour callback. Two counters keep such re-entry in order. A changed _generation
 * means the playing state is no longer the one a caller was working on; a changed _bindGeneration
 * means the vectors indexed by state or parameter were rebuilt. Code that calls out therefore
 * notes a counter first and compares it afterwards, together with a handle that shows whether the
 * animator still exists.
 */
#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/animation_events.h"
#include "platform/core/log.h"
#include "platform/time/time.h"

namespace platform {

Animator::Animator() = default;
Animator::~Animator() = default;

// Assigning the controller that is already bound leaves the playing state and parameters alone,
// because EnsureBound returns early; a different one rebuilds them and null drops them.
void Animator::runtimeAnimatorController(AnimatorController* controller) {
    _controller = controller;
    EnsureBound();
}

// ---- binding ----------------------------------------------------------------------------

bool Animator::EnsureBound() {
    AnimatorController* controller = _controller.get();
    if (controller && _bound.get() == controller) return true;
    // With no controller and nothing built there is nothing to drop, so the counters stay as they
    // are.
    if (!controller && _params.empty() && _behaviours.empty() && _channels.empty()) return false;
    // Build (or drop) the run-time state for the controller now assigned.
    ++_bindGeneration;
    // Raised along with the bind counter so that an event walk in progress stops as well.
    ++_generation;
    // Set before the steps below, because ResetParameters and Rebind both read the controller from
    // _bound.
    _bound = controller;
    _params.clear();
    _behaviours.clear();
    _channels.clear();
    _props.Clear();
    _current = {};
    _next = {};
    _inTransition = false;
    _started = false;
    if (!controller) return false;
    const auto& compiled = controller->compiled();
    ResetParameters();
    _behaviours.resize(compiled.states.size());
    for (std::size_t s = 0; s < controller->states().size(); ++s) {
        // Bad entries were reported when the controller was compiled.
        for (const Json& entry : controller->states()[s].behaviours) {
            std::string error;
            // An entry that cannot be created is left out, so positions in this list need not
            // match those in the controller's behaviour list.
            if (auto b = StateMachineBehaviours::Create(entry, error)) _behaviours[s].push_back(std::move(b));
        }
    }
    Rebind();
    return true;
}

// Binds the clips of all states into one shared property set, and keeps for each state the
// channels its clip's curves write to. Sharing the set is what lets two states blend on the same
// property. Playing state, times and parameters are untouched, so this can be called in the middle
// of playback. States without a clip keep an empty channel list.
void Animator::Rebind() {
    AnimatorController* controller = _bound.get();
    _props.Clear();
    _channels.clear();
    if (!controller) return;
    _channels.resize(controller->states().size());
    for (std::size_t s = 0; s < controller->states().size(); ++s) {
        if (const AnimationClip* clip = controller->states()[s].clip.get()) {
            clip->Bind(sceneObject(), _props, _channels[s]);
            clip->ReserveEventStorage(_eventScratch);
        }
    }
}

// Entries are pushed in the controller's parameter order, because FindParam, conditions and speed
// multipliers use the controller's indices directly on _params. A default fills all three value
// members: 2.6 gives f = 2.6, i = 3 and b = true, while true gives 1, 1 and true. A default that
// is neither boolean nor number leaves them at zero and false.
void Animator::ResetParameters() {
    const AnimatorController* controller = _bound.get();
    _params.clear();
    if (!controller) return;
    for (const AnimatorParameter& p : controller->parameters()) {
        Param v;
        v.type = p.type;
        const Json& d = p.defaultValue;
        if (d.is_boolean()) {
            v.b = d.get<bool>();
            v.f = v.b ? 1.0f : 0.0f;
            v.i = v.b ? 1 : 0;
        } else if (d.is_number()) {
            v.f = d.get<float>();
            v.i = static_cast<int>(std::lround(d.get<double>()));
            v.b = v.f != 0;
        }
        if (p.type == AnimatorParameterType::Trigger) v.b = false;  // triggers always start unset
        _params.push_back(v);
    }
}

// ---- parameters -------------------------------------------------------------------------

Animator::Param* Animator::FindParam(int hash, AnimatorParameterType type, const std::string* name) const {
    // The getters are const but may be the first call to need the run-time state, so binding
    // happens through this cast.
    auto* self = const_cast<Animator*>(this);
    // Built only for a warning: parameters are set every frame.
    auto label = [&] { return name ? "'" + *name + "'" : "with hash " + std::to_string(hash); };
    if (!self->EnsureBound()) {
        Log::Warning("[Animator] '" + sceneObject().name() + "' has no controller (parameter " + label() + ")");
        return nullptr;
    }
    const int index = _bound->FindParameter(hash);
    if (index < 0 || static_cast<std::size_t>(index) >= _params.size()) {
        Log::Warning("[Animator] '" + sceneObject().name() + "': no parameter " + label() + " in controller '" +
                     _bound->name() + "'");
        return nullptr;
    }
    Param& p = _params[static_cast<std::size_t>(index)];
    // The exception goes one way: GetBool and SetBool work on a trigger, but SetTrigger on a plain
    // Bool is refused with a warning.
    const bool matches =
        p.type == type || (type == AnimatorParameterType::Bool && p.type == AnimatorParameterType::Trigger);
    if (!matches) {
        Log::Warning("[Animator] '" + sceneObject().name() + "': parameter " + label() + " is a " + EnumName(p.type) +
                     ", not a " + EnumName(type));
        return nullptr;
    }
    return &p;
}

// Ignores the parameter's type and logs nothing, so it can be used to probe before calling a
// setter.
bool Animator::HasParameter(int hash) const {
    auto* self = const_cast<Animator*>(this);
    return self->EnsureBound() && _bound->FindParameter(hash) >= 0;
}

// The setters write just the member belonging to the requested type; the other two keep what
// ResetParameters gave them, so readers must pick the member by type.
void Animator::SetFloat(int hash, float value) {
    if (Param* p = FindParam(hash, AnimatorParameterType::Float, nullptr)) p->f = value;
}
void Animator::SetFloat(const std::string& name, float value) {
    if (Param* p = FindParam(StringToHash(name), AnimatorParameterType::Float, &name)) p->f = value;
}
float Animator::GetFloat(int hash) const {
    const Param* p = FindParam(hash, AnimatorParameterType::Float, nullptr);
    return p ? p->f : 0.0f;
}
float Animator::GetFloat(const std::string& name) const {
    const Param* p = FindParam(StringToHash(name), AnimatorParameterType::Float, &name);
    return p ? p->f : 0.0f;
}
void Animator::SetBool(int hash, bool value) {
    if (Param* p = FindParam(hash, AnimatorParameterType::Bool, nullptr)) p->b = value;
}
void Animator::SetBool(const std::string& name, bool value) {
    if (Param* p = FindParam(StringToHash(name), AnimatorParameterType::Bool, &name)) p->b = value;
}
bool Animator::GetBool(int hash) const {
    const Param* p = FindParam(hash, AnimatorParameterType::Bool, nullptr);
    return p && p->b;
}
bool Animator::GetBool(const std::string& name) const {
    const Param* p = FindParam(StringToHash(name), AnimatorParameterType::Bool, &name);
    return p && p->b;
}
void Animator::SetInteger(int hash, int value) {
    if (Param* p = FindParam(hash, AnimatorParameterType::Int, nullptr)) p->i = value;
}
void Animator::SetInteger(const std::string& name, int value) {
    if (Param* p = FindParam(StringToHash(name), AnimatorParameterType::Int, &name)) p->i = value;
}
int Animator::GetInteger(int hash) const {
    const Param* p = FindParam(hash, AnimatorParameterType::Int, nullptr);
    return p ? p->i : 0;
}
int Animator::GetInteger(const std::string& name) const {
    const Param* p = FindParam(StringToHash(name), AnimatorParameterType::Int, &name);
    return p ? p->i : 0;
}
void Animator::SetTrigger(int hash) {
    if (Param* p = FindParam(hash, AnimatorParameterType::Trigger, nullptr)) p->b = true;
}
void Animator::SetTrigger(const std::string& name) {
    if (Param* p = FindParam(StringToHash(name), AnimatorParameterType::Trigger, &name)) p->b = true;
}
void Animator::ResetTrigger(int hash) {
    if (Param* p = FindParam(hash, AnimatorParameterType::Trigger, nullptr)) p->b = false;
}
void Animator::ResetTrigger(const std::string& name) {
    if (Param* p = FindParam(StringToHash(name), AnimatorParameterType::Trigger, &name)) p->b = false;
}

// ---- states -------------------------------------------------------------------------------

float Animator::StateSpeed(int state) const {
    const AnimatorController* c = _bound.get();
    if (!c || state < 0) return 0;
    float s = c->states()[static_cast<std::size_t>(state)].speed;
    const int mult = c->compiled().states[static_cast<std::size_t>(state)].speedParameter;
    if (mult >= 0 && static_cast<std::size_t>(mult) < _params.size()) s *= _params[static_cast<std::size_t>(mult)].f;
    return s;
}

// Never returns zero or less, because callers divide by it. A state with no clip, or an empty one,
// counts as one second long, so its normalized time equals its seconds.
float Animator::StateLength(int state) const {
    const AnimatorController* c = _bound.get();
    if (!c || state < 0) return 1;
    const AnimationClip* clip = c->states()[static_cast<std::size_t>(state)].clip.get();
    const float len = clip ? clip->length() : 0.0f;
    return len > 0 ? len : 1.0f;
}

AnimatorStateInfo Animator::InfoOf(const Playing& p) const {
    AnimatorStateInfo info;
    const AnimatorController* c = _bound.get();
    if (!c || p.state < 0) return info;
    const auto& st = c->compiled().states[static_cast<std::size_t>(p.state)];
    const AnimationClip* clip = c->states()[static_cast<std::size_t>(p.state)].clip.get();
    info.shortNameHash = st.shortNameHash;
    info.fullPathHash = st.fullPathHash;
    info.tagHash = st.tagHash;
    const float len = StateLength(p.state);
    info.length = clip ? clip->length() : 0.0f;
    // Not wrapped: 5 seconds into a 2 second clip gives 2.5, that is, halfway through the third
    // pass.
    info.normalizedTime = static_cast<float>(p.time / len);
    info.speed = StateSpeed(p.state);
    info.loop = clip && clip->isLooping();
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int /*layer*/) const {
    // A state requested before the first update has not been entered, so its info is made up from
    // the pending values; callers then see the requested state and start time right after Play.
    if (_pendingState >= 0 && !_started) {
        Playing p;
        p.state = _pendingState;
        p.time = _pendingTime * StateLength(_pendingState);
        return InfoOf(p);
    }
    return InfoOf(_current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int /*layer*/) const {
    return _inTransition ? InfoOf(_next) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int /*layer*/) const { return _inTransition; }

bool Animator::HasState(int /*layer*/, int stateHash) const {
    // Asks the assigned controller rather than the bound one, so it needs no binding and gives no
    // warning.
    const AnimatorController* c = _controller.get();
    return c && c->FindState(stateHash) >= 0;
}

void Animator::Play(int stateHash, int /*layer*/, float normalizedTime) {
    PlayState(stateHash, normalizedTime, 0, nullptr);
}
void Animator::Play(const std::string& stateName, int /*layer*/, float normalizedTime) {
    PlayState(StringToHash(stateName), normalizedTime, 0, &stateName);
}
void Animator::CrossFade(int stateHash, float seconds, int /*layer*/, float normalizedTime) {
    PlayState(stateHash, normalizedTime, seconds, nullptr);
}
void Animator::CrossFade(const std::string& stateName, float seconds, int /*layer*/, float normalizedTime) {
    PlayState(StringToHash(stateName), normalizedTime, seconds, &stateName);
}

void Animator::PlayState(int hash, float normalizedTime, float duration, const std::string* name) {
    auto label = [&] { return name ? "'" + *name + "'" : "with hash " + std::to_string(hash); };
    if (!EnsureBound()) {
        Log::Warning("[Animator] '" + sceneObject().name() + "' has no controller to play state " + label());
        return;
    }
    const int state = _bound->FindState(hash);
    if (state < 0) {
        Log::Warning("[Animator] '" + sceneObject().name() + "': no state " + label() + " in controller '" +
                     _bound->name() + "'");
        return;
    }
    if (!_started) {
        // Not running yet: start there instead of the default state.
        _pendingState = state;
        // The fade duration is dropped here, as there is no state to fade from. A second call
        // before the first update replaces the first.
        _pendingTime = normalizedTime;
        return;
    }
    Enter(state, normalizedTime, duration);
}

// Stops when the animator is gone or rebound, since the list being walked no longer exists then. A
// mere state change does not stop it: the remaining behaviours of this state still get the
// callback. Callers must check for both cases themselves before touching members again.
void Animator::CallBehaviours(int state, Callback which, const AnimatorStateInfo& info) {
    if (state < 0 || static_cast<std::size_t>(state) >= _behaviours.size()) return;
    const unsigned binding = _bindGeneration;
    Ref<Animator> self(this);
    for (std::size_t i = 0; i < _behaviours[static_cast<std::size_t>(state)].size(); ++i) {
        StateMachineBehaviour* b = _behaviours[static_cast<std::size_t>(state)][i].get();
        switch (which) {
            case Callback::Enter: b->OnStateEnter(*this, info, 0); break;
            case Callback::Update: b->OnStateUpdate(*this, info, 0); break;
            case Callback::Exit: b->OnStateExit(*this, info, 0); break;
        }
        // A callback may destroy the animator or swap its controller.
        if (!self || _bindGeneration != binding) return;
    }
}

// Two paths: with a positive duration and a state already running, the new state becomes _next and
// fades in; otherwise it replaces _current at once. The start position is a fraction of the
// state's length, so 0.25 of a 2 second clip starts at 0.5 seconds.
void Animator::Enter(int state, float normalizedTime, float duration) {
    ++_generation;
    Playing incoming;
    incoming.state = state;
    incoming.time = static_cast<double>(normalizedTime) * StateLength(state);
    const unsigned binding = _bindGeneration;
    Ref<Animator> self(this);
    if (duration > 0 && _started) {
        // A cross-fade already running ends at once: its incoming state becomes the current one.
        if (_inTransition) {
            FinishTransition();
            // The exit callbacks just called may have rebuilt the states, and then the index in
            // incoming belongs to the old controller.
            if (!self || _bindGeneration != binding) return;
            ++_generation;
        }
        _next = incoming;
        _inTransition = true;
        _transitionElapsed = 0;
        _transitionDuration = duration;
        CallBehaviours(state, Callback::Enter, InfoOf(_next));
        return;
    }
    const bool had = _started;
    // The old states and their info are copied before being overwritten, because their exit
    // callbacks run after the new state is in place and has had its enter callback.
    const Playing old = _current;
    const AnimatorStateInfo oldInfo = InfoOf(old);
    const bool hadNext = _inTransition;
    const Playing oldNext = _next;
    const AnimatorStateInfo oldNextInfo = InfoOf(oldNext);
    _current = incoming;
    _next = {};
    _inTransition = false;
    _started = true;
    CallBehaviours(state, Callback::Enter, InfoOf(_current));
    if (!self || _bindGeneration != binding) return;
    // Switching in the middle of a fade leaves two states. The incoming one already had its enter
    // callback, so it gets an exit here as well, before the outgoing one.
    if (hadNext) {
        CallBehaviours(oldNext.state, Callback::Exit, oldNextInfo);
        if (!self || _bindGeneration != binding) return;
    }
    if (had && old.state >= 0) CallBehaviours(old.state, Callback::Exit, oldInfo);
}

// The incoming state keeps the time it reached during the fade and gets no second enter callback.
// The fields are settled before the exit callback, so a callback that calls Play starts from a
// consistent state.
void Animator::FinishTransition() {
    const Playing old = _current;
    const AnimatorStateInfo info = InfoOf(old);
    _current = _next;
    _next = {};
    _inTransition = false;
    ++_generation;
    CallBehaviours(old.state, Callback::Exit, info);
}

// All conditions must hold, and an empty list holds, which lets a transition depend on exit time
// alone.
bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
    for (const auto& c : t.conditions) {
        const Param& p = _params[static_cast<std::size_t>(c.parameter)];
        const bool isInt = p.type == AnimatorParameterType::Int;
        const float value = isInt ? static_cast<float>(p.i) : p.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = p.b; break;
            case AnimatorConditionMode::IfNot: ok = !p.b; break;
            case AnimatorConditionMode::Greater: ok = value > c.threshold; break;
            case AnimatorConditionMode::Less: ok = value < c.threshold; break;
            // Thresholds are stored as floats, so they are rounded before the integer comparison:
            // 2.9999 matches 3.
            case AnimatorConditionMode::Equals: ok = p.i == static_cast<int>(std::lround(c.threshold)); break;
            case AnimatorConditionMode::NotEqual: ok = p.i != static_cast<int>(std::lround(c.threshold)); break;
        }
        if (!ok) return false;
    }
    return true;
}

// Takes the first transition that passes, trying the any-state list before the current state's
// own, so list order is priority. At most one is taken per call. Both times are unwrapped and in
// units of the current state's length.
bool Animator::TryTransitions(double prevNormalized, double normalized) {
    const AnimatorController* c = _bound.get();
    const auto& compiled = c->compiled();
    const bool loops = InfoOf(_current).loop;
    auto exitReached = [&](const AnimatorController::Transition& t) {
        if (!t.hasExitTime) return true;
        const double e = t.exitTime;
        if (e < 1 && loops) {
            // The latest loop point k + e not after now must lie after prev.
            const double k = std::floor(normalized - e);
            // For e = 0.75 and a step from 1.7 to 1.8, k is 1 and 1.75 lies after 1.7, so the
            // point was crossed. On the next step, from 1.8 to 1.9, 1.75 lies before 1.8 and the
            // test fails. If the conditions do not hold on the crossing step, the transition waits
            // for the next loop.
            return k >= 0 && k + e > prevNormalized;
        }
        // Without looping, or with an exit time of 1 or more, the test stays true once passed, so
        // conditions met later can still take the transition.
        return normalized >= e;
    };
    auto tryList = [&](const std::vector<int>& list) -> bool {
        for (int index : list) {
            const auto& t = compiled.transitions[static_cast<std::size_t>(index)];
            // Without this, an any-state transition whose conditions stay true would restart its
            // own target on each update.
            if (t.from < 0 && t.to == _current.state && !t.canTransitionToSelf) continue;
            if (!exitReached(t) || !ConditionsHold(t)) continue;
            // Triggers are cleared before Enter, so one set again by an enter callback survives
            // for a later transition. It also has to come first because those callbacks may
            // rebuild _params.
            for (const auto& cond : t.conditions) {
                Param& p = _params[static_cast<std::size_t>(cond.parameter)];
                if (p.type == AnimatorParameterType::Trigger) p.b = false;
            }
            Enter(t.to, t.offset, t.duration);
            return true;
        }
        return false;
    };
    if (tryList(compiled.anyState)) return true;
    if (_current.state < 0) return false;
    return tryList(compiled.states[static_cast<std::size_t>(_current.state)].transitions);
}

// The two speeds multiply: 0.5 seconds at animator speed 2 and state speed 0.5 adds 0.5. A
// negative product runs the time backwards.
void Animator::Advance(Playing& p, float dt) {
    if (p.state < 0) return;
    p.time += static_cast<double>(dt) * _speed * StateSpeed(p.state);
}

bool Animator::FireEvents(const Playing& before, const Playing& after) {
    const AnimatorController* c = _bound.get();
    // Times from two different states do not form a span, so no events are looked up.
    if (!c || after.state < 0 || before.state != after.state) return true;
    const AnimationClip* clip = c->states()[static_cast<std::size_t>(after.state)].clip.get();
    if (!clip || clip->events().empty()) return true;
    clip->EventsBetween(before.time, after.time, before.fromStart, _eventScratch);
    if (_eventScratch.empty()) return true;
    // A receiver may cause the clip to be destroyed; the handle lets the loop notice that before
    // reading the next event.
    const Ref<AnimationClip> keep(const_cast<AnimationClip*>(clip));
    const unsigned gen = _generation;
    Ref<Animator> self(this);
    DueEvents due(_eventScratch, _firingEvent, _firingEvents);
    for (std::size_t d = 0; d < due.size(); ++d) {
        if (!keep) break;
        due.Send(sceneObject(), *keep, d);
        if (!self) return false;
        // Once a receiver has changed the state, the remaining events belong to a state no longer
        // playing in that form, and they are dropped.
        if (_generation != gen) break;
    }
    return true;
}

// ---- the update -----------------------------------------------------------------------------

void Animator::Sample() {
    const AnimatorController* c = _bound.get();
    if (!c) return;
    auto sampleState = [&](const Playing& p, float weight) {
        if (p.state < 0 || weight <= 0) return;
        const AnimationClip* clip = c->states()[static_cast<std::size_t>(p.state)].clip.get();
        if (!clip) return;
        clip->Sample(clip->LocalTime(p.time), weight, _channels[static_cast<std::size_t>(p.state)], _props);
    };
    if (_inTransition) {
        // After 0.1 of a 0.4 second fade this gives 0.25, so the outgoing state is sampled at 0.75
        // and the incoming one at 0.25.
        const float w =
            _transitionDuration > 0 ? std::clamp(_transitionElapsed / _transitionDuration, 0.0f, 1.0f) : 1.0f;
        sampleState(_current, 1.0f - w);
        sampleState(_next, w);
    } else {
        sampleState(_current, 1.0f);
    }
    // Applied once, after both states have added their weighted share, so the object receives the
    // blend and not one state's values.
    _props.Apply();
}

void Animator::Update(float deltaTime) {
    if (!EnsureBound()) return;
    const auto& compiled = _bound->compiled();
    if (compiled.states.empty() || compiled.defaultState < 0) return;
    Ref<Animator> self(this);
    const unsigned binding = _bindGeneration;
    auto gone = [&] { return !self || _bindGeneration != binding; };

    if (!_started) {
        const int state = _pendingState >= 0 ? _pendingState : compiled.defaultState;
        const float at = _pendingState >= 0 ? _pendingTime : 0.0f;
        // Cleared before Enter, so that the request is used once and a callback sees no leftover.
        _pendingState = -1;
        Enter(state, at, 0);
        if (gone()) return;
    }

    const unsigned gen = _generation;
    // Copies from before the advance supply the start of each event span. They also keep fromStart
    // as it was, so events lying exactly at the start time are still found on the first step,
    // though the live flag is cleared below.
    const Playing before = _current;
    const Playing beforeNext = _next;
    const bool wasInTransition = _inTransition;
    Advance(_current, deltaTime);
    _current.fromStart = false;
    if (_inTransition) {
        Advance(_next, deltaTime);
        _next.fromStart = false;
        // The fade runs on the animator's speed without the state's own, and on its magnitude, so
        // it still completes when playing backwards: 0.5 seconds at speed -2 counts as 1. At speed
        // 0 the fade stands still.
        _transitionElapsed += deltaTime * std::fabs(_speed);
    }

    bool stateChanged = false;
    if (!FireEvents(before, _current)) return;
    if (gone()) return;
    // If a receiver changed the state, the saved times no longer describe what is playing, so the
    // incoming state's events, the fade end and the transitions are skipped for this update.
    // Sampling below still happens, which shows the new state without delay.
    stateChanged = _generation != gen;
    if (!stateChanged && wasInTransition) {
        if (!FireEvents(beforeNext, _next)) return;
        if (gone()) return;
        stateChanged = _generation != gen;
    }
    if (!stateChanged) {
        // Transitions are not tried during a fade, nor in the update that ends it; the next update
        // is the first to test them for the new state.
        if (_inTransition) {
            if (_transitionElapsed >= _transitionDuration) FinishTransition();
        } else {
            const float len = StateLength(_current.state);
            TryTransitions(before.time / len, _current.time / len);
        }
        if (gone()) return;
    }

    Sample();

    // Noted after sampling: if the first state's update callbacks change the state, _next may be
    // one that was only just entered, and it gets no update callback this time.
    const unsigned afterGen = _generation;
    CallBehaviours(_current.state, Callback::Update, InfoOf(_current));
    if (gone()) return;
    if (_inTransition && _generation == afterGen) CallBehaviours(_next.state, Callback::Update, InfoOf(_next));
}

void Animator::OnEnable() { EnsureBound(); }

// The controller stays bound, so enabling again needs no rebuild. A start requested by Play but
// not yet carried out is forgotten too, and the raised counter stops an event walk whose receiver
// disabled this component.
void Animator::OnDisable() {
    if (_keepStateOnDisable) return;
    ++_generation;
    _current = {};
    _next = {};
    _inTransition = false;
    _started = false;
    _pendingState = -1;
    ResetParameters();
}

void Animator::OnUpdate() {
    Update(_updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

}  // namespace platform
