// Lifecycle order across creation, activation, deactivation, destruction and scene loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Checks the order of lifecycle steps by letting components write a trace. Recorder and the
// classes derived from it append to g_calls; a test then creates, activates, destroys or loads
// something, runs frames, and compares what Take returns with the expected list. Take also empties
// the trace, so a comparison covers just the steps since the one before it. The list is shared by
// the tests in this process, which is why the Lifecycle fixture clears it during SetUp. Classes
// named in JSON scenes are registered, while those added only in code are not.
std::vector<std::string> g_calls;

// Records every step as "<object>.<Step>".
class Recorder : public Component {
public:
    // Reads the object's name at the moment of the step, so a copy reports itself as
    // "Thing(Clone)". Two recorders on one object write identical entries, which some expected
    // lists below rely on.
    std::string label() const { return sceneObject().name(); }
    void OnCreate() override { g_calls.push_back(label() + ".Create"); }
    void OnEnable() override { g_calls.push_back(label() + ".Enable"); }
    void OnStart() override { g_calls.push_back(label() + ".Start"); }
    void OnUpdate() override { g_calls.push_back(label() + ".Update"); }
    void OnFixedUpdate() override { g_calls.push_back(label() + ".Fixed"); }
    void OnLateUpdate() override { g_calls.push_back(label() + ".Late"); }
    void OnDisable() override { g_calls.push_back(label() + ".Disable"); }
    void OnDestroy() override { g_calls.push_back(label() + ".Destroy"); }
};
// Needed because scene and template files name "Recorder" as a component type. The initialiser
// runs before the tests, and its result is not used.
[[maybe_unused]] const bool kRecorderRegistered = platform::RegisterComponent<Recorder>();

// Runs late in creation order, like a controller whose listeners must exist first.
class LateRecorder : public Recorder {
public:
    static void Describe(TypeBuilder<LateRecorder>& t) { t.ExecutionOrder(100); }
};
[[maybe_unused]] const bool kLateRecorderRegistered = platform::RegisterComponent<LateRecorder>();

// The counterpart of LateRecorder. Recorder sets no order and is expected between the two, so a
// scene with one of each shows the full sequence from -100 to 100.
class EarlyRecorder : public Recorder {
public:
    static void Describe(TypeBuilder<EarlyRecorder>& t) { t.ExecutionOrder(-100); }
};
[[maybe_unused]] const bool kEarlyRecorderRegistered = platform::RegisterComponent<EarlyRecorder>();

// Throws on each update, to show that a failing component does not stop the others. It is not a
// Recorder and leaves no entries in the trace.
class Thrower : public Component {
public:
    void OnUpdate() override { throw std::runtime_error("boom"); }
};

class Quiet : public Component {};

// Copies the trace before clearing it. Several tests call this and drop the result, just to
// discard the setup steps before the part they check.
std::vector<std::string> Take() {
    auto out = g_calls;
    g_calls.clear();
    return out;
}

using Calls = std::vector<std::string>;

class Lifecycle : public testsupport::EngineTest {
protected:
    // The clearing comes after the base SetUp, so anything recorded by an earlier test's teardown
    // or by the engine's own setup is gone when the test body begins.
    void SetUp() override {
        EngineTest::SetUp();
        g_calls.clear();
    }
};

// Create and Enable happen within AddComponent, but Start waits for the next frame, where it
// precedes that frame's other steps. Turning the object off and on again repeats only Disable and
// Enable.
TEST_F(Lifecycle, StepsRunInOrderAndFirstFrameWaitsForTheNextFrame) {
    SceneObject* a = SceneObject::Create("A");
    a->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (Calls{"A.Create", "A.Enable"}));  // inside AddComponent

    // The expected list has exactly one Fixed entry per frame, so the step length is set here
    // explicitly. With another length a frame could hold no fixed step, or several.
    Time::fixedDeltaTime(1.0f / 60.0f);
    Frames(1);
    EXPECT_EQ(Take(), (Calls{"A.Start", "A.Fixed", "A.Update", "A.Late"}));

    a->SetActive(false);
    EXPECT_EQ(Take(), (Calls{"A.Disable"}));
    Frames(1);
    EXPECT_TRUE(Take().empty());
    a->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"A.Enable"}));  // created once, started once

    // The object stays alive until the end of the next frame and still runs its Fixed, Update and
    // Late steps there. A handle taken after this call is therefore valid at first and reads null
    // once the frame is over.
    Destroy(a);
    EXPECT_TRUE(Take().empty());  // deferred to the end of the frame
    Ref<SceneObject> handle(a);
    Frames(1);
    EXPECT_EQ(Take(), (Calls{"A.Fixed", "A.Update", "A.Late", "A.Disable", "A.Destroy"}));
    EXPECT_FALSE(handle);
    EXPECT_TRUE(handle == nullptr);
}

TEST_F(Lifecycle, ComponentAddedToAnInactiveObjectRunsNothingUntilActivation) {
    SceneObject* parent = SceneObject::Create("P");
    SceneObject* child = SceneObject::Create("C");
    child->transform().SetParent(&parent->transform());
    // Only the parent is switched off; the child is inactive through it. That is enough to hold
    // back even Create, which otherwise runs inside AddComponent.
    parent->SetActive(false);
    child->AddComponent<Recorder>();
    Frames(2);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"C.Create", "C.Enable"}));
    // Disabling the component stops its frame steps; enabling brings them back.
    Frames(1);
    // Drops the steps of the frame just run, so that the next comparison shows Disable alone and
    // no Update after it.
    Take();
    child->GetComponent<Recorder>()->enabled(false);
    Frames(1);
    EXPECT_EQ(Take(), (Calls{"C.Disable"}));
}

// "active": false stands on the root only, yet the recorder on the child must stay silent as well.
// On activation an object gets both Create and Enable before the walk moves on to its child.
TEST_F(Lifecycle, CopyOfAnInactiveTemplateIsInactiveAndRunsNothingUntilActivated) {
    WriteAsset("templates/Thing.json", R"({"root": {"name": "Thing", "active": false,
        "components": [{"type": "Recorder"}],
        "children": [{"name": "Part", "components": [{"type": "Recorder"}]}]}})");
    auto* tpl = Assets::Load<SceneObject>("templates/Thing.json");
    ASSERT_NE(tpl, nullptr);
    EXPECT_TRUE(tpl->isTemplate());
    SceneObject* copy = Instantiate(*tpl);
    EXPECT_EQ(copy->name(), "Thing(Clone)");
    EXPECT_FALSE(copy->activeSelf());
    Frames(1);
    EXPECT_TRUE(Take().empty());
    copy->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"Thing(Clone).Create", "Thing(Clone).Enable", "Part.Create", "Part.Enable"}));
}

// Deactivates another object from its enable step, in the middle of an activation walk.
class SwitchesOff : public Recorder {
public:
    Ref<SceneObject> target;
    // Records its own Enable first, so the trace shows the step before the effects of switching
    // the target off.
    void OnEnable() override {
        Recorder::OnEnable();
        if (target) target->SetActive(false);
    }
};

TEST_F(Lifecycle, ActivationRoundTripsWalkTheHierarchyInOrderAndSurviveNestedChanges) {
    // R { A { A1, A2 }, B, C }: only A, A2 and C have steps; the rest are bare objects.
    SceneObject* r = SceneObject::Create("R");
    auto child = [](SceneObject* parent, const char* name) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetParent(&parent->transform(), false);
        return o;
    };
    SceneObject* a = child(r, "A");
    child(a, "A1");
    SceneObject* a2 = child(a, "A2");
    SceneObject* b = child(r, "B");
    SceneObject* c = child(r, "C");
    // Switched off before the recorders are added, so their Create steps are saved up for the
    // first activation.
    r->SetActive(false);
    a->AddComponent<Recorder>();
    a2->AddComponent<Recorder>();
    c->AddComponent<Recorder>();
    EXPECT_TRUE(Take().empty());
    // The first round expects Create with Enable, the second Enable alone, since creation happens
    // once per component. The bare objects B and A1 add no entries, but B's active state must
    // still follow R.
    for (int round = 0; round < 2; ++round) {
        r->SetActive(true);
        const Calls created{"A.Create", "A.Enable", "A2.Create", "A2.Enable", "C.Create", "C.Enable"};
        const Calls enabled{"A.Enable", "A2.Enable", "C.Enable"};
        EXPECT_EQ(Take(), round == 0 ? created : enabled) << "round " << round;
        EXPECT_TRUE(b->activeInHierarchy());
        r->SetActive(false);
        EXPECT_EQ(Take(), (Calls{"A.Disable", "A2.Disable", "C.Disable"})) << "round " << round;
        EXPECT_FALSE(b->activeInHierarchy());
    }

    // A's enable step switches C off before C's turn: C is neither enabled nor left live.
    auto* switcher = a->AddComponent<SwitchesOff>();
    switcher->target = c;
    r->SetActive(true);
    // The first A.Enable belongs to the older Recorder, then A.Create and A.Enable to the new
    // SwitchesOff. C is missing because it was switched off during the second of these enables,
    // before the walk reached it.
    EXPECT_EQ(Take(), (Calls{"A.Enable", "A.Create", "A.Enable", "A2.Enable"}));
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_TRUE(b->activeInHierarchy());
    switcher->target = nullptr;
    c->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"C.Enable"}));
    r->SetActive(false);
    // A appears twice because it now carries two recorders.
    EXPECT_EQ(Take(), (Calls{"A.Disable", "A.Disable", "A2.Disable", "C.Disable"}));
}

TEST_F(Lifecycle, DestroyRunsChildrenFirstAndEveryHandleReadsNull) {
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* kid = SceneObject::Create("Kid");
    kid->transform().SetParent(&root->transform());
    root->AddComponent<Recorder>();
    auto* kidRec = kid->AddComponent<Recorder>();
    Take();
    Ref<Recorder> kidHandle(kidRec);
    Ref<SceneObject> rootHandle(root);
    Destroy(root);
    Destroy(root);  // twice is harmless
    Frames(1);
    auto calls = Take();
    // Starts and steps of the frame come first; then teardown, children first.
    const Calls tail(calls.end() - 4, calls.end());
    EXPECT_EQ(tail, (Calls{"Kid.Disable", "Kid.Destroy", "Root.Disable", "Root.Destroy"}));
    EXPECT_FALSE(kidHandle);
    EXPECT_FALSE(rootHandle);
    EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 0);
}

TEST_F(Lifecycle, ExceptionInAStepIsLoggedWithTheComponentAndTheFrameGoesOn) {
    LogCapture log;
    SceneObject* bad = SceneObject::Create("Bad");
    bad->AddComponent<Thrower>();
    SceneObject* good = SceneObject::Create("Good");
    good->AddComponent<Recorder>();
    // Two frames are needed: the exception of the first must neither cut that frame short for Good
    // nor keep it from updating in the second.
    Frames(2);
    EXPECT_TRUE(log.Contains(LogType::Exception, "OnUpdate of Bad"));
    EXPECT_TRUE(log.Contains("boom"));
    auto calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Good.Update"), 2);
}

// The file lists the components in the order 100, 0, -100, and the steps must come out reversed.
// "Off" is inactive and so is missing from the trace.
TEST_F(Lifecycle, SceneLoadBuildsEverythingBeforeCreationStepsInExecutionOrder) {
    WriteAsset("scenes/Order.json", R"({"objects": [
        {"name": "Ctrl", "components": [{"type": "LateRecorder"}]},
        {"name": "Listener", "components": [{"type": "Recorder"}],
         "children": [{"name": "Early", "components": [{"type": "EarlyRecorder"}]},
                      {"name": "Off", "active": false, "components": [{"type": "Recorder"}]}]}
    ]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Order"), nullptr);
    EXPECT_EQ(Take(), (Calls{"Early.Create", "Early.Enable", "Listener.Create", "Listener.Enable", "Ctrl.Create",
                             "Ctrl.Enable"}));
    Frames(1);
    auto calls = Take();
    // The Start steps follow the same execution order, and all three come before any other step of
    // the frame.
    const Calls starts(calls.begin(), calls.begin() + 3);
    EXPECT_EQ(starts, (Calls{"Early.Start", "Listener.Start", "Ctrl.Start"}));
}

TEST_F(Lifecycle, ReplacingLoadKeepsPersistentObjectsAndTakesEffectAtTheFrameBoundary) {
    WriteAsset("scenes/One.json", R"({"objects": [{"name": "InOne", "components": [{"type": "Recorder"}]}]})");
    WriteAsset("scenes/Two.json", R"({"objects": [{"name": "InTwo", "components": [{"type": "Recorder"}]}]})");
    SceneManager::LoadSceneImmediate("One");
    SceneObject* keeper = SceneObject::Create("Keeper");
    SceneObject* keeperChild = SceneObject::Create("KeeperChild");
    keeperChild->transform().SetParent(&keeper->transform());
    keeperChild->AddComponent<Recorder>();
    DontDestroyOnLoad(keeperChild);  // marks the root: both survive
    // Two recorders are live at this point, one in the scene and one under Keeper. If the search
    // finds the one under Keeper, the handle stays empty and the assertion below ends the test, so
    // the later checks cannot run on the wrong object.
    Ref<SceneObject> inOne(FindObjectOfType<Recorder>()->sceneObject().name() == "InOne"
                               ? &FindObjectOfType<Recorder>()->sceneObject()
                               : nullptr);
    ASSERT_TRUE(inOne);
    Take();

    ASSERT_TRUE(SceneManager::LoadScene("Two"));
    EXPECT_TRUE(inOne);  // nothing happens inside the caller
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "One");
    Frames(1);
    EXPECT_FALSE(inOne);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Two");
    EXPECT_EQ(keeper->scene(), SceneManager::PersistentScene());
    EXPECT_TRUE(keeperChild->activeInHierarchy());
    // InOne.Disable as the very first entry shows that the swap comes before the steps of the
    // frame; otherwise the recorder under Keeper would have written something ahead of it.
    auto calls = Take();
    EXPECT_EQ(calls[0], "InOne.Disable");
    EXPECT_EQ(calls[1], "InOne.Destroy");
    EXPECT_EQ(calls[2], "InTwo.Create");

    // Additive loads add a scene and keep the others.
    ASSERT_NE(SceneManager::LoadSceneImmediate("One", LoadSceneMode::Additive), nullptr);
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Two");
    // The three are InTwo, KeeperChild and the freshly loaded InOne, so the search covers both
    // loaded scenes and the persistent one.
    std::vector<Recorder*> all;
    FindObjectsOfType<Recorder>(all);
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(Lifecycle, AsyncLoadReportsProgressOverFramesAndCompletes) {
    WriteAsset("scenes/Big.json", R"({"objects": [{"name": "X", "components": [{"type": "Recorder"}]}]})");
    auto op = SceneManager::LoadSceneAsync("Big");
    EXPECT_FALSE(op->isDone());
    std::vector<float> progress;
    // The bound of five frames keeps the test from hanging if the load does not finish. At least
    // three readings are required, and they may stay level but not fall.
    for (int i = 0; i < 5 && !op->isDone(); ++i) {
        Frames(1);
        progress.push_back(op->progress());
    }
    ASSERT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(op->scene()->name(), "Big");

    LogCapture log;
    // A scene that does not exist fails inside the call: the operation is already done and marked
    // as failed before any frame has run.
    auto missing = SceneManager::LoadSceneAsync("Nope");
    EXPECT_TRUE(missing->isDone());
    EXPECT_TRUE(missing->failed());
    EXPECT_TRUE(log.Contains(LogType::Error, "Nope"));
}

// Searches by type go up and down the chain Root, Mid, Leaf, and a search for Recorder also
// accepts the EarlyRecorder on the leaf.
TEST_F(Lifecycle, QueriesFindClassesInterfacesChildrenAndParents) {
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* mid = SceneObject::Create("Mid");
    SceneObject* leaf = SceneObject::Create("Leaf");
    mid->transform().SetParent(&root->transform());
    leaf->transform().SetParent(&mid->transform());
    auto* early = leaf->AddComponent<EarlyRecorder>();
    root->AddComponent<Quiet>();
    EXPECT_EQ(leaf->GetComponent<Recorder>(), early);  // a derived class matches
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), early);
    EXPECT_NE(leaf->GetComponentInParent<Quiet>(), nullptr);
    // Makes the leaf inactive through its parent. The plain searches then skip it, and passing
    // true brings it back into the results, both within a tree and across the scene.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), early);
    std::vector<Component*> all;
    root->GetComponentsInChildren<Component>(all, true);
    EXPECT_EQ(all.size(), 5u);  // three transforms, Quiet, EarlyRecorder
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(FindObjectOfType<Recorder>(true), early);
}

}  // namespace
