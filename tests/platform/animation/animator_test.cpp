// The animator: states reached through parameters, triggers consumed by one transition,
// exit times and cross-fades, animation events calling named methods, state behaviours,
// speed, update modes, and bad controller data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation/animation_events.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// A screen-like script that the clips call back.
class TweenReceiver : public Component {
public:
    int endTweenIn = 0;
    int begins = 0;
    // Keeps each argument in order, so one comparison checks both how often the event came and
    // what it carried.
    std::vector<int> ticks;
    std::string lastLabel;
    void ANIM_EVENT_EndTweenIn() { ++endTweenIn; }
    void Begin() { ++begins; }
    void Tick(int value) { ticks.push_back(value); }
    void Label(const std::string& s) { lastLabel = s; }
    static void Describe(TypeBuilder<TweenReceiver>& t) {
        // Events are matched by these strings. The handler's signature decides what it gets:
        // nothing, the event's intParameter for Tick or its stringParameter for Label.
        t.Method("ANIM_EVENT_EndTweenIn", &TweenReceiver::ANIM_EVENT_EndTweenIn)
            .Method("Begin", &TweenReceiver::Begin)
            .Method("Tick", &TweenReceiver::Tick)
            .Method("Label", &TweenReceiver::Label);
    }
};
[[maybe_unused]] const bool kTweenReceiverRegistered = platform::RegisterComponent<TweenReceiver>();

// The animator creates the behaviours from controller data, so the tests hold no pointer to them
// and read their traces here instead.
struct ProbeLog {
    std::vector<std::string> calls;
    int receiversSeenOnExit = 0;
};
// Shared by every probe, which puts the calls of different states into one ordered list. SetUp
// empties it, so no test sees the calls of an earlier one.
ProbeLog g_probe;

// Records its callbacks; on exit it reads a component of the animator's object, like a
// screen behaviour that completes the screen's tween.
class StateProbe : public StateMachineBehaviour {
public:
    std::string _label = "probe";
    int updates = 0;
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { g_probe.calls.push_back(_label + ".enter"); }
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { ++updates; }
    void OnStateExit(Animator& a, const AnimatorStateInfo& info, int layer) override {
        // The suffix records which state the info describes: "shown.exit:Shown" means that the
        // exit callback was given the state being left, not the one being entered.
        g_probe.calls.push_back(_label + ".exit" + (info.IsName("Shown") ? ":Shown" : ""));
        // Counts only if the animator's object and its components can still be reached during the
        // exit callback.
        if (layer == 0 && a.GetComponent<TweenReceiver>()) ++g_probe.receiversSeenOnExit;
    }
    // Makes _label settable from a state's "behaviours" entry, so one class can stand for several
    // states.
    static void Describe(TypeBuilder<StateProbe>& t) { t.Field("_label", &StateProbe::_label); }
};
[[maybe_unused]] const bool kStateProbeRegistered = RegisterStateBehaviour<StateProbe>();

class AnimatorTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Must be reset for each test because the tests compare the whole call list, not just its
        // tail.
        g_probe = {};
    }
    void TearDown() override {
        // The time scale is global and one test sets it to 0. Left that way, game time would stand
        // still in the tests that follow.
        Time::timeScale(1);
        EngineTest::TearDown();
    }

    // A clip holding localPosition.x at `value` for `length` seconds.
    void WriteHoldClip(const std::string& file, float value, float length, const std::string& extra = "") {
        // A curve with one key is constant, so the length has to be written out. The extra text
        // lands after the curves array and must bring its own leading comma.
        WriteAsset(file, R"({"type": "AnimationClip", "length": )" + std::to_string(length) +
                             R"(, "curves": [{"type": "Transform", "property": "localPosition.x",
                                "curve": {"keys": [[0, )" +
                             std::to_string(value) + R"(]]}}])" + extra + "}");
    }

    // An object with a receiver and an animator running `controller`.
    Animator* MakeAnimated(const std::string& controller, TweenReceiver** receiver = nullptr) {
        // No frame has run when this returns, so a caller can still call Play or set parameters
        // before the first update.
        SceneObject* o = SceneObject::Create("Screen");
        auto* r = o->AddComponent<TweenReceiver>();
        // The receiver is always added, and callers that don't need it leave the pointer out.
        if (receiver) *receiver = r;
        auto* a = o->AddComponent<Animator>();
        a->runtimeAnimatorController(Assets::Load<AnimatorController>(controller));
        return a;
    }
    // Tests the current state only. During a cross-fade that is still the state being left.
    static bool In(const Animator& a, const char* state) { return a.GetCurrentAnimatorStateInfo().IsName(state); }
};

TEST_F(AnimatorTest, BoolParameterShowsScreenEventFiresOnceAndExitBehaviourRuns) {
    // Holds x at 0, so a return to Hidden shows up in the position as well as in the state name.
    WriteHoldClip("anim/Hidden.json", 0, 0.25f);
    // x rises from 0 to 1 in 0.5 s at a constant slope of 2, and the event falls on the last key.
    WriteAsset("anim/TweenIn.json", R"({"type": "AnimationClip", "wrapMode": "Once",
        "curves": [{"path": "", "type": "Transform", "property": "localPosition.x",
                    "curve": {"keys": [[0, 0, 2, 2], [0.5, 1, 2, 2]]}}],
        "events": [{"time": 0.5, "function": "ANIM_EVENT_EndTweenIn"}]})");
    // Shown is listed first but the default is Hidden, so the test notices if defaultState is
    // ignored. The transitions have no duration and therefore switch within one frame.
    WriteAsset("anim/Screen.json", R"({"type": "AnimatorControllerAsset",
        "parameters": [{"name": "SHOW", "type": "Bool", "default": false}],
        "defaultState": "Hidden",
        "states": [{"name": "Shown", "clip": {"asset": "anim/TweenIn.json"},
                    "behaviours": [{"type": "StateProbe", "_label": "shown"}]},
                   {"name": "Hidden", "clip": {"asset": "anim/Hidden.json"}}],
        "transitions": [{"from": "Hidden", "to": "Shown", "conditions": [{"parameter": "SHOW", "mode": "If"}]},
                        {"from": "Shown", "to": "Hidden", "conditions": [{"parameter": "SHOW", "mode": "IfNot"}]}]})");
    // The animator comes from a scene file, its controller named as an asset.
    WriteAsset("scenes/Menu.json", R"({"objects": [{"name": "Screen", "position": [0, 3, 0],
        "components": [{"type": "TweenReceiver"},
                       {"type": "Animator", "_controller": {"asset": "anim/Screen.json"}}]}]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Menu"), nullptr);
    auto* animator = FindObjectOfType<Animator>();
    auto* receiver = FindObjectOfType<TweenReceiver>();
    ASSERT_TRUE(animator && receiver);

    // Hidden has no behaviours, so the probe list stays empty while it runs.
    Frames(3);
    EXPECT_TRUE(In(*animator, "Hidden"));
    EXPECT_TRUE(g_probe.calls.empty());

    // The hash and the name reach the same parameter: it is set by one and read by the other.
    const int show = Animator::StringToHash("SHOW");
    animator->SetBool(show, true);
    EXPECT_TRUE(animator->GetBool("SHOW"));
    Frames(1);
    EXPECT_TRUE(In(*animator, "Shown"));
    // A state answers to its short name and to its full path, which starts with the layer's name.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Base Layer.Shown"));
    EXPECT_EQ(g_probe.calls, (std::vector<std::string>{"shown.enter"}));
    EXPECT_EQ(receiver->endTweenIn, 0);

    Frames(15);  // a quarter second in: halfway along the tween
    // 0.25 s * 2 = 0.5. One frame is worth about 0.033, so the tolerance leaves room for whether
    // the frame of entry counts.
    EXPECT_NEAR(animator->transform().localPosition().x, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(animator->transform().localPosition().y, 3.0f);  // axes without curves are left alone
    // Brings the time in the state to about 0.67 s, past the event and the end of the clip at 0.5
    // s.
    Frames(25);
    EXPECT_EQ(receiver->endTweenIn, 1);
    EXPECT_FLOAT_EQ(animator->transform().localPosition().x, 1.0f);
    // The normalized time keeps counting past 1 while the pose stays at the last key.
    EXPECT_GT(animator->GetCurrentAnimatorStateInfo().normalizedTime, 1.0f);
    Frames(60);
    EXPECT_EQ(receiver->endTweenIn, 1);  // the clip does not loop: the event is not called again

    animator->SetBool("SHOW", false);
    Frames(1);
    EXPECT_TRUE(In(*animator, "Hidden"));
    EXPECT_EQ(g_probe.calls, (std::vector<std::string>{"shown.enter", "shown.exit:Shown"}));
    EXPECT_EQ(g_probe.receiversSeenOnExit, 1);
    // Without a fade, Hidden's clip already sets x in the frame of the switch.
    EXPECT_FLOAT_EQ(animator->transform().localPosition().x, 0.0f);
}

TEST_F(AnimatorTest, TriggerIsConsumedByOneTransition) {
    // No defaultState is given, so the first state listed, A, is where it starts. The second
    // transition tests the same trigger, so a trigger left set after the first would carry the
    // animator on to C.
    WriteAsset("ctl.json", R"({"type": "AnimatorControllerAsset",
        "parameters": [{"name": "Touch", "type": "Trigger"}],
        "states": [{"name": "A"}, {"name": "B"}, {"name": "C"}],
        "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Touch", "mode": "Trigger"}]},
                        {"from": "B", "to": "C", "conditions": [{"parameter": "Touch", "mode": "If"}]}]})");
    Animator* a = MakeAnimated("ctl.json");
    Frames(2);
    ASSERT_TRUE(In(*a, "A"));
    a->SetTrigger("Touch");
    Frames(1);
    EXPECT_TRUE(In(*a, "B"));
    // A trigger reads like a Bool, which makes its consumption visible here.
    EXPECT_FALSE(a->GetBool("Touch"));
    Frames(5);
    EXPECT_TRUE(In(*a, "B"));  // the one trigger moved one step only

    // A trigger no transition tests stays set; ResetTrigger clears it.
    a->SetTrigger("Touch");
    Frames(1);
    EXPECT_TRUE(In(*a, "C"));
    // C has no transitions out, so nothing can use up this trigger.
    a->SetTrigger("Touch");
    Frames(3);
    EXPECT_TRUE(a->GetBool("Touch"));
    a->ResetTrigger("Touch");
    EXPECT_FALSE(a->GetBool("Touch"));
}

TEST_F(AnimatorTest, ExitTimeStartsACrossFadeThatBlendsTheClips) {
    WriteHoldClip("zero.json", 0, 1);
    WriteHoldClip("ten.json", 10, 1);
    // The transition has no condition; the exit time alone starts it. Exit time 1 means one full
    // pass of A's clip, which is 1 s or 60 frames.
    WriteAsset("ctl.json", R"({"type": "AnimatorControllerAsset",
        "states": [{"name": "A", "clip": {"asset": "zero.json"}}, {"name": "B", "clip": {"asset": "ten.json"}}],
        "transitions": [{"from": "A", "to": "B", "hasExitTime": true, "exitTime": 1, "duration": 0.5}]})");
    Animator* a = MakeAnimated("ctl.json");
    // 55 frames are about 0.92 s, just short of the exit time.
    Frames(55);
    EXPECT_TRUE(In(*a, "A"));
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_FLOAT_EQ(a->transform().localPosition().x, 0);
    Frames(20);  // about 0.25 s into the fade
    ASSERT_TRUE(a->IsInTransition());
    // Until the fade is over, the state being left stays the current one and B is reported as the
    // next.
    EXPECT_TRUE(In(*a, "A"));
    EXPECT_TRUE(a->GetNextAnimatorStateInfo().IsName("B"));
    const float mid = a->transform().localPosition().x;
    // Halfway through the fade the blend of 0 and 10 should be near 5. The wide bounds only demand
    // a real mix, not an exact frame or blend shape.
    EXPECT_GT(mid, 2.0f);
    EXPECT_LT(mid, 8.0f);
    // 115 frames are about 1.9 s, well past the end of the fade at about 1.5 s.
    Frames(40);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_TRUE(In(*a, "B"));
    EXPECT_FLOAT_EQ(a->transform().localPosition().x, 10);
}

TEST_F(AnimatorTest, LoopingClipCallsEventsEveryLoopWithTheirArguments) {
    // The events are out of time order on purpose, and the clip has no curves, so events must work
    // without anything to animate.
    WriteAsset("loop.json", R"({"type": "AnimationClip", "length": 0.5, "wrapMode": "Loop",
        "events": [{"time": 0.25, "function": "Tick", "intParameter": 7},
                   {"time": 0, "function": "Begin"},
                   {"time": 0.4, "function": "Label", "stringParameter": "almost"}]})");
    WriteAsset("ctl.json",
               R"({"type": "AnimatorControllerAsset", "states": [{"name": "Spin", "clip": {"asset": "loop.json"}}]})");
    TweenReceiver* r = nullptr;
    MakeAnimated("ctl.json", &r);
    Frames(1);
    EXPECT_EQ(r->begins, 1);  // an event at 0 is met on the first update
    Frames(60);               // to about 1.017 s: loop starts at 0, 0.5, 1.0
    EXPECT_EQ(r->begins, 3);
    // Tick is due at 0.25 and 0.75 s; the next one, at 1.25 s, has not been reached.
    EXPECT_EQ(r->ticks, (std::vector<int>{7, 7}));
    EXPECT_EQ(r->lastLabel, "almost");
}

TEST_F(AnimatorTest, SpeedMultiplierParameterAndUpdateModes) {
    WriteHoldClip("two.json", 0, 2);
    // The state has a fixed speed of 0.5 that is multiplied by the value of Speed_f, which starts
    // at 1.
    WriteAsset("ctl.json", R"({"type": "AnimatorControllerAsset",
        "parameters": [{"name": "Speed_f", "type": "Float", "default": 1}],
        "states": [{"name": "Run", "clip": {"asset": "two.json"}, "speed": 0.5, "speedParameter": "Speed_f"}]})");
    Animator* a = MakeAnimated("ctl.json");
    const int speedHash = Animator::StringToHash("Speed_f");
    Frames(60);  // 1 s at half speed of a 2 s clip
    // 1 s * 0.5 * 1 = 0.5 s of a 2 s clip, a quarter of it.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo().normalizedTime, 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ(a->GetFloat(speedHash), 1);
    a->SetFloat(speedHash, 4);
    a->speed(0.5f);
    Frames(60);  // 0.5 * 4 * 0.5 = 1x: another half of the clip
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo().normalizedTime, 0.75f, 1e-3f);
    // The state reports its own speed times the parameter, 0.5 * 4 = 2. The animator's speed of
    // 0.5 is not part of it.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo().speed, 2.0f);

    // Paused game time stops a normal animator but not an unscaled one.
    Time::timeScale(0);
    Frames(30);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo().normalizedTime, 0.75f, 1e-3f);
    // Unscaled time still advances at time scale 0: 30 frames are 0.5 s at 1x, another quarter of
    // the clip, from 0.75 to 1.0.
    a->updateMode(AnimatorUpdateMode::UnscaledTime);
    Frames(30);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo().normalizedTime, 1.0f, 1e-3f);
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceAndDisablingResetsStateAndParameters) {
    // A transition from "Any State" can start in whichever state is current. Level starts at 2 and
    // has to exceed 4 for it to fire.
    WriteAsset("ctl.json", R"({"type": "AnimatorControllerAsset",
        "parameters": [{"name": "SHOW", "type": "Bool"}, {"name": "Level", "type": "Int", "default": 2}],
        "states": [{"name": "Hidden", "behaviours": [{"type": "StateProbe", "_label": "hidden"}]},
                   {"name": "Shown", "behaviours": [{"type": "StateProbe", "_label": "shown"}]},
                   {"name": "Top"}],
        "transitions": [{"from": "Hidden", "to": "Shown", "conditions": [{"parameter": "SHOW", "mode": "If"}]},
                        {"from": "Any State", "to": "Top", "conditions": [{"parameter": "Level", "mode": "Greater", "threshold": 4}]}]})");
    Animator* a = MakeAnimated("ctl.json");
    // Play before the first update starts there instead of the default state.
    a->Play("Shown");
    // No frame has run yet, so Play changes the state within the call itself.
    EXPECT_TRUE(In(*a, "Shown"));
    Frames(1);
    // There is no "hidden.enter", so the default state was skipped rather than entered and left.
    EXPECT_EQ(g_probe.calls, (std::vector<std::string>{"shown.enter"}));
    a->Play("Hidden", 0, 0.5f);
    EXPECT_TRUE(In(*a, "Hidden"));
    // Both callbacks come during Play, and the new state is entered before the old one is exited.
    // The order matters to behaviours that share data.
    EXPECT_EQ(g_probe.calls, (std::vector<std::string>{"shown.enter", "hidden.enter", "shown.exit:Shown"}));

    a->SetInteger("Level", 5);
    Frames(1);
    EXPECT_TRUE(In(*a, "Top"));
    // Level is still 5, so the condition holds in each of these frames.
    Frames(3);
    EXPECT_TRUE(In(*a, "Top"));  // Any State does not re-enter the state it leads to

    // Disabling puts the parameters back to their defaults at once, and the current state is given
    // up.
    a->sceneObject().SetActive(false);
    EXPECT_EQ(a->GetInteger("Level"), 2);  // back to the default
    a->SetBool("SHOW", true);              // set while disabled: counts at the next enable
    a->sceneObject().SetActive(true);
    // A single frame is enough to start in Hidden and take its transition to Shown. Level is 2
    // again, so the Any State transition stays out of it.
    Frames(1);
    EXPECT_TRUE(In(*a, "Shown"));
}

TEST_F(AnimatorTest, BadControllerDataAndCallsWarnAndTheRestKeepsWorking) {
    // Only the localScale.y curve is usable. The others name a missing child and an unknown
    // property, and no component handles the event.
    WriteAsset("clip.json", R"({"type": "AnimationClip", "length": 0.1,
        "curves": [{"path": "Missing/Child", "type": "Transform", "property": "localPosition.x", "curve": {"keys": [[0, 1]]}},
                   {"type": "Transform", "property": "localSpin.x", "curve": {"keys": [[0, 1]]}},
                   {"type": "Transform", "property": "localScale.y", "curve": {"keys": [[0, 3]]}}],
        "events": [{"time": 0.05, "function": "NobodyListens"}]})");
    // Each of the first four transitions is bad in its own way: an unknown target, an unknown
    // parameter, Equals on a Float, and neither a condition nor an exit time. Only the last one
    // can be used.
    WriteAsset("ctl.json", R"({"type": "AnimatorControllerAsset",
        "parameters": [{"name": "Go", "type": "Bool"}, {"name": "N", "type": "Float"}],
        "states": [{"name": "A", "clip": {"asset": "clip.json"}, "behaviours": ["NoSuchBehaviour"]}, {"name": "B"}],
        "transitions": [{"from": "A", "to": "Nowhere", "conditions": [{"parameter": "Go", "mode": "If"}]},
                        {"from": "A", "to": "B", "conditions": [{"parameter": "Ghost", "mode": "If"}]},
                        {"from": "A", "to": "B", "conditions": [{"parameter": "N", "mode": "Equals", "threshold": 1}]},
                        {"from": "A", "to": "B"},
                        {"from": "A", "to": "B", "conditions": [{"parameter": "Go", "mode": "If"}]}]})");
    // The capture has to exist before MakeAnimated, which loads the controller and can already
    // cause warnings.
    LogCapture log;
    Animator* a = MakeAnimated("ctl.json");
    // 10 frames are about 0.17 s, enough to pass the event at 0.05 s.
    Frames(10);
    EXPECT_TRUE(log.Contains(LogType::Warning, "Nowhere"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "Ghost"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "Equals"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "could never fire"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "NoSuchBehaviour"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "Missing/Child"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "localSpin.x"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "'NobodyListens'"));
    // Bad data is reported as warnings only, because the rest of the controller stays usable.
    EXPECT_EQ(log.Count(LogType::Error), 0);
    EXPECT_FLOAT_EQ(a->transform().localScale().y, 3);  // the good curve still plays
    // Staying in A proves that the refused transitions are really dropped: the one without
    // conditions would otherwise have led to B.
    EXPECT_TRUE(In(*a, "A"));

    // "Nowhere" has already been logged once, so the old messages are cleared to tie the next
    // checks to the calls made here.
    log.Clear();
    a->SetBool("Gone", true);
    // Go exists but is a Bool. The call warns about the type instead of converting the value.
    a->SetFloat("Go", 1);
    a->Play("Nowhere");
    EXPECT_TRUE(log.Contains(LogType::Warning, "'Gone'"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "is a Bool, not a Float"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "no state 'Nowhere'"));
    a->SetBool("Go", true);  // the one valid transition still works
    Frames(1);
    EXPECT_TRUE(In(*a, "B"));
}

}  // namespace
