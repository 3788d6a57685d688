// The objects along the track, loaded from the shipped templates and touched by a vehicle
// that really moves through them (a kinematic body stepped by the physics world).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/savedata/save_data_facade.h"
#include "game/destructable.h"
#include "game/game_controller.h"
#include "game/game_services.h"
#include "game/game_test_support.h"
#include "game/haptic_manager.h"
#include "game/kill_zone.h"
#include "game/pickup.h"
#include "game/pickup_feedback.h"
#include "game/player.h"
#include "game/points_block.h"
#include "game/road_collider.h"
#include "game/speed_gate.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/deform/mesh_fracture.h"
#include "platform/path/track_path.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_renderer.h"
#include "platform/services/android_bridge.h"
#include "platform/services/preference_store.h"
#include "platform/time/time.h"
#include "platform/ui/graphic.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

constexpr double kStep = 0.02;  // the game's physics step, one per frame here
constexpr int kVehicleLayer = 11;
constexpr int kRoadLayer = 12;

// Drives its body along +z at a fixed speed, like the player following its track, and
// stops at `stopZ`.
class Driver : public Component {
public:
    float speed = 60;
    float stopZ = 1e9f;
    void OnFixedUpdate() override {
        Rigidbody* body = GetComponent<Rigidbody>();
        const Vector3 p = body->position();
        const float z = std::min(p.z + speed * static_cast<float>(Time::deltaTime()), stopZ);
        body->MovePosition(Vector3(p.x, p.y, z));
    }
};

// A player's vehicle as the game builds it: the body on the root, the tagged model two
// levels down with a trigger box and a slightly smaller solid box.
struct TestVehicle {
    SceneObject* root = nullptr;
    Player* player = nullptr;
    Driver* driver = nullptr;
    SceneObject* model = nullptr;
    BoxCollider* triggerBox = nullptr;
    BoxCollider* solidBox = nullptr;
};

class TrackObjectsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Physics::ResetSettings();
        PreferenceStore::SetInstancePath((_dir / "prefs.sqlite").string());
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        Assets::SetRoot(EVOLVE_SOURCE_DIR "/assets");
        auto bridge = std::make_unique<DesktopAndroidBridge>();
        _bridge = bridge.get();
        AndroidBridge::SetInstance(std::move(bridge));
        HapticManager::ResetForTests();
        HapticManager::SetSDKVersion(30);
        Destructable::ResetForTests();
        _sound.Install();
    }
    void TearDown() override {
        Engine::Reset();
        HapticManager::ResetForTests();
        AndroidBridge::SetInstance(nullptr);
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        PreferenceStore::SetInstancePath("");
        Physics::ResetSettings();
        EngineTest::TearDown();
    }

    static SceneObject* Place(const std::string& templateName, const Vector3& position) {
        auto* original = Assets::Load<SceneObject>("templates/track/" + templateName + ".json");
        EXPECT_NE(original, nullptr) << templateName;
        if (original == nullptr) return nullptr;
        SceneObject* copy = Instantiate(*original);
        copy->transform().position(position);
        return copy;
    }

    static TestVehicle MakeVehicle(float z, float speed = 60, float stopZ = 1e9f) {
        TestVehicle v;
        v.root = SceneObject::Create("Player");
        v.root->transform().position(Vector3(0, 1, z));
        auto* body = v.root->AddComponent<Rigidbody>();
        body->isKinematic(true);
        body->useGravity(false);
        v.player = v.root->AddComponent<Player>();
        v.driver = v.root->AddComponent<Driver>();
        v.driver->speed = speed;
        v.driver->stopZ = stopZ;
        SceneObject* holder = SceneObject::Create("PlayerVisual");
        holder->transform().SetParent(&v.root->transform(), false);
        v.model = SceneObject::Create("Vehicle");
        v.model->transform().SetParent(&holder->transform(), false);
        v.model->tag("Vehicle");
        v.model->layer(kVehicleLayer);
        v.triggerBox = v.model->AddComponent<BoxCollider>();
        v.triggerBox->size(Vector3(4, 2, 8));
        v.triggerBox->isTrigger(true);
        v.solidBox = v.model->AddComponent<BoxCollider>();
        v.solidBox->size(Vector3(4, 2, 8) * 0.95f);
        return v;
    }

    // The vibrator calls made so far (one per vibration, whatever its kind).
    int Vibrations() const {
        int n = 0;
        for (const auto& c : _bridge->Calls()) n += c.member == "vibrate" ? 1 : 0;
        return n;
    }

    static int CountMessages(const LogCapture& log, std::string_view fragment) {
        int n = 0;
        for (const auto& e : log.Entries()) n += e.message.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }

    static GameController* MakeController() {
        SceneObject* o = SceneObject::Create("GameController");
        return o->AddComponent<GameController>();
    }

    static void Steps(int n) { Frames(n, kStep); }

    DesktopAndroidBridge* _bridge = nullptr;
    testsupport::SoundFacadeRecorder _sound;
};

// ---- pickups -----------------------------------------------------------------------------

TEST_F(TrackObjectsTest, PickupTouchedByBothBoxesCountsOnceThenDisappears) {
    SceneObject* pickupObject = Place("PickupEvolve", Vector3(0, 0, 20));
    auto* pickup = pickupObject->GetComponent<Pickup>();
    ASSERT_NE(pickup, nullptr);
    EXPECT_EQ(pickup->_type, Pickup::EPickupType::EVOLVE);
    TestVehicle v = MakeVehicle(0);

    Steps(60);  // 1.2 s at 60 u/s: well past the pickup
    EXPECT_EQ(v.player->_pNumEvolvePoints(), 1);
    EXPECT_FALSE(pickupObject->activeSelf());
    EXPECT_TRUE(pickup->_pHasPlayerEntered());
    EXPECT_EQ(Vibrations(), 1);

    // The other box reaching it later (the two enter in the same step and need not both be
    // told before the pickup goes) still counts nothing.
    pickup->OnTriggerEnter(*v.solidBox);
    pickup->OnTriggerEnter(*v.triggerBox);
    EXPECT_EQ(v.player->_pNumEvolvePoints(), 1);
    EXPECT_EQ(Vibrations(), 1);
}

TEST_F(TrackObjectsTest, DevolvePickupAtZeroPointsStillDisappearsAndVibrates) {
    SceneObject* pickupObject = Place("PickupDevolve", Vector3(0, 0, 20));
    ASSERT_EQ(pickupObject->GetComponent<Pickup>()->_type, Pickup::EPickupType::DEVOLVE);
    TestVehicle v = MakeVehicle(0);
    ASSERT_EQ(v.player->_pNumEvolvePoints(), 0);

    Steps(60);
    EXPECT_EQ(v.player->_pNumEvolvePoints(), 0);
    EXPECT_FALSE(pickupObject->activeSelf());
    EXPECT_EQ(Vibrations(), 1);
    EXPECT_EQ(_sound.Count("REMOVE_POINT"), 1);
}

TEST_F(TrackObjectsTest, PickupIgnoresShapesWithoutAPlayerAndVibrationSwitchedOff) {
    // A loose tagged body with no player above it: the pickup stays.
    SceneObject* first = Place("PickupEvolve", Vector3(0, 0, 20));
    SceneObject* crate = SceneObject::Create("Crate");
    crate->tag("Vehicle");
    crate->transform().position(Vector3(0, 1, 0));
    crate->AddComponent<Rigidbody>()->isKinematic(true);
    crate->AddComponent<Driver>();
    crate->AddComponent<BoxCollider>()->size(Vector3(2, 2, 2));
    Steps(60);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_FALSE(first->GetComponent<Pickup>()->_pHasPlayerEntered());

    // With "vibrate" off the point still counts, silently.
    HapticManager::SetIsActive(false);
    Place("PickupEvolve", Vector3(30, 0, 100));
    TestVehicle v = MakeVehicle(70);
    v.root->transform().position(Vector3(30, 1, 70));
    Steps(60);
    EXPECT_EQ(v.player->_pNumEvolvePoints(), 1);
    EXPECT_EQ(Vibrations(), 0);
}

// ---- walls -------------------------------------------------------------------------------

TEST_F(TrackObjectsTest, WallsBrokenTogetherShareOneSoundAndVibrationButShakeEach) {
    int destructions = 0;
    auto token = Destructable::_OnDestruction.Add([&destructions] { ++destructions; });
    // Three walls 4 units apart (0.07 s at 60 u/s), then one far beyond the quarter second.
    std::vector<SceneObject*> walls;
    for (float z : {10.0f, 14.0f, 18.0f, 60.0f}) walls.push_back(Place("Wall", Vector3(0, 0, z)));
    auto* fracture = Place("Fracture", Vector3(0, 0, 0))->GetComponent<MeshFracture>();
    ASSERT_NE(fracture, nullptr);
    for (SceneObject* w : walls) {
        // The wall is a volume the vehicle drives through, not an obstacle.
        ASSERT_TRUE(w->GetComponent<BoxCollider>()->isTrigger());
    }
    LogCapture log;
    MakeVehicle(-20);  // the first wall breaks at about 0.4 s of game time

    Steps(45);  // 0.9 s: through the three, short of the fourth
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(walls[static_cast<std::size_t>(i)]->GetComponent<Destructable>()->_pIsDestroyed());
    EXPECT_FALSE(walls[3]->GetComponent<Destructable>()->_pIsDestroyed());
    EXPECT_EQ(_sound.Count("WALL_BREAK"), 1);
    EXPECT_EQ(Vibrations(), 1);
    EXPECT_EQ(CountMessages(log, "ShakeCamera"), 3);  // no camera rig here: each shake says so
    EXPECT_EQ(destructions, 3);

    Steps(30);
    EXPECT_TRUE(walls[3]->GetComponent<Destructable>()->_pIsDestroyed());
    EXPECT_EQ(_sound.Count("WALL_BREAK"), 2);
    EXPECT_EQ(Vibrations(), 2);
    EXPECT_EQ(CountMessages(log, "ShakeCamera"), 4);
    EXPECT_EQ(destructions, 4);
    // The broken walls went, replaced by their fragments, which fly on the debris layer.
    for (SceneObject* w : walls) EXPECT_FALSE(w->activeSelf());
    std::vector<SceneObject*> fragments;
    fracture->GetActiveFragments(fragments);
    ASSERT_FALSE(fragments.empty());
    EXPECT_EQ(fragments[0]->layer(), 13);
    Destructable::_OnDestruction.Remove(token);
}

TEST_F(TrackObjectsTest, WallBreaksOnceOnlyForVehiclesAndIsSilentWithoutSoundFacade) {
    DestroyImmediate(&SoundFacade::_pInstance()->sceneObject());
    ASSERT_FALSE(SoundFacade::_pExists());
    SceneObject* wall = Place("Wall", Vector3(0, 0, 0));
    auto* destructable = wall->GetComponent<Destructable>();
    Frames(30, kStep);  // past the first quarter second of game time

    SceneObject* crate = SceneObject::Create("Crate");
    destructable->Destroy(crate);
    destructable->Destroy(nullptr);
    EXPECT_FALSE(destructable->_pIsDestroyed());

    TestVehicle v = MakeVehicle(-20);
    LogCapture log;
    Steps(40);
    EXPECT_TRUE(destructable->_pIsDestroyed());
    // Without a sound facade there is neither sound nor vibration, but the camera shakes.
    EXPECT_EQ(Vibrations(), 0);
    EXPECT_EQ(CountMessages(log, "ShakeCamera"), 1);
    destructable->Destroy(v.model);
    EXPECT_EQ(CountMessages(log, "ShakeCamera"), 1);
    // No fracture service in this scene: nothing breaks it apart, and none is made for it.
    EXPECT_TRUE(wall->activeSelf());
    EXPECT_FALSE(MeshFracture::Exists());
}

// ---- kill zones --------------------------------------------------------------------------

class KillZoneTest : public TrackObjectsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KillZoneTest, EndsTheRunEvenAfterTheWinAndOnlyOnce) {
    GameController* controller = MakeController();
    controller->SwitchGameState(EGameState::GAME_WIN);
    int gameOvers = 0;
    auto token = GameController::_OnGameStateChanged.Add(
        [&gameOvers](EGameState s) { gameOvers += s == EGameState::GAME_OVER ? 1 : 0; });
    SceneObject* zone = Place(GetParam(), Vector3(0, 0, 30));
    TestVehicle v = MakeVehicle(0);

    Steps(60);
    EXPECT_EQ(controller->_pState(), EGameState::GAME_OVER);
    EXPECT_EQ(gameOvers, 1);
    EXPECT_TRUE(zone->GetComponent<KillZone>()->_pHasPlayerEntered());

    // Entering again (its other box, another pass) ends nothing more.
    controller->SwitchGameState(EGameState::FOLLOW_PLAYER);
    zone->GetComponent<KillZone>()->OnTriggerEnter(*v.solidBox);
    EXPECT_EQ(controller->_pState(), EGameState::FOLLOW_PLAYER);
    EXPECT_EQ(gameOvers, 1);
    GameController::_OnGameStateChanged.Remove(token);
}

INSTANTIATE_TEST_SUITE_P(Templates, KillZoneTest, ::testing::Values("KillZone", "Hazard"),
                         [](const ::testing::TestParamInfo<const char*>& instance) {
                             return std::string(instance.param);
                         });

TEST_F(TrackObjectsTest, KillZoneWithoutControllerStillActsOnceAndIgnoresUntagged) {
    SceneObject* zone = Place("KillZone", Vector3(0, 0, 30));
    auto* kill = zone->GetComponent<KillZone>();
    TestVehicle v = MakeVehicle(0);
    v.model->tag("Untagged");
    Steps(60);
    EXPECT_FALSE(kill->_pHasPlayerEntered());
    v.model->tag("Vehicle");
    kill->OnTriggerEnter(*v.triggerBox);
    EXPECT_TRUE(kill->_pHasPlayerEntered());
}

// ---- speed gates -------------------------------------------------------------------------

TEST_F(TrackObjectsTest, SpeedGateTweensThePlayersSpeedEveryTimeAVehiclePasses) {
    SceneObject* fast = Place("SpeedGateFast", Vector3(0, 0, 10));
    SceneObject* slow = Place("SpeedGateSlow", Vector3(0, 0, 130));
    const float fastSpeed = fast->GetComponent<SpeedGate>()->_speed;
    const float slowSpeed = slow->GetComponent<SpeedGate>()->_speed;
    EXPECT_GT(fastSpeed, slowSpeed);
    TestVehicle v = MakeVehicle(0);
    ASSERT_EQ(v.player->_pMoveSpeed(), 0.0f);

    Steps(15);  // through the fast gate, half a second into its one-second tween
    EXPECT_GT(v.player->_pMoveSpeed(), 0.0f);
    EXPECT_LT(v.player->_pMoveSpeed(), fastSpeed);
    Steps(50);
    EXPECT_FLOAT_EQ(v.player->_pMoveSpeed(), fastSpeed);

    Steps(120);  // through the slow gate and a second more
    EXPECT_FLOAT_EQ(v.player->_pMoveSpeed(), slowSpeed);

    // A shape that is not tagged as a vehicle does not count, even with a player above it.
    v.model->tag("Untagged");
    fast->GetComponent<SpeedGate>()->OnTriggerEnter(*v.triggerBox);
    Steps(60);
    EXPECT_FLOAT_EQ(v.player->_pMoveSpeed(), slowSpeed);
}

// ---- end-zone blocks ---------------------------------------------------------------------

struct BlockCase {
    float stopZ;
    int expected;
};

class PointsBlockRewardTest : public TrackObjectsTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(PointsBlockRewardTest, TheLastBlockTouchedIsTheReward) {
    GameController* controller = MakeController();
    // Blocks of 10, 20, 50, each 100 deep, placed the way the end zone places them; the
    // vehicle (8 long) slides over the earlier ones and stops with its nose in the last.
    const int scores[] = {10, 20, 50};
    for (int i = 0; i < 3; ++i) {
        SceneObject* block = Place("PointsBlock", Vector3(0, 0, 0));
        block->GetComponent<PointsBlock>()->Setup(scores[i], Color(1, 0, 0, 1), 100.0f * static_cast<float>(i));
    }
    MakeVehicle(-80, 60, GetParam().stopZ);
    Steps(400);
    EXPECT_EQ(controller->_pPoints(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Stops, PointsBlockRewardTest,
                         ::testing::Values(BlockCase{-30, 10}, BlockCase{100, 20}, BlockCase{140, 20},
                                           BlockCase{230, 50}),
                         [](const ::testing::TestParamInfo<BlockCase>& instance) {
                             const int z = static_cast<int>(instance.param.stopZ);
                             return (z < 0 ? "StopAtMinus" + std::to_string(-z) : "StopAt" + std::to_string(z)) +
                                    "_Scores" + std::to_string(instance.param.expected);
                         });

TEST_F(TrackObjectsTest, PointsBlockShowsItsScoreAndItsOwnColour) {
    SceneObject* a = Place("PointsBlock", Vector3(0, 0, 5));
    SceneObject* b = Place("PointsBlock", Vector3(0, 0, 5));
    auto* blockA = a->GetComponent<PointsBlock>();
    auto* blockB = b->GetComponent<PointsBlock>();
    ASSERT_TRUE(blockA->_renderer);
    ASSERT_TRUE(blockA->_pointsText);
    Material* shared = blockA->_renderer->sharedMaterial();
    ASSERT_NE(shared, nullptr);
    const Color authored = shared->color();

    blockA->Setup(20, Color(0.2f, 0.4f, 1.0f, 1), 100);
    blockB->Setup(150, Color(1, 0.5f, 0, 1), 200);
    EXPECT_EQ(blockA->_pPoints(), 20);
    EXPECT_EQ(blockA->_pointsText->text(), "20");
    EXPECT_EQ(blockB->_pointsText->text(), "150");
    EXPECT_FLOAT_EQ(a->transform().position().z, 105);
    EXPECT_FLOAT_EQ(b->transform().position().z, 205);
    EXPECT_FLOAT_EQ(blockA->_renderer->material()->color().b, 1.0f);
    EXPECT_FLOAT_EQ(blockB->_renderer->material()->color().g, 0.5f);
    // Each took its own copy: the material they share keeps its authored colour.
    EXPECT_NE(blockA->_renderer->material(), blockB->_renderer->material());
    EXPECT_EQ(shared->color(), authored);

    // Without a label or renderer only the score and the move apply.
    SceneObject* bare = SceneObject::Create("Bare");
    auto* plain = bare->AddComponent<PointsBlock>();
    plain->Setup(7, Color(0, 0, 0, 1), -3);
    EXPECT_EQ(plain->_pPoints(), 7);
    EXPECT_FLOAT_EQ(bare->transform().position().z, -3);
}

// ---- road --------------------------------------------------------------------------------

TEST_F(TrackObjectsTest, RoadColliderGivesTheRoadItsMeshShapeAndLayer) {
    std::unique_ptr<Mesh> strip(Mesh::Ribbon({Vector3(0, 0, -30), Vector3(0, 0, 30)}, {}, 36));
    SceneObject* road = SceneObject::Create("Road");
    auto* filter = road->AddComponent<MeshFilter>();
    filter->sharedMesh(strip.get());
    auto* collider = road->AddComponent<RoadCollider>();
    collider->_meshFilter = filter;
    // Fields are set after the component was enabled: switch it off and on, as a level does.
    road->SetActive(false);
    road->SetActive(true);
    ASSERT_NE(collider->_pCollider(), nullptr);
    EXPECT_EQ(road->layer(), kRoadLayer);

    // Enabled again, it keeps one shape.
    road->SetActive(false);
    road->SetActive(true);
    std::vector<MeshCollider*> shapes;
    road->GetComponents<MeshCollider>(shapes);
    EXPECT_EQ(shapes.size(), 1u);

    // A crate dropped on it comes to rest on its surface.
    SceneObject* crate = SceneObject::Create("Crate");
    crate->transform().position(Vector3(3, 4, 5));
    crate->AddComponent<BoxCollider>()->size(Vector3(2, 2, 2));
    crate->AddComponent<Rigidbody>();
    Steps(150);
    EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.1f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(-10, 5, -20), Vector3::down(), 10, hit));
    EXPECT_EQ(hit.object.get(), road);
}

TEST_F(TrackObjectsTest, RoadColliderWithoutAMeshAddsNothing) {
    LogCapture log;
    SceneObject* unset = SceneObject::Create("Unset");
    unset->AddComponent<RoadCollider>();
    EXPECT_EQ(unset->GetComponent<MeshCollider>(), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 0);

    SceneObject* empty = SceneObject::Create("Empty");
    auto* collider = empty->AddComponent<RoadCollider>();
    collider->_meshFilter = empty->AddComponent<MeshFilter>();
    empty->SetActive(false);
    empty->SetActive(true);
    EXPECT_EQ(empty->GetComponent<MeshCollider>(), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "[RoadCollider] \"Empty\""));
}

// ---- pickup feedback ---------------------------------------------------------------------

TEST_F(TrackObjectsTest, PickupFeedbackShowsTheAmountRisesAndHandsItselfBack) {
    SceneObject* element = Place("PickupFeedback", Vector3(0, 0, 0));
    auto* feedback = element->GetComponent<PickupFeedback>();
    ASSERT_NE(feedback, nullptr);
    ASSERT_TRUE(feedback->_text);

    struct Case {
        int amount;
        const char* text;
        Color colour;
    } cases[] = {{1, "+1", Color(0, 1, 0, 1)}, {-1, "-1", Color(1, 0, 0, 1)}, {3, "+3", Color(0, 1, 0, 1)}};
    for (const Case& c : cases) {
        std::vector<SceneObject*> returned;
        feedback->Setup(Vector3(1, 2, 0), c.amount, [&returned](SceneObject* o) { returned.push_back(o); });
        EXPECT_EQ(feedback->_text->text(), c.text);
        EXPECT_EQ(feedback->_text->color(), c.colour) << c.text;
        EXPECT_FLOAT_EQ(element->transform().position().y, 2.0f);

        Frames(15);  // a quarter second: on its way up, not back yet
        EXPECT_GT(element->transform().position().y, 2.0f);
        EXPECT_TRUE(returned.empty());
        Frames(30);
        EXPECT_NEAR(element->transform().position().y, 2.1f, 1e-4f);
        EXPECT_NEAR(element->transform().position().x, 1.0f, 1e-4f);
        ASSERT_EQ(returned.size(), 1u) << c.text;
        EXPECT_EQ(returned[0], element);
    }
}

TEST_F(TrackObjectsTest, PickupFeedbackHandedOutAgainMidRiseStartsOver) {
    SceneObject* element = Place("PickupFeedback", Vector3(0, 0, 0));
    auto* feedback = element->GetComponent<PickupFeedback>();
    int first = 0;
    int second = 0;
    feedback->Setup(Vector3(0, 0, 0), 1, [&first](SceneObject*) { ++first; });
    Frames(10);
    feedback->Setup(Vector3(0, 5, 0), -1, [&second](SceneObject*) { ++second; });
    Frames(60);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_NEAR(element->transform().position().y, 5.1f, 1e-4f);
    EXPECT_EQ(feedback->_text->text(), "-1");
}

// ---- in a game scene ----------------------------------------------------------------------

// The real player on its track in a written game scene, with the real vehicle (trigger box
// and solid box) running through objects placed on the path.
class TrackObjectsInGameTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        auto bridge = std::make_unique<DesktopAndroidBridge>();
        _bridge = bridge.get();
        AndroidBridge::SetInstance(std::move(bridge));
        HapticManager::SetSDKVersion(30);
        Destructable::ResetForTests();
    }
    void TearDown() override {
        GameTest::TearDown();
        AndroidBridge::SetInstance(nullptr);
    }

    // An object with a box volume and `C` on the track, `distance` along it.
    template <class C>
    C* OnTrack(const std::string& name, float distance, const Vector3& size, bool trigger = true) {
        const VertexPath& path = Controller()->_pTrackPath()->path();
        SceneObject* o = SceneObject::Create(name);
        o->transform().position(path.GetPointAtDistance(distance));
        o->transform().rotation(path.GetRotationAtDistance(distance));
        auto* box = o->AddComponent<BoxCollider>();
        box->size(size);
        box->center(Vector3(0, size.y * 0.5f, 0));
        box->isTrigger(trigger);
        return o->AddComponent<C>();
    }

    int Vibrations() const {
        int n = 0;
        for (const auto& c : _bridge->Calls()) n += c.member == "vibrate" ? 1 : 0;
        return n;
    }

    DesktopAndroidBridge* _bridge = nullptr;
};

TEST_F(TrackObjectsInGameTest, ARunThroughPickupsAGateAWallAndAKillZone) {
    WriteGame();
    InstallServices();
    LoadGame();
    ASSERT_NE(Controller()->_pTrackPath(), nullptr);
    Pickup* pickups[] = {OnTrack<Pickup>("Up 1", 20, Vector3(4, 4, 4)), OnTrack<Pickup>("Up 2", 27, Vector3(4, 4, 4)),
                         OnTrack<Pickup>("Down", 34, Vector3(4, 4, 4))};
    pickups[2]->_type = Pickup::EPickupType::DEVOLVE;
    auto* gate = OnTrack<SpeedGate>("Gate", 40, Vector3(30, 10, 2));
    gate->_speed = 80;
    // The wall's box is solid as authored; it turns itself into a volume.
    auto* wall = OnTrack<Destructable>("Wall", 55, Vector3(30, 8, 2), false);
    auto* kill = OnTrack<KillZone>("Pit", 85, Vector3(14, 4, 10));

    Controller()->SwitchGameState(EGameState::FOLLOW_PLAYER);
    ASSERT_TRUE(RunUntilState(EGameState::GAME_OVER, 5));

    Player* player = ThePlayer();
    for (Pickup* p : pickups) EXPECT_FALSE(p->sceneObject().activeSelf());
    EXPECT_EQ(player->_pNumEvolvePoints(), 1);  // +1 +1 -1, each counted once
    ASSERT_EQ(screens.feedback.size(), 3u);
    EXPECT_EQ(screens.feedback[0].amount, 1);
    EXPECT_EQ(screens.feedback[2].amount, -1);
    EXPECT_GT(player->_pMoveSpeed(), options().speed);  // the gate's tween was under way
    EXPECT_TRUE(wall->_pIsDestroyed());
    EXPECT_TRUE(wall->GetComponent<BoxCollider>()->isTrigger());
    EXPECT_EQ(sound.Count("WALL_BREAK"), 1);
    EXPECT_TRUE(kill->_pHasPlayerEntered());
    EXPECT_EQ(sound.Count("EXPLODE"), 1);
    EXPECT_EQ(std::count(states.begin(), states.end(), EGameState::GAME_OVER), 1);
    // Three pickups, one wall sound, the game over's pattern.
    EXPECT_EQ(Vibrations(), 5);
}

}  // namespace
