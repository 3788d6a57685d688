// Vehicles: the Vehicle component (scale, trigger and solid boxes, wheels, bends, ramp
// effects), its companions AnimatorController and TrailRenderControl, and the 24 shipped
// vehicle templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "framework/savedata/save_data_facade.h"
#include "game/animator_controller.h"
#include "game/game_controller.h"
#include "game/game_data.h"
#include "game/game_test_support.h"
#include "game/global_defines.h"
#include "game/player.h"
#include "game/player_input.h"
#include "game/trail_render_control.h"
#include "game/vehicle.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/deform/bend_deformer.h"
#include "platform/input/input_simulator.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/services/preference_store.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Each name is joined with a tier from 0 to 2 to form a template file name, such as "MAN_0", so 8
// types by 3 tiers give the 24 templates.
constexpr const char* kTypes[] = {"MAN", "UTE", "TRUCK", "CAR", "FORKLIFT", "COP_CAR", "DIRT_BIKE", "PLANE"};

// A game controller with its game data and nothing else: no player, so no body speed
// switches the ramp effects off, and no steering input.
constexpr const char* kControllerScene = R"({"objects": [
  {"name": "GameController", "components": [{"type": "GameController", "_gameData": {"asset": "data/GameData.json"}}]}
]})";

// The tap count is spliced into the JSON, so a test picks its own gauge size, including 0 for the
// gauge that cannot fill.
std::string GameDataJson(int tapsForGaugeMax) {
    return R"({"type": "GameData", "_baseRampPower": 100, "_tapMultiplier": 2, "_numTapsForGaugeMax": )" +
           std::to_string(tapsForGaugeMax) + R"(, "_evolvePoints": [0, 10, 25], "_evolutionGroups": []})";
}

// A vehicle template with `numPfxs` ramp effects (all switched on in the file), two wheels
// and an empty wheel slot, a bent body and a box.
std::string VehicleJson(int numPfxs, bool withBox = true) {
    // Two fragments grow side by side: the child objects and the references to them. A child
    // carries a leading comma because it follows WheelB in the list, while the references are
    // separated by commas only between entries, so zero effects still yield valid JSON.
    std::string pfxChildren, pfxRefs;
    for (int i = 0; i < numPfxs; ++i) {
        const std::string id = "Pfx" + std::to_string(i);
        pfxChildren += R"(, {"name": ")" + id + R"(", "id": ")" + id + R"("})";
        pfxRefs += std::string(i ? ", " : "") + R"({"ref": ")" + id + R"("})";
    }
    // The fragment brings its own leading comma because it follows the Vehicle component; leaving
    // the box out must not leave a stray comma behind.
    const std::string box = withBox ? R"(, {"type": "BoxCollider", "_size": [4, 2, 8], "_center": [0, 1, 0.5]})" : "";
    return R"({"root": {"name": "TestVehicle", "components": [
      {"type": "Vehicle", "_scale": [1, 1.5], "_wheels": [{"ref": "WheelA"}, null, {"ref": "WheelB"}],
       "_rampPfxs": [)" +
           pfxRefs + R"(]})" + box + R"(],
      "children": [
        {"name": "Body", "components": [{"type": "MeshRenderer", "_primitive": "box"}, {"type": "BendDeformer"}]},
        {"name": "WheelA", "id": "WheelA", "position": [-2, 0.5, 2]},
        {"name": "WheelB", "id": "WheelB", "position": [2, 0.5, -2]})" +
           pfxChildren + "]}}";
}

// Fixture for tests that build their vehicles from JSON written on the spot. Save data,
// preferences and player input outlive a single test, so they are reset on both sides of each one.
class VehicleTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The store's file sits under _dir, which comes from the base fixture, so the base SetUp
        // runs first.
        PreferenceStore::SetInstancePath((_dir / "prefs.sqlite").string());
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        PlayerInput::ResetForTests();
    }
    void TearDown() override {
        // The engine is reset before the save data, the store path and the input are put back, and
        // the base fixture closes last.
        Engine::Reset();
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        PreferenceStore::SetInstancePath("");
        PlayerInput::ResetForTests();
        EngineTest::TearDown();
    }

    // Loads the controller-only scene with the given gauge size.
    GameController* LoadControllerScene(int tapsForGaugeMax = 20) {
        // Both files have to be on disk before the load, since the scene refers to the game data
        // by its path. A failed load returns null, which the tests check with an ASSERT.
        WriteAsset("data/GameData.json", GameDataJson(tapsForGaugeMax));
        WriteAsset("scenes/VehicleTest.json", kControllerScene);
        if (!SceneManager::LoadSceneImmediate("VehicleTest")) return nullptr;
        Frames(1);
        return GameController::_pInstance();
    }

    // Writes the template, loads it and returns the Vehicle of a fresh copy, or null if the load
    // or the copy fails. Four effects give TestVehicle4.json, and the same without a box gives
    // TestVehicle4NoBox.json. One test uses both, so a shared path would hand it the first
    // template twice.
    Vehicle* SpawnTestVehicle(int numPfxs, bool withBox = true) {
        // Assets are cached by path: one file per variant.
        const std::string path = "templates/TestVehicle" + std::to_string(numPfxs) + (withBox ? "" : "NoBox") + ".json";
        WriteAsset(path, VehicleJson(numPfxs, withBox));
        auto* tmpl = Assets::Load<SceneObject>(path);
        if (!tmpl) return nullptr;
        SceneObject* copy = Instantiate(*tmpl);
        return copy ? copy->GetComponent<Vehicle>() : nullptr;
    }

    // Taps the ramp `n` times (a click is seen over two frames).
    static void Tap(int n) {
        for (int i = 0; i < n; ++i) {
            InputSimulator::Click({200, 300});
            Frames(2);
        }
    }

    // Renders the ramp effects as one digit per slot, in list order: '1' for an effect whose own
    // active flag is on, '0' for one that is off or for an empty slot. "11001" means the first,
    // second and fifth are on.
    static std::string Lit(const Vehicle& v) {
        std::string s;
        for (const auto& pfx : v._rampPfxs) s += pfx && pfx->activeSelf() ? '1' : '0';
        return s;
    }
};

// ---- the Vehicle on its own ---------------------------------------------------------------

TEST_F(VehicleTest, GetScaleInterpolatesTheScaleRangeWithTheStepClamped) {
    // No template is involved here, so the expected values rest on the component's default range
    // of 1 to 1.5: step 0.4 gives 1 + 0.4 x 0.5 = 1.2, while 2.0 and -3.0 stop at the ends.
    SceneObject* o = SceneObject::Create("V");
    auto* v = o->AddComponent<Vehicle>();
    struct Case {
        float step, expected;
    };
    for (const Case c : {Case{0.4f, 1.2f}, Case{2.0f, 1.5f}, Case{0.0f, 1.0f}, Case{1.0f, 1.5f}, Case{-3.0f, 1.0f}})
        EXPECT_NEAR(v->GetScale(c.step), c.expected, 1e-5f) << "step " << c.step;
    // From 2 down to 1, a quarter of the way is 2 - 0.25 = 1.75.
    v->_scale = Vector2(2, 1);  // a range may shrink too
    EXPECT_NEAR(v->GetScale(0.25f), 1.75f, 1e-5f);
}

TEST_F(VehicleTest, CreationMakesTheBoxATriggerAndAddsASmallerSolidBoxAndTagsTheObject) {
    ASSERT_NE(LoadControllerScene(), nullptr);
    Vehicle* v = SpawnTestVehicle(4);
    ASSERT_NE(v, nullptr);
    std::vector<BoxCollider*> boxes;
    v->sceneObject().GetComponents(boxes);
    // The template's own box comes first and the added one second; the checks below rely on that
    // order.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0]->isTrigger());
    EXPECT_EQ(boxes[0]->size(), Vector3(4, 2, 8));
    EXPECT_FALSE(boxes[1]->isTrigger());
    // Each side is 95% of the trigger's: 4 becomes 3.8, 2 becomes 1.9 and 8 becomes 7.6.
    EXPECT_TRUE(Vector3::Distance(boxes[1]->size(), Vector3(3.8f, 1.9f, 7.6f)) < 1e-4f);
    // The centre is carried over unscaled, so both boxes stay concentric.
    EXPECT_EQ(boxes[1]->center(), Vector3(0, 1, 0.5f));
    EXPECT_EQ(v->sceneObject().tag(), GlobalDefines::TAG_VEHICLE);
    // Checked against the literal as well, so that changing the constant's text fails here.
    EXPECT_EQ(v->sceneObject().tag(), "Vehicle");
    EXPECT_EQ(v->sceneObject().layer(), 11);
    // The template gives the Vehicle no reference to its BendDeformer; the one on the child Body
    // has to be found by the component itself.
    EXPECT_EQ(v->_bends.size(), 1u);

    // Without a box nothing is added.
    Vehicle* bare = SpawnTestVehicle(4, false);
    ASSERT_NE(bare, nullptr);
    std::vector<BoxCollider*> none;
    bare->sceneObject().GetComponents(none);
    EXPECT_TRUE(none.empty());
    // The layer does not depend on the box: a vehicle without one still gets it.
    EXPECT_EQ(bare->sceneObject().layer(), 11);
}

TEST_F(VehicleTest, RampEffectsLightTierByTierAsTheGaugeFills) {
    GameController* gc = LoadControllerScene(20);
    ASSERT_NE(gc, nullptr);
    Vehicle* v = SpawnTestVehicle(5);  // a fifth effect beyond the four tiers
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Lit(*v), "00000") << "creation switches every effect off";
    // Switched on by hand as a marker. If a tap handler rewrote slots beyond the fourth, the last
    // digit would change in the steps below.
    v->_rampPfxs[4]->SetActive(true);

    gc->SwitchGameState(EGameState::RAMP);
    Frames(1);
    EXPECT_EQ(Lit(*v), "00001") << "no tap yet";
    struct Step {
        int taps;  // total so far
        const char* lit;
    };
    // 1/20 lights the first tier, 5/20 = 0.25 the second, 10/20 the third, 15/20 all four.
    for (const Step s : {Step{1, "10001"}, Step{4, "10001"}, Step{5, "11001"}, Step{9, "11001"}, Step{10, "11101"},
                         Step{14, "11101"}, Step{15, "11111"}, Step{20, "11111"}}) {
        // The table holds running totals, so only the difference is tapped: from 1 to 4 that is
        // three clicks. The ASSERT below makes sure that each click counted exactly once before
        // the effects are judged.
        Tap(s.taps - gc->_pPowerTapCount());
        ASSERT_EQ(gc->_pPowerTapCount(), s.taps);
        EXPECT_EQ(Lit(*v), s.lit) << "after " << s.taps << " taps";
    }

    v->RemoveAllPfxs();
    // The fifth effect goes out too, so the removal covers the whole list and not just the four
    // tiers.
    EXPECT_EQ(Lit(*v), "00000");

    // Compared as a difference, because other objects may listen to the same static event. The
    // count has to be read before the Destroy, and the frame after it lets the destruction take
    // effect.
    const std::size_t listeners = GameController::_OnPowerTap.Count();
    Destroy(&v->sceneObject());
    Frames(1);
    EXPECT_EQ(GameController::_OnPowerTap.Count(), listeners - 1);
    // There is nothing to compare here: a handler left behind would run on a destroyed vehicle,
    // and the test passes by getting through the tap.
    Tap(1);  // nobody left to light
}

TEST_F(VehicleTest, AVehicleWithOnlyThreeRampEffectsNeverLightsThem) {
    GameController* gc = LoadControllerScene(20);
    ASSERT_NE(gc, nullptr);
    Vehicle* v = SpawnTestVehicle(3);
    ASSERT_NE(v, nullptr);
    gc->SwitchGameState(EGameState::RAMP);
    // Looked at after every tap up to a full gauge, so an effect that lit briefly at some tier
    // would show. The count at the end proves that the taps did arrive and that the dark effects
    // are not due to lost clicks.
    for (int taps = 1; taps <= 20; ++taps) {
        Tap(1);
        ASSERT_EQ(Lit(*v), "000") << "after " << taps << " taps";
    }
    EXPECT_EQ(gc->_pPowerTapCount(), 20);
}

TEST_F(VehicleTest, AGaugeOfNoTapsLightsNothingAndSaysSo) {
    GameController* gc = LoadControllerScene(0);
    ASSERT_NE(gc, nullptr);
    Vehicle* v = SpawnTestVehicle(4);
    ASSERT_NE(v, nullptr);
    // Capturing starts after the vehicle is spawned, so the message must come from the ramp or the
    // taps and not from creation. With a gauge of 0 there is no fraction taps / gauge to compare
    // with the tiers.
    LogCapture log;
    gc->SwitchGameState(EGameState::RAMP);
    Tap(3);
    EXPECT_EQ(Lit(*v), "0000");
    EXPECT_TRUE(log.Contains(LogType::Error, "[Vehicle] _numTapsForGaugeMax must be above 0"));
}

TEST_F(VehicleTest, WheelsTurnAboutTheirOwnXOnlyWhilePlayingOrOnTheRamp) {
    GameController* gc = LoadControllerScene();
    ASSERT_NE(gc, nullptr);
    Vehicle* v = SpawnTestVehicle(4);
    ASSERT_NE(v, nullptr);
    Transform* a = v->_wheels[0].get();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(v->_wheels[1].get(), nullptr);  // the empty slot is skipped
    // Tilt one wheel so that "its own x" differs from the world's.
    Transform* b = v->_wheels[2].get();
    // After a quarter turn about y the wheel's x axis lies along the world's z, so a spin about
    // the world's x would give a different rotation and fail the check on this wheel.
    b->localRotation(Quaternion::Euler(0, 90, 0));
    const Quaternion bStart = b->localRotation();

    struct Case {
        EGameState state;
        bool turns;
    };
    for (const Case c :
         {Case{EGameState::FRONT_END, false}, Case{EGameState::FOLLOW_PLAYER, true}, Case{EGameState::RAMP, true},
          Case{EGameState::LAUNCH, false}, Case{EGameState::GAME_OVER, false}}) {
        gc->SwitchGameState(c.state);
        // Both wheels go back to their start for each state. Otherwise the turns would add up, and
        // RAMP would read 120 degrees after the 60 of FOLLOW_PLAYER.
        a->localRotation(Quaternion::identity());
        b->localRotation(bStart);
        Frames(3, 0.05);  // 3 x 0.05 s x 400 deg/s = 60 deg
        const float expected = c.turns ? 60.0f : 0.0f;
        EXPECT_NEAR(Quaternion::Angle(a->localRotation(), Quaternion::Euler(expected, 0, 0)), 0, 0.05f)
            << "state " << static_cast<int>(c.state);
        // Multiplying on the right applies the turn in the wheel's own frame; the other order
        // would turn it about the parent's x.
        EXPECT_NEAR(Quaternion::Angle(b->localRotation(), bStart * Quaternion::Euler(expected, 0, 0)), 0, 0.05f)
            << "state " << static_cast<int>(c.state);
    }
}

// ---- companions ---------------------------------------------------------------------------

TEST_F(VehicleTest, AnimatorControllerStopsTheRunOnTheFrontEndAndAtLaunchAndRunsItOnTheTrack) {
    GameController* gc = LoadControllerScene();
    ASSERT_NE(gc, nullptr);
    // The default of 0.5 is neither the stopped speed 0 nor the running speed 1, so reading 1
    // after creation shows that the component wrote it.
    WriteAsset("anim/Runner.json", R"({"type": "AnimatorControllerAsset",
        "parameters": [{"name": "Speed_f", "type": "Float", "default": 0.5}], "states": [{"name": "Run"}]})");
    WriteAsset("templates/Runner.json", R"({"root": {"name": "Runner", "components": [
        {"type": "Animator", "id": "Anim", "_controller": {"asset": "anim/Runner.json"}},
        {"type": "AnimatorController", "_animator": {"ref": "Anim"}}]}})");
    auto* tmpl = Assets::Load<SceneObject>("templates/Runner.json");
    ASSERT_NE(tmpl, nullptr);
    SceneObject* runner = Instantiate(*tmpl);
    auto* anim = runner->GetComponent<Animator>();
    // The leading :: names the global game component; without it the lookup would also take in the
    // platform namespace through the using directive above.
    auto* ctrl = runner->GetComponent<::AnimatorController>();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->SPEED_ANIM_STRINGTOHASH, Animator::StringToHash("Speed_f"));
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed_f"), 1.0f) << "creation starts the run";

    struct Case {
        EGameState state;
        float speed;
    };
    // GAME_WIN and GAME_OVER each follow a state that already has the expected speed. Their rows
    // therefore hold whether the state writes the value or leaves it alone, and reordering the
    // table can change what they expect.
    for (const Case c : {Case{EGameState::FRONT_END, 0}, Case{EGameState::FOLLOW_PLAYER, 1}, Case{EGameState::RAMP, 1},
                         Case{EGameState::LAUNCH, 0}, Case{EGameState::GAME_WIN, 0}, Case{EGameState::FOLLOW_PLAYER, 1},
                         Case{EGameState::GAME_OVER, 1}}) {
        gc->SwitchGameState(c.state);
        EXPECT_FLOAT_EQ(anim->GetFloat("Speed_f"), c.speed) << "state " << static_cast<int>(c.state);
    }

    // Without an animator it does nothing, quietly.
    LogCapture log;
    // The animator still exists and stands at 1 from the last row. Both the 0.3 and the 0 of the
    // launch would show on it if the controller still reached it.
    ctrl->_pAnimator(nullptr);
    ctrl->SetAnimSpeed(0.3f);
    gc->SwitchGameState(EGameState::LAUNCH);
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed_f"), 1.0f);
    EXPECT_EQ(log.Count(LogType::Warning) + log.Count(LogType::Error), 0);

    // A destroyed companion no longer listens.
    const std::size_t listeners = GameController::_OnGameStateChanged.Count();
    Destroy(runner);
    Frames(1);
    EXPECT_EQ(GameController::_OnGameStateChanged.Count(), listeners - 1);
}

TEST_F(VehicleTest, TrailRenderControlHidesTheTrailAtLaunchOnly) {
    GameController* gc = LoadControllerScene();
    ASSERT_NE(gc, nullptr);
    SceneObject* o = SceneObject::Create("Trail");
    auto* trail = o->AddComponent<TrailRenderer>();
    o->AddComponent<TrailRenderControl>();
    for (EGameState s : {EGameState::FRONT_END, EGameState::FOLLOW_PLAYER, EGameState::RAMP, EGameState::GAME_OVER}) {
        gc->SwitchGameState(s);
        EXPECT_TRUE(trail->enabled()) << "state " << static_cast<int>(s);
    }
    gc->SwitchGameState(EGameState::LAUNCH);
    EXPECT_FALSE(trail->enabled());
    // Put back by hand so that the next state change starts from a visible trail and has something
    // to hide if it wrongly did so.
    trail->enabled(true);
    gc->SwitchGameState(EGameState::FOLLOW_PLAYER);
    EXPECT_TRUE(trail->enabled()) << "only the launch hides it";

    SceneObject* bare = SceneObject::Create("NoTrail");
    bare->AddComponent<TrailRenderControl>();
    // Opened after the component was added, so the error has to come from the launch and not from
    // creation.
    LogCapture log;
    gc->SwitchGameState(EGameState::LAUNCH);
    EXPECT_TRUE(log.Contains(LogType::Error, "[TrailRenderControl] No TrailRenderer on 'NoTrail'"));
}

// ---- in the game: steering bends and the body's speed ----------------------------------------

class VehicleInGame : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        ASSERT_TRUE(gametest::UseShippedAssets());
        ASSERT_NE(SceneManager::LoadSceneImmediate(GameController::GAME_SCENE), nullptr);
        _gc = GameController::_pInstance();
        ASSERT_NE(_gc, nullptr);
        ASSERT_NE(_gc->_pPlayer(), nullptr);
        // The first vehicle dissolves in over the swap.
        for (int i = 0; i < 120 && !_vehicle; ++i) {
            Frames(1);
            _vehicle = _gc->_pPlayer()->sceneObject().GetComponentInChildren<Vehicle>();
        }
        ASSERT_NE(_vehicle, nullptr);
        // Angle() reads the first bend without a check, so the list must not be empty.
        ASSERT_FALSE(_vehicle->_bends.empty());
    }

    float Angle() const { return _vehicle->_bends[0]->angle(); }

    // Both point at objects owned by the scene; the fixture does not free them.
    GameController* _gc = nullptr;
    Vehicle* _vehicle = nullptr;
};

TEST_F(VehicleInGame, SteeringBendsTheBodyAndAHalfPixelMoveStraightensIt) {
    _gc->SwitchGameState(EGameState::FOLLOW_PLAYER);
    Frames(1);
    float x = 400;
    InputSimulator::PointerDown({x, 300});
    // A frame with the pointer down and at rest makes x = 400 the starting point, so the first
    // move counts as 20 px.
    Frames(1);
    // 20 px a frame: 20 x 10 x 1/60 = 3.33 degrees a frame, towards +.
    for (int i = 0; i < 5; ++i) {
        x += 20;
        InputSimulator::PointerMove({x, 300});
        Frames(1);
    }
    const float bent = Angle();
    // Five frames of 3.33 degrees make about 16.7.
    EXPECT_NEAR(bent, 5 * 20 * 10 / 60.0f, 0.5f);
    // All bends of a vehicle share one angle, which is why Angle() may read just the first.
    for (const auto& b : _vehicle->_bends) EXPECT_FLOAT_EQ(b->angle(), bent);

    // Exactly the threshold: eases back towards straight (by dt x 5 of the way).
    x += 0.5f;
    InputSimulator::PointerMove({x, 300});
    Frames(1);
    // One twelfth of the angle goes in a frame: about 16.7 falls to 15.3.
    EXPECT_NEAR(Angle(), bent * (1 - 5 / 60.0f), 0.01f);
    // Just above it bends on.
    const float before = Angle();
    x += 0.75f;
    InputSimulator::PointerMove({x, 300});
    Frames(1);
    // The move of 0.75 px adds 0.75 x 10 / 60 = 0.125 degrees, with no easing in the same frame.
    EXPECT_NEAR(Angle(), before + 0.75f * 10 / 60.0f, 0.01f);

    // A long drag stops at the largest angle.
    for (int i = 0; i < 40; ++i) {
        x -= 60;
        InputSimulator::PointerMove({x, 300});
        Frames(1);
    }
    EXPECT_FLOAT_EQ(Angle(), -Vehicle::MAX_BEND_ANGLE);

    // The switch to the ramp straightens the body within the same frame.
    _gc->SwitchGameState(EGameState::RAMP);
    Frames(1);
    for (const auto& b : _vehicle->_bends) EXPECT_EQ(b->angle(), 0.0f);
    InputSimulator::PointerUp({x, 300});
}

TEST_F(VehicleInGame, RampEffectsGoOutWhileTheBodyIsSlowerThan100) {
    Rigidbody* body = _gc->_pPlayer()->_pBody();
    ASSERT_NE(body, nullptr);
    // Switched on directly, without taps, so the one frame that follows tests the speed check
    // alone.
    for (const auto& pfx : _vehicle->_rampPfxs) pfx->SetActive(true);
    Frames(1);
    // A precondition of the test: if the player were already fast, the effects would rightly stay
    // on.
    ASSERT_LT(body->speed(), 100.0f);
    for (const auto& pfx : _vehicle->_rampPfxs) EXPECT_FALSE(pfx->activeSelf()) << pfx->name();

    // A body thrown at 150 keeps them.
    body->isKinematic(false);
    body->useGravity(false);
    body->velocity(Vector3(0, 0, 150));
    // The slow half of the test put them out, so they have to be lit again.
    for (const auto& pfx : _vehicle->_rampPfxs) pfx->SetActive(true);
    Frames(1);
    ASSERT_GE(body->speed(), 100.0f);
    for (const auto& pfx : _vehicle->_rampPfxs) EXPECT_TRUE(pfx->activeSelf()) << pfx->name();
}

// ---- the shipped templates ----------------------------------------------------------------

class VehicleTemplates : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        // Set after the base SetUp so that it takes the place of the test's own asset folder:
        // these tests read the real templates from the source tree.
        Assets::SetRoot(EVOLVE_SOURCE_DIR "/assets");
    }
};

struct TemplateFacts {
    std::string name;
    Vector3 size;
    std::string signature;  // the drawn parts, to tell the templates apart
    int vertices = 0;
};

TEST_F(VehicleTemplates, EveryVehicleTemplateBuildsARecognisableVehicle) {
    LogCapture log;
    std::vector<TemplateFacts> all;
    for (const char* type : kTypes) {
        // Starts again at 0 for each type, so lengths are compared between tiers of one type and
        // not across types.
        float lastLength = 0;
        for (int tier = 0; tier < 3; ++tier) {
            const std::string name = std::string(type) + "_" + std::to_string(tier);
            SCOPED_TRACE(name);
            auto* tmpl = Assets::Load<SceneObject>("templates/vehicles/" + name + ".json");
            ASSERT_NE(tmpl, nullptr);
            SceneObject* copy = Instantiate(*tmpl);
            ASSERT_NE(copy, nullptr);
            auto* v = copy->GetComponent<Vehicle>();
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->_scale, Vector2(1, 1.5f));

            std::vector<BoxCollider*> boxes;
            copy->GetComponents(boxes);
            // Exactly two means that the template brings one box of its own; boxes[0] is that one,
            // and the size checks below use it.
            ASSERT_EQ(boxes.size(), 2u) << "the body box and the solid box the Vehicle adds";
            const Vector3 size = boxes[0]->size();
            EXPECT_GT(size.x, 0.5f);
            EXPECT_GT(size.y, 1.0f);

            // Fewer than four would leave the ramp dark at any tap count, as the three-effect test
            // shows.
            ASSERT_EQ(v->_rampPfxs.size(), 4u);
            for (const auto& pfx : v->_rampPfxs) {
                ASSERT_NE(pfx.get(), nullptr);
                EXPECT_FALSE(pfx->activeSelf());
                EXPECT_NE(pfx->GetComponent<ParticleSystem>(), nullptr);
            }
            EXPECT_FALSE(v->_bends.empty());

            const std::string t = type;
            int wheels = 0;
            // Empty slots are allowed in the list and do not count as wheels.
            for (const auto& w : v->_wheels) wheels += w ? 1 : 0;
            if (t == "MAN") {
                EXPECT_EQ(wheels, 0);
                auto* ctrl = copy->GetComponentInChildren<::AnimatorController>();
                ASSERT_NE(ctrl, nullptr);
                ASSERT_NE(ctrl->_pAnimator(), nullptr);
                // The controller sets the speed by this hash, so the shipped animator has to
                // declare a parameter that matches it.
                EXPECT_TRUE(ctrl->_pAnimator()->HasParameter(ctrl->SPEED_ANIM_STRINGTOHASH));
            } else if (t == "DIRT_BIKE") {
                EXPECT_EQ(wheels, 2);
            } else {
                EXPECT_GE(wheels, 3);
            }
            if (t == "DIRT_BIKE" || t == "PLANE") {
                auto* trail = copy->GetComponentInChildren<TrailRenderControl>();
                ASSERT_NE(trail, nullptr);
                // The trail must sit on the same object as its control; otherwise the launch logs
                // an error instead of hiding it.
                EXPECT_NE(trail->GetComponent<TrailRenderer>(), nullptr);
            }

            // Bigger with every tier; 6..20 units long at any growth (a man stands tall instead).
            const float length = t == "MAN" ? size.y : size.z;
            EXPECT_GT(length, lastLength);
            lastLength = length;
            if (t != "MAN") {
                EXPECT_GE(length, 6.0f);
                // 1.5 is the top of the scale range checked above, so the unscaled length may be
                // at most about 13.3.
                EXPECT_LE(length * 1.5f, 20.0f);
            }

            TemplateFacts f{name, size, "", 0};
            std::vector<MeshRenderer*> renderers;
            copy->GetComponentsInChildren(renderers);
            for (MeshRenderer* r : renderers) {
                Mesh* mesh = r->mesh();
                ASSERT_NE(mesh, nullptr) << r->sceneObject().name();
                ASSERT_FALSE(r->sharedMaterials().empty()) << r->sceneObject().name();
                EXPECT_EQ(r->sharedMaterials()[0]->shaderName(), "Vehicle") << r->sceneObject().name();
                // Summed over all the renderers, so the limit below applies to the whole vehicle
                // and not to a single part.
                f.vertices += mesh->vertexCount();
                // A child "Body" drawn as a box adds "Body:box;". Sizes and positions are left out
                // on purpose of the comparison, so a template that is merely a scaled copy of
                // another gets the same signature.
                f.signature += r->sceneObject().name() + ":" + r->primitive() + ";";
            }
            EXPECT_LT(f.vertices, 6000) << "low-poly";
            all.push_back(f);
        }
    }
    std::set<std::string> signatures;
    for (const auto& f : all) signatures.insert(f.signature);
    // The set drops duplicates, so the two counts agree only if no two templates share a
    // signature.
    EXPECT_EQ(signatures.size(), all.size()) << "every template is built differently";

    // The copies were not destroyed in the loop, so all the vehicles run through these frames
    // together. The log was opened before the first load, so a warning or error from loading,
    // creation or updating fails the test.
    Frames(30);
    for (const auto& e : log.Entries())
        EXPECT_TRUE(e.type != LogType::Error && e.type != LogType::Exception && e.type != LogType::Warning)
            << e.message;
}

}  // namespace
