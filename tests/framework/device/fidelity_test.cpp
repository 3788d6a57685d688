// Device fidelity: the rating of device facts against the benchmark table and what the facade
// makes of it (quality level, frame rate, its messages), the components that take a cheaper
// form on weak devices, and the frame-rate meter.
#include <gtest/gtest.h>

#include <string>

#include "framework/device/device_analyser.h"
#include "framework/device/fidelity_facade.h"
#include "framework/device/frame_rate_tracker.h"
#include "framework/device/low_fidelity_material_look_up.h"
#include "framework/device/low_fidelity_material_swap.h"
#include "framework/device/low_fidelity_objects.h"
#include "framework/startup/initialisation_facade.h"
#include "platform/app/application.h"
#include "platform/app/quality_settings.h"
#include "platform/app/system_info.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Device facts forced for one test, the machine's own again afterwards.
class ForcedDevice {
public:
    // The facts must be in place before StartMain, because the facade scores the device while the
    // start-up jobs run. Declare the object first in a test and keep it in scope to the end.
    ForcedDevice(int cpus, int memory, int gpu) { SystemInfo::ForceFacts({cpus, memory, gpu}); }
    ~ForcedDevice() { SystemInfo::ClearForcedFacts(); }
};

class Fidelity : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Levels are indexed from 0, so the default 2 is "High". Tests read a level of 2 as
        // "nothing changed the quality".
        WriteAsset("project.json", R"({"quality": {"names": ["Lowest", "Low", "High"], "default": 2}})");
        // The frame rate is process-wide state, so it is put back to -1 before and after each
        // test. Otherwise the 300 set by one test would show up in the next.
        Application::targetFrameRate(-1);
    }
    void TearDown() override {
        SystemInfo::ClearForcedFacts();
        Application::targetFrameRate(-1);
        EngineTest::TearDown();
    }

    // A main scene holding the facade as its one start-up job, plus `extra` objects.
    void WriteMain(const std::string& facadeFields, const std::string& extra = "") {
        // Both arguments are spliced into the JSON as raw text. `facadeFields` follows the
        // component's id and `extra` follows the first root object, so a non-empty value must
        // begin with a comma. The proxy finds the facade through the id "fidelity", which is why
        // that id has to stay the same in both places.
        WriteAsset("scenes/Main.json", R"({"objects": [
            {"name": "InitialisationFacade", "components": [{"type": "InitialisationFacade"}],
             "children": [{"name": "FidelityFacade", "components": [
                 {"type": "FidelityFacade", "id": "fidelity")" +
                                           facadeFields + R"(},
                 {"type": "InitialisationProxy", "_targetScript": {"ref": "fidelity"}}]}]})" +
                                           extra + "]}");
    }
    // Loads it and steps until the jobs have finished.
    static FidelityFacade* StartMain() {
        if (!SceneManager::LoadSceneImmediate("Main")) return nullptr;
        // At most five frames are stepped, and none once the jobs report that they have finished.
        // Running out of frames is not reported here: the facade is still returned, and the
        // caller's own expectations on score or quality then fail.
        for (int i = 0; i < 5 && !InitialisationFacade::_pInstance()->_pHasFinished(); ++i) Frames(1);
        return FidelityFacade::_pExists() ? FidelityFacade::_pInstance() : nullptr;
    }
};

// The object of that name in the active scene, at any depth (inactive ones too).
SceneObject* Find(SceneObject& o, const std::string& name) {
    // The search goes depth first and the first match wins, so names looked up by the tests have
    // to be unique within a scene.
    if (o.name() == name) return &o;
    for (Transform* child : o.transform().children())
        if (SceneObject* found = Find(child->sceneObject(), name)) return found;
    return nullptr;
}
SceneObject* Find(const std::string& name) {
    // With no active scene the answer is nullptr, the same as for a name that isn't found.
    Scene* scene = SceneManager::GetActiveScene();
    if (!scene) return nullptr;
    for (SceneObject* root : scene->rootObjects())
        if (SceneObject* found = Find(*root, name)) return found;
    return nullptr;
}

// ---- the rating table -------------------------------------------------------------------

struct Rating {
    // This becomes part of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    int cpus, memory, gpu;
    // The mean of the three measures with its fraction cut off, not rounded: 4583.3 / 3 = 1527.8
    // is expected as 1527.
    int score;
    bool lowFidelity;
    const char* quality;  // the level after start-up
};

// Joins the fixture's scene helpers with the table, so that one test body runs once for each
// Rating row.
class FidelityRating : public Fidelity, public ::testing::WithParamInterface<Rating> {};

TEST_P(FidelityRating, ScoresTheDeviceAndChoosesTheQuality) {
    const Rating& r = GetParam();
    ForcedDevice device(r.cpus, r.memory, r.gpu);
    WriteMain(R"(, "_lowFidelityQuality": "Low")");
    // Capturing has to begin before StartMain, since the messages checked below are logged while
    // the jobs run.
    LogCapture log;
    FidelityFacade* facade = StartMain();
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(facade->_pDeviceScore(), r.score);
    EXPECT_EQ(facade->_pIsLowFidelity(), r.lowFidelity);
    // A strong device is left on the project's default, "High". The facade field "Low" matters
    // only when the score falls under the threshold.
    EXPECT_EQ(QualitySettings::names()[QualitySettings::GetQualityLevel()], r.quality);
    EXPECT_TRUE(log.Contains(LogType::Log, "[FidelityFacade] Device score: " + std::to_string(r.score)));
    // The two sides are compared as booleans, so the message must appear on a weak device and must
    // be absent on a strong one.
    EXPECT_EQ(log.Contains(LogType::Log, "[FidelityFacade] Changing quality to 'Low'"), r.lowFidelity);
}

// Each measure is scored on its own and the three are averaged. Above the top row a measure grows
// in proportion to it: a GPU memory of 1536 against 1024 gives 1500, so StrongGpu is (500 + 500 +
// 1500) / 3 = 833. Below the first row it shrinks the same way: 1 core against 2 gives 125.
// UnknownGpuMemory is (2000 + 2730.7 + 0) / 3 = 1576.9, cut to 1576. A mean of 500 is low fidelity
// and 833 is not, in line with the threshold of 750.
INSTANTIATE_TEST_SUITE_P(DeviceFacts, FidelityRating,
                         ::testing::Values(
                             // Above the table on every measure: 1250, 1333.3 and 2000.
                             Rating{"AboveTheTable", 10, 4000, 2048, 1527, false, "High"},
                             // Below it: half of the first row on each, 125.
                             Rating{"BelowTheTable", 1, 250, 64, 125, true, "Low"},
                             // On the rows: each row scores its own score.
                             Rating{"OnTheFirstRow", 2, 500, 128, 250, true, "Low"},
                             Rating{"OnTheMiddleRow", 4, 2000, 512, 500, true, "Low"},
                             Rating{"OnTheTopRow", 8, 3000, 1024, 1000, false, "High"},
                             // Between rows a measure scores the lower row until it reaches the next.
                             Rating{"JustBelowTheTopRow", 7, 2999, 1023, 500, true, "Low"},
                             // The runner's low-end phone.
                             Rating{"LowEndPhone", 2, 1024, 256, 250, true, "Low"},
                             // Threshold 750: a mid-range device with a strong GPU passes.
                             Rating{"StrongGpu", 4, 2000, 1536, 833, false, "High"},
                             // No graphics memory known (0) pulls the mean down.
                             Rating{"UnknownGpuMemory", 16, 8192, 0, 1576, false, "High"}),
                         [](const ::testing::TestParamInfo<Rating>& p) { return std::string(p.param.name); });

// A plain TEST is enough because the analyser takes its facts as arguments and needs no scene,
// assets or forced device.
TEST(DeviceAnalyser, ScoresEachMeasureAndLeavesScoresAloneWithoutATable) {
    DeviceAnalyser analyser;
    analyser.CalculateScores(10, 4000, 2048, DeviceAnalyser::ANDROID_BENCHMARKS);
    EXPECT_FLOAT_EQ(analyser._pProcessorScore(), 1250.0f);
    EXPECT_NEAR(analyser._pRAMScore(), 1333.333f, 0.01f);
    EXPECT_FLOAT_EQ(analyser._pGraphicsRAMScore(), 2000.0f);
    // (1250 + 1333.3 + 2000) / 3. The analyser keeps the fraction that the facade's whole-number
    // score drops.
    EXPECT_NEAR(analyser._pOverallScore(), 1527.78f, 0.01f);
    // The phone table of the other platform rates the same device higher.
    DeviceAnalyser other;
    other.CalculateScores(10, 4000, 2048, DeviceAnalyser::IOS_BENCHMARKS);
    // Ten cores give 5000 here against 1250 with the other table, so the choice of table alone
    // changes the rating fourfold.
    EXPECT_FLOAT_EQ(other._pProcessorScore(), 5000.0f);

    // The facts 1, 1, 1 would score very low with a table. With an empty one the earlier results
    // stay, which shows that the call neither clears them nor divides by a missing row.
    analyser.CalculateScores(1, 1, 1, {});
    EXPECT_NEAR(analyser._pOverallScore(), 1527.78f, 0.01f) << "no rows: nothing computed";
}

// ---- the facade's settings --------------------------------------------------------------

TEST_F(Fidelity, ForcedLowFidelityAppliesToAStrongDeviceAndSetsTheFrameRate) {
    // These facts score (2000 + 5333.3 + 4000) / 3 = 3777, far above 750, so low fidelity can come
    // only from the forcing flag.
    ForcedDevice device(16, 16000, 4096);
    WriteMain(R"(, "_lowFidelityQuality": "Lowest", "_isForceLowFidelity": true,
                "_isApplyFullLoFiQualitySettings": true, "_targetFrameRate": 300)");
    int changes = 0;
    bool expensive = false;
    // The listener writes to locals of this test by reference, and its token is kept so that it
    // can be taken off again.
    const auto token = QualitySettings::changed().Add([&](int, bool full) {
        ++changes;
        expensive = full;
    });
    LogCapture log;
    FidelityFacade* facade = StartMain();
    // Removed before the first ASSERT, because a failed ASSERT leaves the function at once and
    // would leave behind a listener that refers to dead locals.
    QualitySettings::changed().Remove(token);
    ASSERT_NE(facade, nullptr);
    EXPECT_GT(facade->_pDeviceScore(), 750);
    EXPECT_TRUE(facade->_pIsLowFidelity());
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    // Going from level 2 to level 0 is one step for listeners; the levels between are not
    // announced.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(expensive);
    // With the full settings applied the message is a warning and has a longer text. The ordinary
    // change in the rating test is a plain log line.
    EXPECT_TRUE(
        log.Contains(LogType::Warning, "[FidelityFacade] Changing quality to 'Lowest', including expensive changes"));
    EXPECT_EQ(Application::targetFrameRate(), 300);
    EXPECT_TRUE(log.Contains(LogType::Log, "[FidelityFacade] Target frame rate: 300"));
}

TEST_F(Fidelity, AQualityNameTheEngineLacksIsReportedAndTheFrameRateStillSet) {
    // Scores 125, so the facade does try to change the quality and runs into the unknown name.
    ForcedDevice device(1, 250, 64);
    WriteMain(R"(, "_lowFidelityQuality": "Potato", "_targetFrameRate": 30)");
    LogCapture log;
    ASSERT_NE(StartMain(), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "[FidelityFacade] Failed to find quality settings: Potato"));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2) << "unchanged";
    // The failed quality change does not end the job: the frame rate is applied regardless of it.
    EXPECT_EQ(Application::targetFrameRate(), 30);
    EXPECT_TRUE(log.Contains("[FidelityFacade] Target frame rate: 30"));
}

TEST_F(Fidelity, TheEngineReportsBackTheFrameRateItKept) {
    // Exactly on the top row, with a score of 1000, so no quality change takes part in this test.
    ForcedDevice device(8, 3000, 1024);
    WriteMain(R"(, "_targetFrameRate": 0)");
    LogCapture log;
    ASSERT_NE(StartMain(), nullptr);
    EXPECT_TRUE(log.Contains("[FidelityFacade] Target frame rate: -1")) << "0 is stored as 'as fast as it can'";
}

TEST_F(Fidelity, ReadsAsLowFidelityUntilItHasScoredAndPullsTheFarClipIn) {
    ForcedDevice device(16, 16000, 4096);
    // The facade stands alone, without the object that runs start-up jobs. Nothing starts its
    // scoring, and the test can look at the state before and after by calling the job itself.
    WriteAsset("scenes/Only.json", R"({"objects": [{"name": "F", "components": [
        {"type": "FidelityFacade", "_lowFidelityCameraFarClip": 400}]}]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Only"), nullptr);
    FidelityFacade* facade = FidelityFacade::_pInstance();
    // -1 stands for "not scored yet". Until then the facade answers as low fidelity, so whatever
    // asks too early gets the cheap form, even on a strong device such as this one.
    EXPECT_EQ(facade->_pDeviceScore(), -1);
    EXPECT_TRUE(facade->_pIsLowFidelity());
    auto* camera = SceneObject::Create("Camera")->AddComponent<Camera>();
    camera->farClipPlane = 3000;
    facade->ApplyCameraSettings(camera);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 400);
    // A null camera is accepted and ignored; the test only needs the call to return.
    facade->ApplyCameraSettings(nullptr);

    // The job finishes within this one call, so no frame has to be stepped before its state is
    // read.
    facade->OnStartInitialising();
    EXPECT_EQ(facade->_pInitialisationState(), InitialisationState::FINISHED);
    EXPECT_FALSE(facade->_pIsLowFidelity());
    // The first call left the plane at 400, so it is raised again to show that the second call
    // leaves it alone.
    camera->farClipPlane = 3000;
    facade->ApplyCameraSettings(camera);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 3000) << "a strong device keeps its far plane";
}

// ---- the low-fidelity components ----------------------------------------------------------

// Three materials and a table that gives A a stand-in; objects using each component.
constexpr const char* kLowFiObjects = R"(,
    {"name": "Fog", "id": "fogObject", "components": [
        {"type": "MeshRenderer", "id": "fogRenderer", "_primitive": "box"},
        {"type": "MeshRenderer", "id": "spare", "_primitive": "box"},
        {"type": "DeactivateOnLowFidelity", "_components": [{"ref": "fogRenderer"}, null]}]},
    {"name": "Trail", "components": [{"type": "DeactivateOnLowFidelity"}]},
    {"name": "Swap", "components": [{"type": "SwapGameObjectOnLowFidelity", "originalGO": {"ref": "rich"},
                                     "lowFiGO": {"ref": "cheap"}}]},
    {"name": "Rich", "id": "rich"},
    {"name": "Cheap", "id": "cheap", "active": false},
    {"name": "Default", "components": [
        {"type": "MeshRenderer", "_primitive": "box", "_materials": [{"asset": "materials/A.json"}]},
        {"type": "LowFidelityMaterialSwap", "_lowFiMaterial": {"asset": "materials/Cheap.json"}}],
     "children": [{"name": "Untouched", "components": [
        {"type": "MeshRenderer", "_primitive": "box", "_materials": [{"asset": "materials/A.json"}]}]}]},
    {"name": "Specific", "components": [
        {"type": "MeshRenderer", "_primitive": "box", "_materials": [{"asset": "materials/B.json"}]},
        {"type": "LowFidelityMaterialSwap", "_lowFiMaterial": {"asset": "materials/Cheap.json"},
         "_specificNormalMaterial": {"asset": "materials/A.json"}, "_affectChildren": true}],
     "children": [{"name": "SpecificChild", "components": [
        {"type": "MeshRenderer", "_primitive": "box", "_materials": [{"asset": "materials/A.json"}]}]}]},
    {"name": "LookUp", "components": [{"type": "LowFidelityMaterialSwap", "_affectChildren": true}],
     "children": [
        {"name": "ListedChild", "components": [
            {"type": "MeshRenderer", "_primitive": "box", "_materials": [{"asset": "materials/A.json"}]}],
         "children": [{"name": "ListedGrandchild", "components": [
            {"type": "MeshRenderer", "_primitive": "box", "_materials": [{"asset": "materials/A.json"}]}]}]},
        {"name": "UnlistedChild", "components": [
            {"type": "MeshRenderer", "_primitive": "box", "_materials": [{"asset": "materials/B.json"}]}]}]},
    {"name": "SpecificLookUp", "components": [
        {"type": "LowFidelityMaterialSwap", "_specificNormalMaterial": {"asset": "materials/B.json"},
         "_affectChildren": true}],
     "children": [
        {"name": "B child", "components": [
            {"type": "MeshRenderer", "_primitive": "box", "_materials": [{"asset": "materials/B.json"}]}]},
        {"name": "A child", "components": [
            {"type": "MeshRenderer", "_primitive": "box", "_materials": [{"asset": "materials/A.json"}]}]}]}
)";

// Adds a game scene and its materials to the facade's set-up. The same scene is loaded on a weak
// device, on a strong one and without a facade, so each object's expected state can be compared
// between the tests.
class LowFidelityComponents : public Fidelity {
protected:
    void SetUp() override {
        Fidelity::SetUp();
        WriteAsset("materials/A.json", R"({"type": "Material", "_shader": "Lit", "_color": "#FF0000"})");
        WriteAsset("materials/B.json", R"({"type": "Material", "_shader": "Lit", "_color": "#00FF00"})");
        WriteAsset("materials/Cheap.json", R"({"type": "Material", "_shader": "Unlit", "_color": "#0000FF"})");
        WriteAsset("materials/BLoFi.json", R"({"type": "Material", "_shader": "Unlit", "_color": "#00AA00"})");
        // Maps A to Cheap and B to BLoFi. The row with no normal material sits between them on
        // purpose: it must neither match anything nor stop the row after it from being found.
        WriteAsset("resources/LowFidelityMaterialLookUp.json", R"({"type": "LowFidelityMaterialLookUp", "_rows": [
            {"_normalMaterial": {"asset": "materials/A.json"}, "_loFiMaterial": {"asset": "materials/Cheap.json"}},
            {"_normalMaterial": null, "_loFiMaterial": {"asset": "materials/B.json"}},
            {"_normalMaterial": {"asset": "materials/B.json"}, "_loFiMaterial": {"asset": "materials/BLoFi.json"}}]})");
        // The game scene, loaded once the start-up jobs have finished.
        WriteAsset("scenes/Game.json", std::string(R"({"objects": [{"name": "Anchor"})") + kLowFiObjects + "]}");
    }

    // Gives a marker text when the object or its material is missing, so a failed comparison
    // prints what was wrong. The object itself must carry a MeshRenderer.
    static std::string MaterialOf(const char* objectName) {
        SceneObject* o = Find(objectName);
        if (!o) return "(no object)";
        Material* m = o->GetComponent<MeshRenderer>()->sharedMaterial();
        return m ? m->name() : "(none)";
    }
    // Call this after StartMain in tests that use the facade, since a facade that has not scored
    // yet counts as low fidelity. The ASSERT ends only this helper, not the test that called it.
    void LoadGame() { ASSERT_NE(SceneManager::LoadSceneImmediate("Game"), nullptr); }
};

TEST_F(LowFidelityComponents, OnAWeakDeviceTheyTakeTheirCheapForms) {
    // Each measure lands on the first row, which gives 250 and so low fidelity.
    ForcedDevice device(2, 1024, 256);
    WriteMain("");
    ASSERT_NE(StartMain(), nullptr);
    ASSERT_TRUE(FidelityFacade::_pInstance()->_pIsLowFidelity());
    LoadGame();

    SceneObject* fog = Find("Fog");
    ASSERT_NE(fog, nullptr);
    // Fog lists a component to switch off, so the object itself stays active. The null entry in
    // that list is passed over.
    EXPECT_TRUE(fog->activeSelf());
    std::vector<MeshRenderer*> renderers;
    fog->GetComponents(renderers);
    // The count is asserted before indexing. Element 0 is the listed "fogRenderer" and element 1
    // is "spare", in the order the scene declares them.
    ASSERT_EQ(renderers.size(), 2u);
    EXPECT_FALSE(renderers[0]->enabled()) << "listed";
    EXPECT_TRUE(renderers[1]->enabled()) << "not listed";
    EXPECT_FALSE(Find("Trail")->activeSelf()) << "an empty list switches its own object off";
    EXPECT_FALSE(Find("Rich")->activeSelf());
    EXPECT_TRUE(Find("Cheap")->activeSelf());

    // No specific material is named and the component has its own cheap one, so whatever its
    // renderer shows is replaced.
    EXPECT_EQ(MaterialOf("Default"), "Cheap");
    EXPECT_EQ(MaterialOf("Untouched"), "A") << "children only with _affectChildren";
    // The component names A as the material to replace. Its own renderer shows B and keeps it,
    // while the child shows A and changes.
    EXPECT_EQ(MaterialOf("Specific"), "B") << "only the named material is replaced";
    EXPECT_EQ(MaterialOf("SpecificChild"), "Cheap");
    EXPECT_EQ(MaterialOf("ListedChild"), "Cheap");
    EXPECT_EQ(MaterialOf("ListedGrandchild"), "Cheap") << "the whole subtree";
    // No cheap material is set on LookUp, so the table decides for each renderer. B has a row
    // there, whatever the object's name suggests, and becomes BLoFi.
    EXPECT_EQ(MaterialOf("UnlistedChild"), "BLoFi");
    EXPECT_EQ(MaterialOf("B child"), "BLoFi");
    // This component names B alone. A stays even though the table has a row for it, because the
    // specific material is checked as well as the table.
    EXPECT_EQ(MaterialOf("A child"), "A");
}

TEST_F(LowFidelityComponents, OnAStrongDeviceOrWithoutAFacadeNothingChanges) {
    for (bool withFacade : {true, false}) {
        SCOPED_TRACE(withFacade ? "strong device" : "no facade");
        // Clears what the round before left running. Without it the facade of the first round
        // could still be there in the round that is meant to have none.
        Engine::Reset();
        ForcedDevice device(8, 4000, 2048);
        if (withFacade) {
            WriteMain("");
            ASSERT_NE(StartMain(), nullptr);
            ASSERT_FALSE(FidelityFacade::_pInstance()->_pIsLowFidelity());
        }
        LoadGame();
        // This says something only in the second round, where the components must have looked for
        // a facade without creating one. A newly made one would not have scored yet and would read
        // as low fidelity.
        EXPECT_FALSE(FidelityFacade::_pExists() && !withFacade) << "no facade is made on demand";
        EXPECT_TRUE(Find("Fog")->GetComponent<MeshRenderer>()->enabled());
        EXPECT_TRUE(Find("Trail")->activeSelf());
        EXPECT_TRUE(Find("Rich")->activeSelf());
        EXPECT_FALSE(Find("Cheap")->activeSelf());
        // These objects start with A and the ones in the next loop with B, so both loops check the
        // materials written in the scene file.
        for (const char* name : {"Default", "SpecificChild", "ListedChild", "A child"})
            EXPECT_EQ(MaterialOf(name), "A") << name;
        for (const char* name : {"Specific", "UnlistedChild", "B child"}) EXPECT_EQ(MaterialOf(name), "B") << name;
    }
}

TEST_F(LowFidelityComponents, TheLookUpTableAnswersBeforeAndAfterItsMapIsBuilt) {
    auto* a = Assets::Load<Material>("materials/A.json");
    auto* b = Assets::Load<Material>("materials/B.json");
    auto* cheap = Assets::Load<Material>("materials/Cheap.json");
    LowFidelityMaterialLookUp table;
    // B appears only as a replacement, and only in a row without a normal material. Asking for B
    // or for null must therefore give nullptr, not the other half of a row.
    table._rows = {{a, cheap}, {nullptr, b}};
    EXPECT_EQ(table.GetLowFidelityMaterial(a), cheap) << "by the rows";
    EXPECT_EQ(table.GetLowFidelityMaterial(b), nullptr);
    EXPECT_EQ(table.GetLowFidelityMaterial(nullptr), nullptr);
    // From here the same questions are answered from the map, so the answers have to agree with
    // those taken from the rows.
    table.Init();
    EXPECT_EQ(table.GetLowFidelityMaterial(a), cheap) << "by the map";
    EXPECT_EQ(table.GetLowFidelityMaterial(b), nullptr);
    EXPECT_EQ(table.GetLowFidelityMaterial(cheap), nullptr);
    // The project's table is the built-in resource, its map built when it is reached.
    EXPECT_EQ(LowFidelityMaterialLookUp::_pInstance()->GetLowFidelityMaterial(b)->name(), "BLoFi");
}

// ---- the frame-rate meter ---------------------------------------------------------------

TEST_F(Fidelity, FrameRateTrackerMeasuresFramesOverItsPeriod) {
    QuarroEngine::FrameRateTracker tracker;
    EXPECT_FLOAT_EQ(tracker._pMeasurePeriod(), 0.5f);
    // A period of zero or less cannot be measured over, so the default of half a second is used in
    // its place.
    EXPECT_FLOAT_EQ(QuarroEngine::FrameRateTracker(-1)._pMeasurePeriod(), 0.5f);
    EXPECT_FLOAT_EQ(QuarroEngine::FrameRateTracker(0)._pMeasurePeriod(), 0.5f);
    // 1/32 s frames: 16 of them fill the half second; the 17th is past its end.
    for (int i = 0; i < 16; ++i) {
        // 1/32 is exact in binary, so 16 frames add up to 0.5 with no rounding. The period has to
        // be exceeded, not just reached, and the rate stays 0 until then.
        Frames(1, 1.0 / 32.0);
        tracker.Update();
        EXPECT_FLOAT_EQ(tracker._pCurrentFps(), 0) << "frame " << i;
    }
    Frames(1, 1.0 / 32.0);
    tracker.Update();
    // The count is divided by the set period, not by the time that really passed: 17 / 0.5 = 34,
    // though the frames come at 32 a second.
    EXPECT_FLOAT_EQ(tracker._pCurrentFps(), 34) << "17 frames counted over 0.5 s";
    for (int i = 0; i < 16; ++i) {
        Frames(1, 1.0 / 32.0);
        tracker.Update();
    }
    // The next period runs from the moment of the last measurement, 17/32 s. Had it run from 0.5
    // s, frame 33 would already be past its end and would give 16 / 0.5 = 32.
    EXPECT_FLOAT_EQ(tracker._pCurrentFps(), 34) << "unchanged until the next period has passed";
    Frames(1, 1.0 / 32.0);
    tracker.Update();
    // Again 17 frames, so the count began anew after the first measurement; a running total would
    // give 68.
    EXPECT_FLOAT_EQ(tracker._pCurrentFps(), 34);
    tracker.Reset();
    EXPECT_FLOAT_EQ(tracker._pCurrentFps(), 0);

    QuarroEngine::FrameRateTracker slow(2.0f);
    // At 1/64 s, 128 frames fill the two seconds and the 129th goes past them. 129 / 2 = 64.5 also
    // shows that the rate keeps its fraction.
    for (int i = 0; i < 129; ++i) {
        Frames(1, 1.0 / 64.0);
        slow.Update();
    }
    EXPECT_FLOAT_EQ(slow._pCurrentFps(), 64.5f) << "129 frames over 2 s";
}

}  // namespace
