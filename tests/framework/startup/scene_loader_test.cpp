// Scene loading: the shared loader's requests (reloads, skipped requests, the delay before an
// asynchronous load, loads at once, overtaken requests), the record of loaded scenes, waiting
// for the new scene's start-up jobs with its first screens held back, a loader placed in a
// scene as a start-up job, the refused requests, and the boot parameters' URL check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/screens/screen_flow_init.h"
#include "framework/startup/boot_params.h"
#include "framework/startup/default_scene_loader.h"
#include "framework/startup/initialisation_facade.h"
#include "framework/startup/initialisation_proxy.h"
#include "framework/startup/scene_loader.h"
#include "framework/util/file_helper.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/scene/scene.h"
#include "platform/services/content_bundle.h"
#include "platform/services/files.h"
#include "platform/time/time.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// A start-up job of a loaded scene that needs a few frames; remembers the frame it finished in.
class SlowSceneJob : public InitialisationObject {
public:
    // Static, because the job is created from scene JSON and a test holds no pointer to it. -1
    // means no job has finished since SetUp last reset it.
    static inline std::int64_t s_finishedFrame = -1;
    int _frames = 5;
    void startInitialising() override { _currentState = InitialisationState::INITIALISING; }
    InitialisationState updateInitialisation() override {
        // Counts down before testing: with _frames at 5, four updates leave the job initialising
        // and the fifth finishes it. The check against FINISHED keeps a later update from
        // overwriting the recorded frame.
        if (_currentState != InitialisationState::FINISHED && --_frames <= 0) {
            _currentState = InitialisationState::FINISHED;
            s_finishedFrame = Time::frameCount();
        }
        return _currentState;
    }
    // Base brings in the fields that the job base class describes, so a scene can author them too.
    // The string is the JSON key that WriteScene's component text uses.
    static void Describe(TypeBuilder<SlowSceneJob>& t) {
        t.Base<InitialisationObject>().Field("_frames", &SlowSceneJob::_frames);
    }
};
// Registration runs while the program's statics are initialised, so the type name is known before
// a test loads a scene that mentions it. The bool exists to hang that call on and is not read.
[[maybe_unused]] const bool kSlowSceneJobRegistered = platform::RegisterComponent<SlowSceneJob>();

// Holds a template, as any authored reference to an asset does.
class TemplateHolder : public Component {
public:
    Ref<SceneObject> _template;
    static void Describe(TypeBuilder<TemplateHolder>& t) { t.Field("_template", &TemplateHolder::_template); }
};
[[maybe_unused]] const bool kTemplateHolderRegistered = platform::RegisterComponent<TemplateHolder>();

// What a completion was called with, and in which frame.
struct Completion {
    // Counted rather than flagged, so that a second call shows up. The optional beside it
    // separates "not called yet" from "called with false".
    int calls = 0;
    std::optional<bool> success;
    std::int64_t frame = -1;
    // The returned callable keeps a pointer to this object. A Completion must therefore stay where
    // it is, neither copied nor gone, for as long as a loader may still call it.
    DefaultSceneLoader::CompleteAction Action() {
        return [this](bool ok) {
            ++calls;
            success = ok;
            frame = Time::frameCount();
        };
    }
};

class SceneLoaderTest : public testsupport::EngineTest {
protected:
    // The base comes first because the paths below are built on its _dir. The bundle tests find
    // packaged bundles under the assets path and downloaded ones under the persistent path, so
    // both have to lie inside the test's folder.
    void SetUp() override {
        EngineTest::SetUp();
        Files::SetPersistentDataPath((_dir / "data").string());
        Files::SetAssetsPath(_dir.string());
        SlowSceneJob::s_finishedFrame = -1;
        for (const char* name : {"A", "B", "C", "Game"}) WriteScene(name);
    }
    void TearDown() override {
        // The engine goes down while both paths still point at the test's folder. They are set
        // through static calls and would otherwise carry over into the next test.
        EngineTest::TearDown();
        Files::SetPersistentDataPath("");
        Files::SetAssetsPath("");
    }

    // A scene whose one root object is named "<name> root".
    void WriteScene(const std::string& name, const std::string& components = "") {
        // The components text goes in unchecked between the square brackets, so it must be a
        // comma-separated run of JSON objects. Left empty, it gives a valid "components": [].
        WriteAsset("scenes/" + name + ".json",
                   R"({"objects": [{"name": ")" + name + R"( root", "components": [)" + components + "]}]}");
    }
    static SceneObject* Root(const std::string& scene) { return Find(scene + " root"); }
    // Steps frames until the completion has been called (at most `frames`).
    static void RunUntilCalled(const Completion& c, int frames = 30) {
        // Steps no frame if the completion has already run, and gives up silently at the limit.
        // The caller therefore has to check calls or success afterwards.
        for (int i = 0; i < frames && c.calls == 0; ++i) Frames(1);
    }
    static SceneObject* Find(const std::string& name) {
        SceneObject* found = nullptr;
        // The visit has no early exit, so the test on found keeps the first match when several
        // objects share a name. Without a match the result is null.
        ForEachSceneObject([&](SceneObject& o) {
            if (!found && o.name() == name) found = &o;
        });
        return found;
    }
    static std::vector<std::string> Record() { return SceneLoader::_pLoadedSceneNames(); }
};

TEST_F(SceneLoaderTest, AReloadLoadsTheLastLoadedSceneAgainWhileAPlainRequestForItIsSkipped) {
    Completion first;
    // The flags after the name are, in order, asynchronous, additive and forced, as the tests
    // below exercise them one by one. The completion follows them.
    ASSERT_TRUE(DefaultSceneLoader::LoadLevel("Game", true, false, false, first.Action()));
    RunUntilCalled(first);
    ASSERT_EQ(first.success, true);
    ASSERT_NE(Root("Game"), nullptr);
    EXPECT_EQ(Record(), std::vector<std::string>{"Game"});
    EXPECT_EQ(SceneLoader::_pLastLoadedSceneName(), "Game");
    // The reloaded scene also has a root called "Game root", so a lookup by name could not tell
    // old from new. The Ref turns false once its object is destroyed, which does tell them apart.
    const Ref<SceneObject> before(Root("Game"));

    // Already the last loaded scene and no reload: answered at once, nothing loads.
    Completion skipped;
    // The two answers differ on purpose here: the return value says whether a load was started,
    // while the completion says whether the scene is there.
    EXPECT_FALSE(DefaultSceneLoader::LoadLevel("Game", true, false, false, skipped.Action()));
    EXPECT_EQ(skipped.calls, 1);
    EXPECT_EQ(skipped.success, true);
    // Gives a load that was started by mistake enough frames to replace the scene before the Ref
    // is checked.
    Frames(10);
    EXPECT_TRUE(before) << "a skipped request replaced the scene";

    Completion reload;
    DefaultSceneLoader::ReloadLevel(reload.Action());
    RunUntilCalled(reload);
    EXPECT_EQ(reload.calls, 1);
    EXPECT_EQ(reload.success, true);
    EXPECT_FALSE(before) << "the old scene's objects are still there";
    EXPECT_NE(Root("Game"), nullptr);
    // The reload leaves one entry, not two, since a replacing load starts the record afresh even
    // for the same name.
    EXPECT_EQ(Record(), std::vector<std::string>{"Game"});
    EXPECT_FALSE(DefaultSceneLoader::_pInstance()->isLoading());
}

TEST_F(SceneLoaderTest, AnAsynchronousLoadStartsAfterTwoFrameEndsAndReportsItsProgress) {
    Completion done;
    ASSERT_TRUE(DefaultSceneLoader::LoadLevel("A", true, false, false, done.Action()));
    SceneLoader* loader = DefaultSceneLoader::_pInstance();
    ASSERT_NE(loader, nullptr);
    // The request has been accepted, but isLoading stays false through the two-frame delay. Code
    // that needs to know of a waiting request cannot go by isLoading alone.
    EXPECT_FALSE(loader->isLoading());
    Frames(1);
    EXPECT_FALSE(loader->isLoading());
    EXPECT_FALSE(SceneManager::HasPendingLoads()) << "the engine load started before the second frame end";
    Frames(1);
    EXPECT_TRUE(loader->isLoading());
    EXPECT_TRUE(SceneManager::HasPendingLoads());
    EXPECT_EQ(loader->_pLoadingProgress(), 0.0f);

    // Compares progress with the frame before and asks for at least one rise. How large the steps
    // are, or in how many frames they come, is left open.
    float lastProgress = 0;
    bool climbed = false;
    for (int i = 0; i < 30 && done.calls == 0; ++i) {
        Frames(1);
        // Progress is read during the load because it falls back to zero on completion, and that
        // drop would overwrite the last real value.
        if (loader->isLoading()) {
            climbed = climbed || loader->_pLoadingProgress() > lastProgress;
            lastProgress = loader->_pLoadingProgress();
        }
    }
    EXPECT_TRUE(climbed);
    EXPECT_EQ(done.success, true);
    EXPECT_NE(Root("A"), nullptr);
    EXPECT_FALSE(loader->isLoading());
    EXPECT_EQ(loader->_pLoadingProgress(), 0.0f);
    // The shared loader lives on in the set that survives loads.
    EXPECT_TRUE(loader->sceneObject().scene()->isPersistent());
    EXPECT_EQ(loader->sceneObject().name(), DefaultSceneLoader::OBJECT_NAME);
}

TEST_F(SceneLoaderTest, TheRecordMovesAForcedAdditiveSceneToTheEndAndAReplacingLoadStartsItAfresh) {
    Completion a, b, again, c;
    ASSERT_TRUE(DefaultSceneLoader::LoadLevel("A", true, true, false, a.Action()));
    RunUntilCalled(a);
    ASSERT_TRUE(DefaultSceneLoader::LoadLevel("B", true, true, false, b.Action()));
    RunUntilCalled(b);
    EXPECT_EQ(Record(), (std::vector<std::string>{"A", "B"}));
    // The forced flag makes A load a second time on top of the others. The record goes from A, B
    // to B, A: the old entry is removed before the new one is appended, so no name is listed
    // twice.
    ASSERT_TRUE(DefaultSceneLoader::LoadLevel("A", true, true, true, again.Action()));
    RunUntilCalled(again);
    EXPECT_EQ(Record(), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(SceneLoader::IsSceneLoaded("B"));
    // Being loaded and being loaded last are separate questions. B is still in the record but has
    // lost the last place to A.
    EXPECT_FALSE(SceneLoader::IsSceneLoadedLast("B"));
    EXPECT_TRUE(SceneLoader::IsSceneLoadedLast("A"));
    EXPECT_NE(Root("B"), nullptr);

    // With the additive flag off, the objects of both earlier scenes go, along with their entries
    // in the record.
    ASSERT_TRUE(DefaultSceneLoader::LoadLevel("C", true, false, false, c.Action()));
    RunUntilCalled(c);
    EXPECT_EQ(c.success, true);
    EXPECT_EQ(Record(), std::vector<std::string>{"C"});
    EXPECT_EQ(Root("A"), nullptr);
    EXPECT_EQ(Root("B"), nullptr);
    EXPECT_NE(Root("C"), nullptr);
    EXPECT_FALSE(SceneLoader::IsSceneLoaded("A"));
}

TEST_F(SceneLoaderTest, ALoadAtOnceCompletesInsideTheCallAndReplacesTheSceneAtTheNextFrame) {
    Completion done;
    // With the asynchronous flag off there is no two-frame delay, so the completion is checked
    // without stepping a frame.
    ASSERT_TRUE(DefaultSceneLoader::LoadLevel("A", false, false, false, done.Action()));
    EXPECT_EQ(done.success, true);
    // The completion and the record run ahead of the objects here. A completion that looks for the
    // new scene's objects after such a load would not find them until the next frame.
    EXPECT_EQ(Root("A"), nullptr) << "the caller's frame must not be torn down under it";
    EXPECT_EQ(Record(), std::vector<std::string>{"A"});
    Frames(1);
    EXPECT_NE(Root("A"), nullptr);
}

TEST_F(SceneLoaderTest, AnOvertakenRequestHearsFalseAndTheRunningLoadCompletesTheNewOne) {
    Completion first, second;
    ASSERT_TRUE(DefaultSceneLoader::LoadLevel("A", true, false, false, first.Action()));
    // The engine load starts at the second frame end, so after three frames it is running, and the
    // next request really does overtake a load under way.
    Frames(3);
    ASSERT_TRUE(DefaultSceneLoader::_pInstance()->isLoading());
    ASSERT_TRUE(DefaultSceneLoader::LoadLevel("B", true, false, false, second.Action()));
    // The older completion hears false inside the second LoadLevel call, before another frame is
    // stepped.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.success, false);
    // It is the finishing load of A that calls the second completion. That is why A's root, and
    // not B's, is expected right afterwards.
    RunUntilCalled(second);
    EXPECT_EQ(second.success, true);
    EXPECT_NE(Root("A"), nullptr) << "the running load was stopped";
    // The newer request's own load follows.
    for (int i = 0; i < 30 && !Root("B"); ++i) Frames(1);
    EXPECT_NE(Root("B"), nullptr);
    // Leaves time for a stray repeat call of either completion, which the two counts below would
    // show.
    Frames(5);
    EXPECT_EQ(Record(), std::vector<std::string>{"B"});
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
}

TEST_F(SceneLoaderTest, WaitingForTheNewScenesJobsCompletesAfterThemWithItsFirstScreensHeldBack) {
    // A facade that has already finished is set up first. Any wait seen later then comes from the
    // new scene's job and not from start-up work left over.
    SceneObject::Create("Init")->AddComponent<InitialisationFacade>();
    Frames(2);
    ASSERT_TRUE(InitialisationFacade::_pInstance()->_pHasFinished());
    WriteScene("Jobs", R"({"type": "SlowSceneJob", "_frames": 5})");

    Completion done;
    ASSERT_TRUE(DefaultSceneLoader::LoadLevel("Jobs", true, false, false, done.Action(), true, true));
    // The screens are held back from the request itself, before the scene has loaded, so that none
    // can open in the gap.
    EXPECT_TRUE(ScreenFlowInit::_pIsDisableAll());
    // Waits for the scene's root instead of the completion, in order to look at the stretch
    // between the scene's arrival and the end of its job.
    for (int i = 0; i < 30 && !Root("Jobs"); ++i) Frames(1);
    ASSERT_NE(Root("Jobs"), nullptr);
    EXPECT_EQ(done.calls, 0) << "completed before the scene's job finished";
    RunUntilCalled(done);
    // Needed before the frame comparison below: if the job had not run, -1 would be smaller than
    // any frame number and the comparison would pass.
    ASSERT_NE(SlowSceneJob::s_finishedFrame, -1);
    EXPECT_EQ(done.success, true);
    EXPECT_GE(done.frame, SlowSceneJob::s_finishedFrame);
    EXPECT_FALSE(ScreenFlowInit::_pIsDisableAll());

    // Nothing pending in the next scene: complete as the load does.
    Completion plain;
    ASSERT_TRUE(DefaultSceneLoader::LoadLevel("A", true, false, false, plain.Action(), true, false));
    RunUntilCalled(plain);
    EXPECT_EQ(plain.success, true);
    EXPECT_NE(Root("A"), nullptr);
    EXPECT_EQ(plain.frame, Time::frameCount());
}

TEST_F(SceneLoaderTest, ALoaderPlacedInASceneLoadsItsSceneAsAStartUpJob) {
    // The facade sits on the parent and the loader on a child. The proxy points at the loader
    // through the id "L", which is how a loader takes part in the start-up without being a job
    // class itself.
    WriteAsset("scenes/Boot.json", R"({"objects": [{"name": "Init", "components": [{"type": "InitialisationFacade"}],
        "children": [{"name": "Loader", "components": [
            {"type": "SceneLoader", "id": "L", "levelName": "A", "loadAdditively": true},
            {"type": "InitialisationProxy", "id": "P", "_targetScript": {"ref": "L"}}]}]}]})");
    // Boot is loaded through the scene manager and not through a loader, which is why the record
    // further down holds A alone.
    ASSERT_NE(SceneManager::LoadSceneImmediate("Boot"), nullptr);
    auto* loader = FindObjectOfType<SceneLoader>();
    auto* proxy = FindObjectOfType<InitialisationProxy>();
    ASSERT_TRUE(loader && proxy);
    Frames(2);
    // The proxy mirrors the loader's state, so the facade cannot report a finished start-up while
    // the scene is still on its way.
    EXPECT_EQ(proxy->_pInitialisationState(), InitialisationState::INITIALISING);
    EXPECT_FALSE(InitialisationFacade::_pInstance()->_pHasFinished());
    for (int i = 0; i < 30 && proxy->_pInitialisationState() != InitialisationState::FINISHED; ++i) Frames(1);
    EXPECT_EQ(proxy->_pInitialisationState(), InitialisationState::FINISHED);
    EXPECT_NE(Root("A"), nullptr);
    EXPECT_EQ(Record(), std::vector<std::string>{"A"});
    EXPECT_TRUE(loader->sceneObject().scene()->isPersistent());
}

TEST_F(SceneLoaderTest, RefusedRequestsSayWhyAndNothingIsRecorded) {
    // Created before the first request, because the refusals are logged inside the calls.
    LogCapture log;
    Completion none;
    // An empty name is refused without calling the completion, whereas an unknown scene below does
    // call it, with false. A caller waiting on its completion has to treat the two differently.
    EXPECT_FALSE(DefaultSceneLoader::LoadLevel("", true, false, true, none.Action()));
    EXPECT_EQ(none.calls, 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "[DefaultSceneLoader] LoadLevel: no scene name given"));

    Completion unknown;
    EXPECT_FALSE(DefaultSceneLoader::LoadLevel("Nowhere", true, false, true, unknown.Action()));
    EXPECT_EQ(unknown.success, false);
    EXPECT_TRUE(log.Contains(LogType::Error, "[SceneLoader] Cannot load level [Nowhere]"));

    // Nothing to reload yet.
    Completion reload;
    // With no last loaded scene there is no name to reload, and the completion is not called.
    DefaultSceneLoader::ReloadLevel(reload.Action());
    EXPECT_EQ(reload.calls, 0);
    Frames(5);
    EXPECT_TRUE(Record().empty());
}

// ---- scene bundles

// A bundle holding the scene `scene` (its root named `rootName`) and a template it copies.
std::string SceneBundle(const std::string& scene, const std::string& rootName) {
    auto text = [](const std::string& path, const std::string& body) {
        return ContentBundle::Entry{path, std::vector<std::uint8_t>(body.begin(), body.end())};
    };
    std::string error;
    // The scene refers to its template by path, and the template is packed in the same bundle.
    // Finding the "Prop" object later shows that the reference was resolved from the bundle.
    const auto bytes = ContentBundle::Pack(
        {text("scenes/" + scene + ".json", R"({"objects": [{"name": ")" + rootName + R"(", "children": [
             {"name": "Prop", "template": "templates/BundledProp.json"}]}]})"),
         text("templates/BundledProp.json", R"({"root": {"name": "BundledProp"}})")},
        error);
    // EXPECT, because ASSERT returns without a value and does not compile in a function that
    // returns a string. A failed pack gives an empty string.
    EXPECT_TRUE(bytes) << error;
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The bundle folders are not part of the fixture's set-up, and opening a file for writing does
    // not create them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps the packed bytes unchanged. The temporary stream closes at the end of the
    // statement, so the file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A loader that reads its scene from a bundle.
SceneLoader* BundleLoader(const std::string& scene) {
    // The fields are set directly after the component is added, in place of the scene JSON that
    // would normally fill them. The scene object owns the loader, so callers must not delete it.
    auto* loader = SceneObject::Create("Bundle loader")->AddComponent<SceneLoader>();
    loader->levelName = scene;
    loader->assetbundle = true;
    return loader;
}

TEST_F(SceneLoaderTest, ALoaderPlacedInASceneLoadsItsSceneFromABundlePackagedWithTheApp) {
    WriteFile(SceneLoader::StreamingBundlePath("Level9"), SceneBundle("Level9", "Level9 root"));
    EXPECT_EQ(SceneLoader::StreamingBundlePath("Level9"), (_dir / "Android" / "Level9.assetbundle").string());
    // The app has no scene of its own called Level9, so whatever appears later can have come from
    // the bundle alone.
    EXPECT_FALSE(SceneManager::CanLoad("Level9"));
    WriteAsset("scenes/Boot.json", R"({"objects": [{"name": "Init", "components": [{"type": "InitialisationFacade"}],
        "children": [{"name": "Loader", "components": [
            {"type": "SceneLoader", "id": "L", "levelName": "Level9", "assetbundle": true},
            {"type": "InitialisationProxy", "id": "P", "_targetScript": {"ref": "L"}}]}]}]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Boot"), nullptr);
    auto* proxy = FindObjectOfType<InitialisationProxy>();
    ASSERT_NE(proxy, nullptr);
    // Allows twice the usual number of frames, since the bundle has to be fetched before the scene
    // load can begin.
    for (int i = 0; i < 60 && proxy->_pInitialisationState() != InitialisationState::FINISHED; ++i) Frames(1);
    ASSERT_EQ(proxy->_pInitialisationState(), InitialisationState::FINISHED);

    ASSERT_NE(Root("Level9"), nullptr);
    EXPECT_NE(Find("Prop"), nullptr) << "the bundle's template was not copied";
    EXPECT_EQ(Record(), std::vector<std::string>{"Level9"});
    // The bundle is gone once the scene is in; what came from it stays.
    EXPECT_FALSE(SceneManager::CanLoad("Level9"));
    // The working copy is named after the bundle's relative path with its separator and dot turned
    // into underscores: Android/Level9.assetbundle becomes Android_Level9_assetbundle.
    EXPECT_FALSE(std::filesystem::exists(_dir / "data" / ".bundles" / "Android_Level9_assetbundle"));
    Frames(2);
    EXPECT_NE(Find("Prop"), nullptr);
    EXPECT_EQ(Find("Download [Android_Level9_assetbundle]"), nullptr) << "the download's driver object stayed";
}

TEST_F(SceneLoaderTest, ABundleIsFoundInThePersistentFolderAndThePackagedOneWinsWhenBothAreThere) {
    // The two bundles hold the same scene name but different root names, so the root that turns up
    // tells which file was read.
    WriteFile(SceneLoader::PersistentBundlePath("B1"), SceneBundle("B1", "downloaded root"));
    Completion first;
    ASSERT_TRUE(BundleLoader("B1")->AttemptLoadLevel(first.Action()));
    RunUntilCalled(first, 60);
    EXPECT_EQ(first.success, true);
    EXPECT_NE(Find("downloaded root"), nullptr);

    WriteFile(SceneLoader::StreamingBundlePath("B1"), SceneBundle("B1", "packaged root"));
    Completion second;
    SceneLoader* loader = BundleLoader("B1");
    // B1 is already the last loaded scene, and without forcing it the request would be skipped
    // before the choice of bundle came into play.
    loader->forceLoadIfAlreadyLoaded = true;
    ASSERT_TRUE(loader->AttemptLoadLevel(second.Action()));
    RunUntilCalled(second, 60);
    EXPECT_EQ(second.success, true);
    EXPECT_NE(Find("packaged root"), nullptr);
    EXPECT_EQ(Find("downloaded root"), nullptr);
}

struct BadBundle {
    // Becomes part of the test's name through the generator at the end of the instantiation, so it
    // has to consist of letters and digits.
    const char* name;
    // What is written where the bundle should be ("" writes nothing).
    std::function<std::string()> contents;
    // A fragment that one logged error must contain. The first case stops at the opening bracket
    // because the path after it depends on the test's folder.
    const char* message;
};

class SceneBundleFailure : public SceneLoaderTest, public ::testing::WithParamInterface<BadBundle> {};

TEST_P(SceneBundleFailure, CompletesWithFalseAndSaysWhy) {
    const BadBundle& bad = GetParam();
    // The contents are built by a function, so a bundle is packed inside the running test and a
    // failed check in SceneBundle counts against that test.
    const std::string contents = bad.contents();
    if (!contents.empty()) WriteFile(SceneLoader::StreamingBundlePath("A"), contents);
    LogCapture log;
    SceneLoader* loader = BundleLoader("A");
    Completion done;
    const bool started = loader->AttemptLoadLevel(done.Action());
    // A missing file is noticed inside the call, which returns false. A file that exists but is
    // unusable lets the load start and fails it later, yet the completion hears false either way.
    EXPECT_EQ(started, !contents.empty());
    RunUntilCalled(done, 60);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.success, false);
    EXPECT_TRUE(log.Contains(LogType::Error, "[SceneLoader] "));
    // The lambda after the check joins the logged messages and runs only if the check fails, so
    // that the failure shows what was logged instead.
    EXPECT_TRUE(log.Contains(LogType::Error, bad.message)) << [&] {
        std::string all;
        for (const auto& e : log.Entries()) all += e.message + "\n";
        return all;
    }();
    EXPECT_TRUE(log.Contains(LogType::Error, "could not load level bundle [A]"));
    // The scene of the same name among the app's own is not taken instead.
    Frames(5);
    // SetUp has written an ordinary scene A, so falling back to it would work and would show here.
    EXPECT_EQ(Root("A"), nullptr);
    EXPECT_TRUE(Record().empty());
    // The loader takes the next request as usual.
    loader->assetbundle = false;
    // With the bundle switch off, the same loader and scene name now lead to the app's own A.
    // Success shows that the failure left the loader neither busy nor believing that A was loaded.
    Completion next;
    ASSERT_TRUE(loader->AttemptLoadLevel(next.Action()));
    RunUntilCalled(next);
    EXPECT_EQ(next.success, true);
}

INSTANTIATE_TEST_SUITE_P(Bundles, SceneBundleFailure,
                         ::testing::Values(BadBundle{"Missing", [] { return std::string(); },
                                                     "[SceneLoader] Unable to find scene bundle at path ["},
                                           BadBundle{"CutShort",
                                                     [] {
                                                         const std::string bundle = SceneBundle("A", "A bundled");
                                                         // Half of the bytes are still recognised as a
                                                         // bundle, so the refusal is about length. The next
                                                         // case covers content that is not recognised as one.
                                                         return bundle.substr(0, bundle.size() / 2);
                                                     },
                                                     "refused: the file is cut short: could not load level bundle [A]"},
                                           BadBundle{"NotABundle", [] { return std::string("just some text"); },
                                                     "refused: not a content bundle: could not load level bundle [A]"},
                                           BadBundle{"WithoutTheScene",
                                                     [] { return SceneBundle("Other", "Other root"); },
                                                     "the bundle holds no scene [A]: could not load level bundle [A]"}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(SceneLoaderTest, AStartUpJobWhoseBundleIsMissingFinishesAtOnce) {
    WriteAsset("scenes/Boot.json", R"({"objects": [{"name": "Init", "components": [{"type": "InitialisationFacade"}],
        "children": [{"name": "Loader", "components": [
            {"type": "SceneLoader", "id": "L", "levelName": "A", "assetbundle": true},
            {"type": "InitialisationProxy", "_targetScript": {"ref": "L"}}]}]}]})");
    LogCapture log;
    ASSERT_NE(SceneManager::LoadSceneImmediate("Boot"), nullptr);
    // No bundle is written, so the job fails inside its start. It must still count as finished, or
    // a missing file would hold up the whole start-up.
    Frames(2);
    EXPECT_TRUE(InitialisationFacade::_pInstance()->_pHasFinished());
    EXPECT_TRUE(log.Contains(LogType::Error, "[SceneLoader] Unable to find scene bundle at path [" +
                                                 SceneLoader::StreamingBundlePath("A") + "]"));
    EXPECT_EQ(Root("A"), nullptr);
}

TEST_F(SceneLoaderTest, ClearingResourcesAfterALoadFreesWhatOnlyTheOldSceneUsed) {
    // Three templates with three fates: Held is kept by a Ref in the test, InUse by a component of
    // the new scene, and OldOnly by nothing once the old scene has gone.
    WriteAsset("templates/Held.json", R"({"root": {"name": "Held"}})");
    WriteAsset("templates/InUse.json", R"({"root": {"name": "InUse"}})");
    WriteAsset("templates/OldOnly.json", R"({"root": {"name": "OldOnly"}})");
    WriteAsset("scenes/Old.json", R"({"objects": [{"name": "Copy", "template": "templates/OldOnly.json"}]})");
    WriteAsset("scenes/New.json", R"({"objects": [{"name": "New root",
        "components": [{"type": "TemplateHolder", "_template": {"asset": "templates/InUse.json"}}]}]})");
    WriteAsset("scenes/Loaders.json", R"({"objects": [
        {"name": "Plain", "components": [{"type": "SceneLoader", "levelName": "Old"}]},
        {"name": "Clearing", "components": [{"type": "SceneLoader", "levelName": "New",
                                             "_isClearResourcesOnLoadComplete": true}]}]})");
    const Ref<Object> held(Assets::Load("templates/Held.json"));
    ASSERT_NE(SceneManager::LoadSceneImmediate("Loaders"), nullptr);
    std::vector<SceneLoader*> loaders;
    // The result is used by index, Plain first and Clearing second, so this relies on the search
    // giving the loaders in their order in the scene.
    FindObjectsOfType(loaders);
    ASSERT_EQ(loaders.size(), 2u);
    Completion old;
    ASSERT_TRUE(loaders[0]->AttemptLoadLevel(old.Action()));
    RunUntilCalled(old);
    ASSERT_NE(Find("Copy"), nullptr);
    // Held and OldOnly are loaded at this point. InUse is not, because the scene that refers to it
    // has not been loaded yet.
    ASSERT_EQ(Assets::LoadedCount(), 2u);

    Completion next;
    ASSERT_TRUE(loaders[1]->AttemptLoadLevel(next.Action()));
    RunUntilCalled(next, 60);
    EXPECT_EQ(next.success, true);
    ASSERT_NE(Root("New"), nullptr);
    EXPECT_TRUE(held);
    EXPECT_TRUE(Root("New")->GetComponent<TemplateHolder>()->_template);
    // Two again, but a different pair: InUse came in and OldOnly went. Had OldOnly stayed, the
    // count would be three.
    EXPECT_EQ(Assets::LoadedCount(), 2u) << "the old scene's template is still loaded";
}

struct UrlCase {
    const char* name;
    std::string url;
    std::string expected;  // "@" + rest: the data folder's URL + "/" + rest
};

class ValidateUrl : public testsupport::EngineTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(ValidateUrl, GivesWebAddressesAsTheyAreAndRelativePathsUnderTheDataFolder) {
    Files::SetAssetsPath("/opt/evolve/assets");
    const UrlCase& c = GetParam();
    std::string expected = c.expected;
    // "@levels/one.json", for example, becomes the assets folder's file URL followed by
    // "/levels/one.json". An empty expectation stays empty and stands for a refused address.
    if (!expected.empty() && expected[0] == '@') expected = "file:///opt/evolve/assets/" + expected.substr(1);
    EXPECT_EQ(BootParams::ValidateURL(c.url), expected);
    // The path itself begins with a slash, which gives the three slashes after "file:".
    EXPECT_EQ(BootParams::FULL_DATA_PATH(), "file:///opt/evolve/assets");
    EXPECT_FALSE(BootParams::GetBootParam("lang").has_value());
    Files::SetAssetsPath("");
}

// Escapes are decoded before the address is judged: "%20" comes out as a space, and
// "%2e%2e/secret" is refused just as a plain "../" path is. The query of a web address passes
// through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateUrl,
    ::testing::Values(UrlCase{"Relative", "levels/one.json", "@levels/one.json"},
                      UrlCase{"RelativeEscaped", "my%20levels/one.json", "@my levels/one.json"},
                      UrlCase{"Http", "http://example.com/a%20b?x=1", "http://example.com/a b?x=1"},
                      UrlCase{"Https", "https://example.com/bundle", "https://example.com/bundle"},
                      UrlCase{"ClimbingOut", "../../etc/passwd", ""}, UrlCase{"EscapedClimb", "%2e%2e/secret", ""}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
