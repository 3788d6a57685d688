// Singletons and registries: finding, copying or creating the one instance, refusing
// duplicates, final destruction, the data-asset singleton's sources, the one-slot
// holders' warnings and rules, and the name registry of scene objects.
#include <gtest/gtest.h>

#include <string>

#include "framework/startup/dont_destroy_on_load.h"
#include "framework/startup/facades.h"
#include "framework/startup/quarro_mono_singleton.h"
#include "framework/startup/quarro_scriptable_object_reference.h"
#include "framework/startup/quarro_scriptable_singleton.h"
#include "framework/startup/run_from_main.h"
#include "framework/startup/scene_object_reference.h"
#include "framework/startup/singleton.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Refuses duplicates, since it leaves OnResolveSingletonConflict alone, and counts its
// initialisations, so a test can tell one instance used twice from two instances.
class Service : public QuarroMonoSingleton<Service> {
public:
    // Static, so the count outlives the instance and an Engine::Reset; whoever starts a new run
    // has to zero it.
    static inline int initialised = 0;
    int _value = 0;
    void OnInitialise() override {
        QuarroMonoSingleton<Service>::OnInitialise();
        ++initialised;
    }
    // The base Describe adds the inherited settings, which lets a scene author
    // _allowBeingDestroyed next to _value.
    static void Describe(TypeBuilder<Service>& t) {
        QuarroMonoSingleton<Service>::Describe(t);
        t.Field("_value", &Service::_value);
    }
};
// Nothing reads the bool. It exists so that the registration runs during static initialisation,
// before a test loads a scene that names "Service" as a component type.
[[maybe_unused]] const bool kServiceRegistered = platform::RegisterComponent<Service>();

// Keeps newcomers, taking their value.
class Adopter : public QuarroMonoSingleton<Adopter> {
public:
    int _value = 0;
    // Called on the instance already in place. Returning true keeps the newcomer alive, and
    // copying its value first leaves the trace the test looks for: with 1 in place and 2 arriving,
    // the instance reads 2.
    bool OnResolveSingletonConflict(Adopter* newcomer) override {
        _value = newcomer->_value;
        return true;
    }
    static void Describe(TypeBuilder<Adopter>& t) {
        QuarroMonoSingleton<Adopter>::Describe(t);
        t.Field("_value", &Adopter::_value);
    }
};
[[maybe_unused]] const bool kAdopterRegistered = platform::RegisterComponent<Adopter>();

class FromTemplate : public QuarroMonoSingleton<FromTemplate> {
public:
    // Defaults to 0, so the 7 read later can come from the template file and not from a freshly
    // created component.
    int _value = 0;
    static void Describe(TypeBuilder<FromTemplate>& t) {
        QuarroMonoSingleton<FromTemplate>::Describe(t);
        t.Field("_value", &FromTemplate::_value);
    }
};
[[maybe_unused]] const bool kFromTemplateRegistered = platform::RegisterComponent<FromTemplate>();

// No Describe of its own: the singleton settings are still authored fields.
class Manual : public QuarroMonoSingleton<Manual> {
public:
    void InitialiseNow() { Initialise(); }
};
[[maybe_unused]] const bool kManualRegistered = platform::RegisterComponent<Manual>();

class Tunables : public QuarroScriptableSingleton<Tunables> {
public:
    static inline int initialised = 0;
    // The default doubles as a marker: 1 means a default object, 3 means the resource file was
    // read.
    float _speed = 1;
    void Initialise() override { ++initialised; }
    static void Describe(TypeBuilder<Tunables>& t) { t.Field("_speed", &Tunables::_speed); }
};
[[maybe_unused]] const bool kTunablesRegistered = platform::RegisterDataAsset<Tunables>();

class Listed : public QuarroScriptableSingleton<Listed> {
public:
    int _n = 0;
    static void Describe(TypeBuilder<Listed>& t) { t.Field("_n", &Listed::_n); }
};
[[maybe_unused]] const bool kListedRegistered = platform::RegisterDataAsset<Listed>();

class Singletons : public testsupport::EngineTest {
protected:
    // The counters are statics shared by the tests of one process, so each test starts them from
    // zero after the engine is set up.
    void SetUp() override {
        EngineTest::SetUp();
        Service::initialised = 0;
        Tunables::initialised = 0;
    }
};

TEST_F(Singletons, FirstCreatedWinsAndDuplicatesAreDestroyedUnlessAdopted) {
    // Objects are listed in pairs, and the first of each pair is the one already in place when the
    // second arrives. S1 and S2 show refusal, A1 and A2 adoption.
    WriteAsset("scenes/Dup.json", R"({"objects": [
        {"name": "S1", "components": [{"type": "Service", "_value": 1}]},
        {"name": "S2", "components": [{"type": "Service", "_value": 2}]},
        {"name": "A1", "components": [{"type": "Adopter", "_value": 1}]},
        {"name": "A2", "components": [{"type": "Adopter", "_value": 2}]}]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Dup"), nullptr);
    ASSERT_TRUE(Service::_pExists());
    EXPECT_EQ(Service::_pInstance()->_value, 1);
    EXPECT_EQ(Service::initialised, 1);
    EXPECT_EQ(Adopter::_pInstance()->_value, 2) << "the override took the newcomer's setting";
    // A refused duplicate lives until the end of the frame, so the searches below would still find
    // two Services without this step.
    Frames(1);
    std::vector<Service*> services;
    FindObjectsOfType(services);
    EXPECT_EQ(services.size(), 1u);
    std::vector<Adopter*> adopters;
    FindObjectsOfType(adopters);
    EXPECT_EQ(adopters.size(), 2u) << "an adopted newcomer stays";
    // Both survive scene loads by default; the refused one went with its object.
    EXPECT_TRUE(Service::_pInstance()->sceneObject().scene()->isPersistent());
}

TEST_F(Singletons, AccessWithNothingAroundCreatesAndInitialisesOnce) {
    // Asked before the first _pInstance call, because that call creates an instance, whereas
    // _pExists does not.
    EXPECT_FALSE(Service::_pExists());
    Service* s = Service::_pInstance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sceneObject().name(), TypeOf<Service>().fullName);
    EXPECT_EQ(Service::_pInstance(), s);
    EXPECT_EQ(Service::initialised, 1);
    EXPECT_TRUE(Service::_pIsInitialised());
    // Kept across a replacing scene load.
    WriteAsset("scenes/Empty.json", R"({"objects": []})");
    SceneManager::LoadSceneImmediate("Empty");
    EXPECT_EQ(Service::_pInstance(), s);
}

TEST_F(Singletons, TemplateInBuiltInResourcesIsCopied) {
    WriteAsset("resources/FromTemplate.json",
               R"({"root": {"name": "FromTemplate", "components": [{"type": "FromTemplate", "_value": 7}]}})");
    FromTemplate* s = FromTemplate::_pInstance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->_value, 7);
    // The "(Clone)" suffix marks a copy; the template itself keeps its plain name and must not be
    // handed out as the instance.
    EXPECT_EQ(s->sceneObject().name(), "FromTemplate(Clone)");
    EXPECT_FALSE(s->sceneObject().isTemplate());
}

// Destroys the instance for good, then adds a fresh Service by hand. With destruction allowed the
// fresh one takes over and the count goes from 1 to 2; otherwise the singleton stays empty for the
// rest of the run and the count stays at 1.
TEST_F(Singletons, FinalDestructionDependsOnAllowBeingDestroyed) {
    struct Case {
        bool allow;
        bool recreated;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.allow ? "allowed" : "not allowed");
        // Each pass needs a new run, because the refusal left by the first case would carry into
        // the second. SetUp runs once per test, so the counter is zeroed here too.
        Engine::Reset();
        Service::initialised = 0;
        WriteAsset("scenes/One.json", R"({"objects": [{"name": "S", "components": [{"type": "Service",
            "_allowBeingDestroyed": )" + std::string(c.allow ? "true" : "false") +
                                          "}]}]}");
        SceneManager::LoadSceneImmediate("One");
        ASSERT_TRUE(Service::_pExists());
        Destroy(&Service::_pInstance()->sceneObject());
        Frames(1);
        EXPECT_FALSE(Service::_pExists());
        EXPECT_FALSE(Service::_pIsInitialised());
        // A component created afterwards is taken only when destruction was allowed;
        // otherwise it is neither taken nor destroyed.
        SceneObject* late = SceneObject::Create("Late");
        Service* lateService = late->AddComponent<Service>();
        Frames(1);
        EXPECT_TRUE(IsAlive(lateService));
        // Checked ahead of _pInstance, which may create an instance and so change the answer.
        EXPECT_EQ(Service::_pExists(), c.recreated);
        EXPECT_EQ(Service::_pInstance(), c.recreated ? lateService : nullptr);
        EXPECT_EQ(Service::initialised, c.recreated ? 2 : 1);
    }
}

TEST_F(Singletons, EngineResetStartsANewRun) {
    ASSERT_NE(Service::_pInstance(), nullptr);  // destruction not allowed (the default)
    // Takes the instance away without counting as its destruction, so the access below creates a
    // new one, where after a final destruction it would give null.
    Engine::Reset();
    EXPECT_FALSE(Service::_pExists());
    EXPECT_NE(Service::_pInstance(), nullptr) << "a reset is not a final destruction";
}

TEST_F(Singletons, NotAutoInitialisedInstanceLogsWhenAccessedEarly) {
    // Copied from its template, the instance is taken uninitialised and handed out with an error.
    WriteAsset("resources/Manual.json", R"({"root": {"name": "M", "components": [{"type": "Manual",
        "_isAutoInitialise": false}]}})");
    LogCapture log;
    Manual* m = Manual::_pInstance();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error,
                             TypeOf<Manual>().fullName + " was not initialised before it's instance was accessed!"));
    EXPECT_FALSE(Manual::_pIsInitialised());
    m->InitialiseNow();
    EXPECT_TRUE(Manual::_pIsInitialised());
}

TEST_F(Singletons, DataAssetSingletonSources) {
    // A built-in resource first.
    WriteAsset("resources/Tunables.json", R"({"type": "Tunables", "_speed": 3})");
    // The first access resolves the asset; the ones after it reuse the object, which is why the
    // count is 1 after several.
    ASSERT_NE(Tunables::_pInstance(), nullptr);
    EXPECT_EQ(Tunables::_pInstance()->_speed, 3);
    EXPECT_EQ(Tunables::initialised, 1) << "initialised once per resolution";

    // Then the reference singleton's list.
    WriteAsset("data/Listed.json", R"({"type": "Listed", "_n": 5})");
    // The file sits under data, not resources, so a lookup by resource name cannot find it and the
    // reference component has to supply it.
    WriteAsset("scenes/Ref.json", R"({"objects": [{"name": "Refs", "components": [{"type":
        "QuarroScriptableObjectReference", "_scriptableObjects": [{"asset": "data/Listed.json"}]}]}]})");
    SceneManager::LoadSceneImmediate("Ref");
    ASSERT_NE(Listed::_pInstance(), nullptr);
    EXPECT_EQ(Listed::_pInstance()->_n, 5);
    EXPECT_EQ(QuarroScriptableObjectReference::GetScriptableObject<Listed>(), Listed::_pInstance());
    EXPECT_TRUE(QuarroScriptableObjectReference::GetAllScriptableObjects().empty()) << "handed over once";
}

TEST_F(Singletons, MissingDataAssetSingletonWarnsAndUsesDefaults) {
    LogCapture log;
    Tunables* t = Tunables::_pInstance();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->_speed, 1);
    EXPECT_TRUE(log.Contains(LogType::Warning,
                             "QuarroScriptableSingleton instance of type [" + TypeOf<Tunables>().fullName +
                                 "] couldn't be found. Does it exist? Is it in a Resources folder, or has it been "
                                 "added to the QuarroScriptableObjectReference?"));
    EXPECT_EQ(Tunables::_pInstance(), t);
    // Still one warning after the second access: the default object is kept, so the failed search
    // is not repeated.
    EXPECT_EQ(log.Count(LogType::Warning), 1);
}

// Not an engine object, so the holders treat it as a bare pointer and cannot notice its end.
struct Plain {};

TEST_F(Singletons, FacadesWarnOnOverwriteOnly) {
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    Service* sa = a->AddComponent<Service>();
    Service* sb = b->AddComponent<Service>();  // refused as singleton, alive until frame end
    LogCapture log;
    Facades<Service>::Register(sa);
    EXPECT_EQ(log.Count(LogType::Warning), 0);
    Facades<Service>::Register(sb);
    EXPECT_EQ(log.Count(LogType::Warning), 1);
    EXPECT_TRUE(log.Contains("Overwritten pre-existing singleton reference for " + TypeOf<Service>().fullName));
    EXPECT_EQ(Facades<Service>::Instance(), sb);
    // Null clears the slot and is not an overwrite, so the count stays at 1.
    Facades<Service>::Register(nullptr);
    EXPECT_EQ(Facades<Service>::Instance(), nullptr);
    EXPECT_EQ(log.Count(LogType::Warning), 1);

    // An engine object that dies empties the slot instead of dangling.
    Facades<Service>::Register(sa);
    DestroyImmediate(a);
    EXPECT_EQ(Facades<Service>::Instance(), nullptr);

    Plain p;
    Facades<Plain>::Register(&p);
    EXPECT_EQ(Facades<Plain>::Instance(), &p);
    // p is a local and the slot is shared by the whole process, so it must be emptied before p
    // goes out of scope.
    Facades<Plain>::Register(nullptr);
}

TEST(SingletonHolder, SetAndUnsetRules) {
    Plain a, b;
    Singleton<Plain> s;
    EXPECT_FALSE(s.Set(nullptr));
    EXPECT_TRUE(s.Set(&a));
    EXPECT_FALSE(s.Set(&b)) << "a full slot keeps its instance";
    EXPECT_EQ(s._pInstance(), &a);
    // Unset demands the pointer currently held, so code that lost the race for the slot cannot
    // empty it for the winner.
    EXPECT_FALSE(s.Unset(&b));
    EXPECT_FALSE(s.Unset(nullptr));
    EXPECT_TRUE(s._pExists());
    EXPECT_TRUE(s.Unset(&a));
    EXPECT_FALSE(s._pExists());
    // Assigning through _pInstance differs from Set in that null is accepted and clears the slot.
    s._pInstance(&b);
    EXPECT_EQ(s._pInstance(), &b);
    s._pInstance(nullptr);
    EXPECT_FALSE(s._pExists());

    Plain* own = nullptr;
    // The static forms apply the same rules to a pointer the caller owns, passed by reference and
    // changed in place.
    EXPECT_TRUE(Singleton<Plain>::Set(own, &a));
    EXPECT_FALSE(Singleton<Plain>::Set(own, &b));
    EXPECT_TRUE(Singleton<Plain>::Unset(own, &a));
    EXPECT_EQ(own, nullptr);
}

TEST_F(Singletons, SceneObjectReferencesByName) {
    // Camera registers under its object name. Other registers as "Main" through _nameOverride and
    // points, by the id "svc", to the Service on Camera.
    WriteAsset("scenes/Refs.json", R"({"objects": [
        {"name": "Camera", "components": [{"type": "SceneObjectReference"}, {"type": "Service", "id": "svc"}]},
        {"name": "Other", "components": [{"type": "SceneObjectReference", "_nameOverride": "Main",
                                          "_component": {"ref": "svc"}}]}]})");
    SceneManager::LoadSceneImmediate("Refs");
    SceneObject* camera = SceneObjectReference::FindGameObject("Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->name(), "Camera");
    EXPECT_EQ(SceneObjectReference::FindGameObject(""), nullptr);
    EXPECT_EQ(SceneObjectReference::FindGameObject("Nobody"), nullptr);
    // "Main" stands for the Service on Camera, though it sits on Other.
    EXPECT_EQ(SceneObjectReference::FindComponent<Service>("Main"), camera->GetComponent<Service>());
    EXPECT_EQ(SceneObjectReference::FindComponent<Service>("Camera"), camera->GetComponent<Service>());
    EXPECT_EQ(SceneObjectReference::FindComponent<Adopter>("Main"), nullptr);
    // The object search gives the object that carries the reference, even when the target
    // component lives elsewhere.
    EXPECT_EQ(SceneObjectReference::FindGameObject("Main")->name(), "Other");

    auto* onCamera = camera->GetComponent<SceneObjectReference>();
    auto* main = SceneObjectReference::FindGameObject("Main")->GetComponent<SceneObjectReference>();
    // Without a _component the reference stands for the scene object itself, so SceneObject is its
    // exact type.
    EXPECT_TRUE(SceneObjectReference::DoesReferenceExactlyMatchType(onCamera, TypeOf<SceneObject>()));
    EXPECT_TRUE(SceneObjectReference::DoesReferenceExactlyMatchType(main, ComponentType<Service>()));
    // The looser match accepts a base class: a Service is a Component, though not exactly one.
    EXPECT_TRUE(SceneObjectReference::DoesReferenceMatchType<Component>(main));
    EXPECT_TRUE(SceneObjectReference::DoesReferenceMatchType(main, ComponentType<Service>()));
    EXPECT_FALSE(SceneObjectReference::DoesReferenceMatchType(main, ComponentType<Adopter>()));
    EXPECT_FALSE(SceneObjectReference::DoesReferenceExactlyMatchType(main, TypeOf<SceneObject>()));

    DestroyImmediate(camera);
    EXPECT_EQ(SceneObjectReference::FindGameObject("Camera"), nullptr);
}

TEST_F(Singletons, DuplicateReferenceNameKeepsTheFirstEvenWhenTheDuplicateGoes) {
    SceneObject* first = SceneObject::Create("Spot");
    first->AddComponent<SceneObjectReference>();
    SceneObject* second = SceneObject::Create("Spot");
    LogCapture log;
    second->AddComponent<SceneObjectReference>();
    EXPECT_TRUE(log.Contains(LogType::Error, "[SceneObjectReference] Already registered reference named 'Spot'"));
    EXPECT_EQ(SceneObjectReference::FindGameObject("Spot"), first);
    log.Clear();
    // The duplicate tries to unregister on its way out. The registry must see that the name
    // belongs to first and leave it, which shows as a warning instead of a removal.
    DestroyImmediate(second);
    EXPECT_TRUE(log.Contains(LogType::Warning, "[SceneObjectReference] Reference named 'Spot' not registered"));
    EXPECT_EQ(SceneObjectReference::FindGameObject("Spot"), first);
    DestroyImmediate(first);
    EXPECT_EQ(SceneObjectReference::FindGameObject("Spot"), nullptr);
    // The name is free again.
    SceneObject* third = SceneObject::Create("Spot");
    third->AddComponent<SceneObjectReference>();
    EXPECT_EQ(SceneObjectReference::FindGameObject("Spot"), third);
}

TEST_F(Singletons, MarkerComponents) {
    // Added in code as well as placed by data.
    SceneObject* coded = SceneObject::Create("Coded");
    coded->AddComponent<::DontDestroyOnLoad>();
    EXPECT_TRUE(coded->scene()->isPersistent());
    LogCapture log;
    EXPECT_FALSE(RunFromMain::_pDidRunFromMain());
    EXPECT_TRUE(log.Contains(LogType::Warning, "[RunFromMain] Did not run from Main"));
    // Keep carries the marker, Child has none but hangs below Keep, and Drop is unprotected; the
    // load of Next tells the three apart.
    WriteAsset("scenes/Main.json", R"({"objects": [{"name": "Boot", "components": [{"type": "RunFromMain"}]},
        {"name": "Keep", "components": [{"type": "DontDestroyOnLoad"}], "children": [{"name": "Child"}]},
        {"name": "Drop"}]})");
    SceneManager::LoadSceneImmediate("Main");
    // Drops the warning provoked above, so that the zero count speaks for the next call alone.
    log.Clear();
    EXPECT_TRUE(RunFromMain::_pDidRunFromMain());
    EXPECT_EQ(log.Count(LogType::Warning), 0);
    WriteAsset("scenes/Next.json", R"({"objects": []})");
    SceneManager::LoadSceneImmediate("Next");
    bool keep = false, child = false, drop = false;
    ForEachSceneObject([&](SceneObject& o) {
        keep |= o.name() == "Keep";
        child |= o.name() == "Child";
        drop |= o.name() == "Drop";
    });
    EXPECT_TRUE(keep);
    EXPECT_TRUE(child);
    EXPECT_FALSE(drop);
}

}  // namespace
