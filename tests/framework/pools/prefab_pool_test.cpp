// Template pools over real scene objects: the exhaustion policies, callbacks and their
// order, states of free and handed-out clones, names, usage reports, returns, scene data,
// and the self-creating on-demand pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/pools/prefab_pool.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/scene/scene.h"
#include "support/engine_fixture.h"

using platform::LogCapture;
using platform::LogType;
using platform::SceneObject;
using platform::Vector3;

namespace {

// Shared by all probes, so steps of different objects land in one sequence and their relative
// order can be checked. It is global because the pool makes the clones itself, and callbacks
// already run before a test can get hold of one.
std::vector<std::string> g_calls;

// Records its pool callbacks and lifecycle steps as "<object>:<step>".
class PoolProbe : public platform::Component, public IPoolCallbacks {
public:
    // Clones carry over their template's value, so an entry tells which template a clone came from
    // and not which clone it was: two clones of A both write "1:".
    int _tag = 0;
    void OnInstantiated(PrefabPool& pool) override {
        Record("instantiated");
        _pool = &pool;
    }
    void OnAllocatedFromPool() override {
        // The state is read at the moment of the callback, which lets a test prove that activation
        // comes before the callback and not after it.
        Record(sceneObject().activeSelf() ? "allocated(active)" : "allocated(inactive)");
    }
    void OnReturnToPool() override { Record("returned"); }
    void OnCreate() override { Record("create"); }
    // Naming the field here is what lets the JSON templates set "_tag".
    static void Describe(platform::TypeBuilder<PoolProbe>& t) { t.Field("_tag", &PoolProbe::_tag); }
    PrefabPool* _pool = nullptr;

private:
    void Record(const char* step) { g_calls.push_back(std::to_string(_tag) + ":" + step); }
};
// Runs during static initialisation, so the type name "PoolProbe" is known before a test loads a
// template that uses it. The value itself is never read.
[[maybe_unused]] const bool kPoolProbeRegistered = platform::RegisterComponent<PoolProbe>();

class PrefabPoolTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The list outlives each test, so it has to be emptied before the next one records
        // anything.
        g_calls.clear();
        // A carries tag 1 and a child object, B carries tag 2, so calls from their clones can be
        // told apart.
        WriteAsset("templates/A.json", R"({"root": {"name": "A", "components": [{"type": "PoolProbe", "_tag": 1}],
            "children": [{"name": "Part"}]}})");
        WriteAsset("templates/B.json", R"({"root": {"name": "B", "components": [{"type": "PoolProbe", "_tag": 2}]}})");
        a = platform::Assets::Load<SceneObject>("templates/A.json");
        b = platform::Assets::Load<SceneObject>("templates/B.json");
        ASSERT_TRUE(a && b);
    }
    // Pass false for initialise when a test has to set further fields or add event handlers first,
    // since Initialize makes the clones and works from what is set by then.
    PrefabPool* MakePool(std::vector<PrefabPool::PrefabInfo> prefabs, EInstantiateFailedPolicy policy,
                         bool initialise = true) {
        // The object's name is part of the expected log texts, as in "[PrefabPool:Pool]".
        PrefabPool* pool = SceneObject::Create("Pool")->AddComponent<PrefabPool>();
        pool->_prefabs = std::move(prefabs);
        pool->_onInstantiateFailed = policy;
        if (initialise) pool->Initialize();
        return pool;
    }
    // Compared before and after an operation, this shows whether it made or destroyed objects
    // behind the caller's back.
    static int SceneObjectCount() {
        int n = 0;
        platform::ForEachSceneObject([&](SceneObject&) { ++n; });
        return n;
    }
    static std::vector<std::string> SourcesOf(const PrefabPool& pool) {
        std::vector<std::string> out;
        // An instance that records no template reads as "clone". No expected list contains that
        // word, so a grown instance that lost its source would fail the comparison.
        for (const auto& d : pool._pInstanceDatas()) out.push_back(d->_prefab ? d->_prefab->name() : "clone");
        return out;
    }
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
};

TEST_F(PrefabPoolTest, ClonesAreMadeUpFrontInactiveUnderTheContainerAndRunNothing) {
    PrefabPool* pool = MakePool({{a, 2}, {b, 1}}, EInstantiateFailedPolicy::FAIL);
    EXPECT_TRUE(pool->_pIsInitialised());
    EXPECT_EQ(pool->_pPoolSize(), 3);
    // The clones follow the order of the prefab list. No "create" entry appears, because an
    // inactive clone has not started its lifecycle yet.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:instantiated", "1:instantiated", "2:instantiated"}));
    for (const auto& d : pool->_pInstanceDatas()) {
        EXPECT_FALSE(d->_instance->activeSelf());
        EXPECT_EQ(d->_instance->transform().parent(), &pool->transform());
    }
    EXPECT_TRUE(a->activeSelf()) << "the template is left as it was";
    EXPECT_EQ(pool->_pInstanceDatas()[0]->_instance->name(), "A(Clone)") << "no instance name: the engine's";
    // Another round of cloning would bring the size to 6.
    pool->Initialize();
    EXPECT_EQ(pool->_pPoolSize(), 3) << "a second Initialize does nothing";
}

TEST_F(PrefabPoolTest, HandOutActivatesThenPlacesAndReturnTakesBackWithoutCreatingOrDestroying) {
    PrefabPool* pool = MakePool({{a, 2}}, EInstantiateFailedPolicy::FAIL);
    SceneObject* parent = SceneObject::Create("Parent");
    // Offset and scale make a mix-up of local and world space visible: (1, 2, 3) taken as a local
    // position would put the clone at (12, 4, 6).
    parent->transform().position({10, 0, 0});
    parent->transform().localScale({2, 2, 2});
    // Counted after the parent exists, so that a hand-out followed by a return must leave exactly
    // this number.
    const int objects = SceneObjectCount();
    g_calls.clear();

    SceneObject* clone = pool->AllocateFromPool(Vector3{1, 2, 3}, std::nullopt, &parent->transform());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->activeSelf());
    EXPECT_EQ(clone->transform().parent(), &parent->transform());
    EXPECT_EQ(clone->transform().position(), (Vector3{1, 2, 3})) << "the world pose is kept under the parent";
    // Only the local scale stays at 1; under a parent scaled by 2 the clone appears twice as large
    // in the world.
    EXPECT_EQ(clone->transform().localScale(), (Vector3{1, 1, 1})) << "and so is the local scale";
    Frames(1);
    // The first activation brings the creation step, and the pool's own callback follows it, so a
    // component is set up before it hears of its hand-out.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:create", "1:allocated(active)"}));

    g_calls.clear();
    pool->Destroy(clone);
    // Gives a deferred destruction the time to take effect, so that the check for a live clone
    // means something.
    Frames(2);
    ASSERT_TRUE(platform::IsAlive(clone)) << "Destroy of a pooled clone returns it";
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:returned"}));
    EXPECT_FALSE(clone->activeSelf());
    EXPECT_EQ(clone->transform().parent(), &pool->transform());
    EXPECT_EQ(clone->transform().localPosition(), Vector3::zero());
    EXPECT_EQ(pool->_pActiveCount(), 0);
    EXPECT_EQ(SceneObjectCount(), objects);
    // The returned clone queued up behind the second one, which has been free since Initialize, so
    // index 1 comes out.
    EXPECT_EQ(pool->AllocateFromPool(), pool->_pInstanceDatas()[1]->_instance.get())
        << "the clone free longest goes first";
}

TEST_F(PrefabPoolTest, UseOldestTakesOverTheFirstHandOutWithoutReturningIt) {
    PrefabPool* pool = MakePool({{a, 3}}, EInstantiateFailedPolicy::USE_OLDEST);
    SceneObject* first = pool->Instantiate();
    pool->Instantiate();
    pool->Instantiate();
    g_calls.clear();
    LogCapture log;
    // All three clones are out, so the fourth request moves the first one to the new place. Its
    // former holder still has a pointer to it and is not told.
    EXPECT_EQ(pool->Instantiate(Vector3{0, 5, 0}, platform::Quaternion::identity()), first);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:allocated(active)"})) << "no return callback";
    EXPECT_EQ(first->transform().position(), (Vector3{0, 5, 0}));
    EXPECT_EQ(pool->_pPoolSize(), 3);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

struct GrowthCase {
    const char* name;
    EInstantiateFailedPolicy policy;
    int initial;
    // Requests made in a row with nothing returned in between, so each one beyond the current size
    // meets an exhausted pool.
    int handOuts;
    int expectedSize;
    // Lower than handOuts when the policy could not serve every request.
    int expectedHandedOut;
};

// The fixture supplies the templates and MakePool; the second base only adds the parameter.
class PrefabPoolGrowthTest : public PrefabPoolTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(PrefabPoolGrowthTest, ExhaustionFollowsThePolicy) {
    const GrowthCase& c = GetParam();
    PrefabPool* pool = MakePool({{a, c.initial}}, c.policy);
    LogCapture log;
    int handedOut = 0;
    // A request that fails yields null and counts as 0, so the sum is the number of clones really
    // obtained.
    for (int i = 0; i < c.handOuts; ++i) handedOut += pool->Instantiate() ? 1 : 0;
    EXPECT_EQ(pool->_pPoolSize(), c.expectedSize);
    EXPECT_EQ(handedOut, c.expectedHandedOut);
    // Comparing the two conditions checks both directions: growth must be logged, and a pool that
    // kept its size must not claim growth.
    EXPECT_EQ(log.Contains("Pool size increased: Pool"), c.expectedSize > c.initial);
    if (c.policy == EInstantiateFailedPolicy::FAIL) {
        EXPECT_TRUE(log.Entries().empty()) << "FAIL is silent";
    }
}

// GROW_BY_ORIG adds the initial count each time, so 3 becomes 6 and then 9 for seven requests.
// GROW_DOUBLE takes 4 to 8 and then 16 for nine. Pools that start at 0 stay at 0 under all three
// growth policies, even the one that adds a single clone, and their one request yields null.
INSTANTIATE_TEST_SUITE_P(
    Policies, PrefabPoolGrowthTest,
    ::testing::Values(GrowthCase{"Fail", EInstantiateFailedPolicy::FAIL, 2, 3, 2, 2},
                      GrowthCase{"GrowByOne", EInstantiateFailedPolicy::GROW_BY_ONE, 2, 4, 4, 4},
                      GrowthCase{"GrowByOrig", EInstantiateFailedPolicy::GROW_BY_ORIG, 3, 7, 9, 7},
                      GrowthCase{"GrowByOrigEmpty", EInstantiateFailedPolicy::GROW_BY_ORIG, 0, 1, 0, 0},
                      GrowthCase{"GrowByOneEmpty", EInstantiateFailedPolicy::GROW_BY_ONE, 0, 1, 0, 0},
                      GrowthCase{"GrowDoubleEmpty", EInstantiateFailedPolicy::GROW_DOUBLE, 0, 1, 0, 0},
                      GrowthCase{"GrowDouble", EInstantiateFailedPolicy::GROW_DOUBLE, 4, 9, 16, 9}),
    [](const ::testing::TestParamInfo<GrowthCase>& instance) { return std::string(instance.param.name); });

TEST_F(PrefabPoolTest, DoublingCopiesTheInitialClonesInTurnNeverTheGrownOnes) {
    PrefabPool* pool = MakePool({{a, 2}, {b, 2}}, EInstantiateFailedPolicy::GROW_DOUBLE);
    pool->_isTrackUsage = false;
    // Four clones serve four requests; the fifth doubles the pool to 8.
    for (int i = 0; i < 5; ++i) pool->Instantiate();
    EXPECT_EQ(SourcesOf(*pool), (std::vector<std::string>{"A", "A", "B", "B", "A", "A", "B", "B"}));
    // Requests six to eight use up the free clones, and the ninth doubles the pool again, to 16.
    for (int i = 0; i < 4; ++i) pool->Instantiate();
    EXPECT_EQ(pool->_pPoolSize(), 16);
    const std::vector<std::string> sources = SourcesOf(*pool);
    // The eight new ones run through the four initial sources twice. The first growth already gave
    // the same pattern, so the added clones are not sources in their own right.
    EXPECT_EQ(std::vector<std::string>(sources.begin() + 8, sources.end()),
              (std::vector<std::string>{"A", "A", "B", "B", "A", "A", "B", "B"}));
    EXPECT_EQ(pool->_pActiveCount(), 9);
}

TEST_F(PrefabPoolTest, UsageReportsSayHowMuchWasUsed) {
    struct Case {
        int size;
        int handOuts;
        EInstantiateFailedPolicy policy;
        bool growOk;
        // Expected from ReportUsage as an ordinary log entry, whether or not the growth itself
        // drew a warning.
        const char* report;
    };
    const Case cases[] = {
        {3, 3, EInstantiateFailedPolicy::FAIL, false, "[PrefabPool:Pool] - Has Used ALL Allocations, Consider Raising"},
        {3, 2, EInstantiateFailedPolicy::FAIL, false, "[PrefabPool:Pool] - Has NOT Used Some Allocations: 1"},
        {2, 3, EInstantiateFailedPolicy::GROW_BY_ONE, false,
         "[PrefabPool:Pool] - Has grown 1 times; currSize=3, origSize=2"},
        {2, 3, EInstantiateFailedPolicy::GROW_BY_ONE, true,
         "[PrefabPool:Pool] - Has grown 1 times; currSize=3, origSize=2"},
    };
    for (const Case& c : cases) {
        // Left uninitialised so that both flags are in place before Initialize runs.
        PrefabPool* pool = MakePool({{a, c.size}}, c.policy, false);
        pool->_isTrackUsage = true;
        pool->_isGrowOk = c.growOk;
        pool->Initialize();
        LogCapture log;
        for (int i = 0; i < c.handOuts; ++i) pool->Instantiate();
        const bool grewWarning = log.Contains(LogType::Warning, "Has grown");
        // The warning needs both conditions: the pool grew, and growth was not declared
        // acceptable. The last two cases differ in nothing but that flag.
        EXPECT_EQ(grewWarning, c.size < c.handOuts && !c.growOk) << c.report;
        // A warning about growth uses similar words, so it is dropped here to make sure the text
        // below comes from ReportUsage.
        log.Clear();
        pool->ReportUsage();
        EXPECT_TRUE(log.Contains(LogType::Log, c.report)) << c.report;
        // Every case names its pool "Pool", so this one goes at once and does not live on beside
        // the next.
        platform::DestroyImmediate(&pool->sceneObject());
    }
}

TEST_F(PrefabPoolTest, InstanceNamesShuffleAndStateEvents) {
    PrefabPool* pool = MakePool({{a, 3}, {b, 3}}, EInstantiateFailedPolicy::FAIL, false);
    pool->_instanceName = "Label";
    pool->_isShuffleInstances = true;
    std::vector<std::string> events;
    pool->_OnInstanceCreated.Add([&](SceneObject*) { events.push_back("created"); });
    pool->_OnSetInstanceStateFree.Add([&](SceneObject*) { events.push_back("free"); });
    pool->_OnSetInstanceStateAllocated.Add([&](SceneObject*) { events.push_back("allocated"); });
    pool->Initialize();
    for (const auto& d : pool->_pInstanceDatas()) EXPECT_EQ(d->_instance->name(), "Label");
    EXPECT_NE(SourcesOf(*pool), (std::vector<std::string>{"A", "A", "A", "B", "B", "B"}))
        << "every clone left its place";
    // Six clones with two events each: "created", then "free" when the new clone is put into its
    // resting state.
    EXPECT_EQ(events.size(), 12u);
    EXPECT_EQ(events[0], "created");
    EXPECT_EQ(events[1], "free");
    // Leaves only the events of the single hand-out and return that follow.
    events.clear();
    SceneObject* clone = pool->Instantiate();
    pool->ReturnToPool(clone);
    EXPECT_EQ(events, (std::vector<std::string>{"allocated", "free"}));
}

TEST_F(PrefabPoolTest, CustomStateHandlersReplaceTheDefaultOnes) {
    PrefabPool* pool = MakePool({{a, 1}}, EInstantiateFailedPolicy::FAIL, false);
    // With the default setting off and no handler added to the events, nothing switches the clone
    // on, though it is still handed out.
    pool->_isEnableDefaultInstanceStateSetting = false;
    pool->Initialize();
    SceneObject* clone = pool->Instantiate();
    EXPECT_FALSE(clone->activeSelf()) << "the pool leaves activation to its handlers";
}

TEST_F(PrefabPoolTest, BadReturnsAndEarlyHandOutsAreReported) {
    PrefabPool* pool = MakePool({{a, 2}}, EInstantiateFailedPolicy::FAIL, false);
    LogCapture log;
    EXPECT_EQ(pool->Instantiate(), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "[PrefabPool:Pool] Not initialized"));
    // Before Initialize there is no lookup table at all, which gives a different message from the
    // unknown object further down.
    pool->ReturnToPool(a);
    EXPECT_TRUE(log.Contains(LogType::Error, "[PrefabPool] GetInstanceData: No instance data dict"));
    pool->Initialize();
    SceneObject* stranger = SceneObject::Create("Stranger");
    pool->ReturnToPool(stranger);
    EXPECT_TRUE(log.Contains(LogType::Error, "[PrefabPool] ReturnToPool: Unexpected instance: Stranger (SceneObject)"));
    // Null has no expected message; the call merely has to come back and leave the pool usable for
    // the steps below.
    pool->ReturnToPool(nullptr);

    SceneObject* clone = pool->Instantiate();
    g_calls.clear();
    pool->ReturnToPool(clone);
    pool->ReturnToPool(clone);
    // The callbacks run before the internal pool finds that the clone is already free, so a
    // component's OnReturnToPool has to cope with being called twice.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:returned", "1:returned"})) << "callbacks run again";
    EXPECT_EQ(pool->_pFreeCount(), 2) << "the internal pool ignores the second free";
}

TEST_F(PrefabPoolTest, ReturnAllCallsEveryReturnThenFreesOldestFirst) {
    PrefabPool* pool = MakePool({{a, 3}}, EInstantiateFailedPolicy::FAIL);
    SceneObject* c1 = pool->Instantiate();
    SceneObject* c2 = pool->Instantiate();
    g_calls.clear();
    // Only the two clones that are out get the callback; the third, still free, records nothing.
    pool->DestroyAllInstances();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:returned", "1:returned"}));
    EXPECT_EQ(pool->_pActiveCount(), 0);
    // The free queue is now the third clone, then c1, then c2, because the oldest hand-out was
    // freed first.
    pool->Instantiate();  // the one never handed out
    EXPECT_EQ(pool->Instantiate(), c1);
    EXPECT_EQ(pool->Instantiate(), c2);
}

TEST_F(PrefabPoolTest, AuthoredInSceneDataAndStartedOnCreation) {
    // The file refers to things in three ways: enum values by name, the template by asset path,
    // and the container by the id "box" of another object in the same scene.
    WriteAsset("scenes/S.json", R"({"objects": [
        {"name": "Container", "id": "box"},
        {"name": "Pool", "components": [{"type": "PrefabPool", "_initType": "AWAKE",
            "_prefabs": [{"_prefab": {"asset": "templates/B.json"}, "_count": 2}],
            "_instanceContainerOverride": {"ref": "box"}, "_onInstantiateFailed": "USE_OLDEST",
            "_isTrackUsage": true}]}]})");
    ASSERT_NE(platform::SceneManager::LoadSceneImmediate("S"), nullptr);
    PrefabPool* pool = platform::FindObjectOfType<PrefabPool>();
    ASSERT_NE(pool, nullptr);
    // No frame has run since the load, so the pool made its clones while the scene was being
    // loaded.
    EXPECT_TRUE(pool->_pIsInitialised());
    EXPECT_EQ(pool->_pPoolSize(), 2);
    EXPECT_EQ(pool->_pInstanceContainerTransform()->sceneObject().name(), "Container");
    // USE_OLDEST serves an exhausted pool by taking a clone back into use, so reuse is possible
    // and growth is not.
    EXPECT_TRUE(pool->_pCanReuseInstances());
    EXPECT_FALSE(pool->_pCanGrow());
}

TEST_F(PrefabPoolTest, OfflineToolsAreRefusedWhileTheGameRuns) {
    PrefabPool* pool = MakePool({{a, 1}}, EInstantiateFailedPolicy::FAIL);
    LogCapture log;
    // Both tools return false and log an error, and the size checked at the end shows that neither
    // touched the existing clone.
    EXPECT_FALSE(pool->OfflineCreateInstances());
    EXPECT_FALSE(pool->OfflineDestroyInstances());
    EXPECT_TRUE(log.Contains(LogType::Error, "[PrefabPool:Pool] Offline create not allowed when playing"));
    EXPECT_TRUE(log.Contains(LogType::Error, "[PrefabPool:Pool] Offline destroy not allowed when playing"));
    EXPECT_EQ(pool->_pPoolSize(), 1);
}

// ---- on-demand pools ------------------------------------------------------------------

class ProbePool : public OnDemandPrefabPool<ProbePool, PoolProbe> {
public:
    // Static because the pool makes itself inside _pInstance, which leaves no moment to set a
    // member on it. A test assigns it before its first _pInstance call, and the value stays until
    // the next assignment.
    static inline SceneObject* s_prefab = nullptr;
    SceneObject* _pPrefab() const override { return s_prefab; }
};

TEST_F(PrefabPoolTest, OnDemandPoolMakesItselfAndDoublesFrom16To32WithoutWarning) {
    ProbePool::s_prefab = b;
    LogCapture log;
    ProbePool* pool = ProbePool::_pInstance();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(ProbePool::_pInstance(), pool) << "one pool per class";
    EXPECT_EQ(pool->sceneObject().name(), "ProbePool");
    // Living in the persistent scene keeps the pool out of the scenes that are loaded and
    // unloaded.
    EXPECT_EQ(pool->sceneObject().scene(), platform::SceneManager::PersistentScene());
    EXPECT_EQ(pool->_pPoolSize(), 16);
    // This pool writes a space before "(Clone)", unlike the engine's own naming seen in
    // "A(Clone)".
    EXPECT_EQ(pool->_pInstanceDatas()[0]->_instance->name(), "B (Clone)");
    std::vector<PoolProbe*> probes;
    // The initial 16 clones serve 16 requests; the seventeenth makes the pool double.
    for (int i = 0; i < 17; ++i) probes.push_back(pool->InstantiateTyped());
    EXPECT_NE(probes.back(), nullptr);
    EXPECT_EQ(pool->_pPoolSize(), 32);
    // The size increase itself is logged as an error, while the separate usage warning stays away.
    EXPECT_TRUE(log.Contains(LogType::Error, "Pool size increased: ProbePool"));
    EXPECT_FALSE(log.Contains(LogType::Warning, "Has grown"));
    // Takes the component that InstantiateTyped returned, not its scene object. Of 17 clones out,
    // 16 remain.
    pool->Destroy(probes[0]);
    EXPECT_EQ(pool->_pActiveCount(), 16);
    EXPECT_FALSE(probes[0]->sceneObject().activeSelf());
}

TEST_F(PrefabPoolTest, OnDemandPoolWithoutATemplateNeverInitialises) {
    ProbePool::s_prefab = nullptr;
    ProbePool* pool = ProbePool::_pInstance();
    LogCapture log;
    EXPECT_FALSE(pool->_pIsInitialised());
    // The pool object exists but has nothing to clone, so a request fails as it does on any
    // uninitialised pool.
    EXPECT_EQ(pool->InstantiateTyped(), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "Not initialized"));
}

}  // namespace
