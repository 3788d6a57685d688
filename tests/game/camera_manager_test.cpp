// The camera manager on the shipped camera rig (the virtual cameras, brain and speed lines
// that the game scene is built with), around a small stand-in for the rest of the game: a
// controller, one straight level with a ramp, and a player that does not drive by itself.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/savedata/save_data_facade.h"
#include "game/camera_manager.h"
#include "game/game_controller.h"
#include "game/player.h"
#include "platform/core/log.h"
#include "platform/data/type_info.h"
#include "platform/input/input_simulator.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/rig/camera_brain.h"
#include "platform/rig/camera_noise.h"
#include "platform/rig/virtual_camera.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/services/preference_store.h"
#include "platform/time/time.h"
#include "support/engine_fixture.h"

using namespace platform;
using ECamera = CameraManager::ECamera;

namespace {

constexpr float kTrackLength = 1000;  // straight along +z, as every level ends

Json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return Json::parse(in, nullptr, false);
}

class CameraManagerTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PreferenceStore::SetInstancePath((_dir / "prefs.sqlite").string());
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        const std::string source = EVOLVE_SOURCE_DIR;
        _rig = ReadJson(source + "/tools/content/camera_rig.json");
        ASSERT_TRUE(_rig.is_array()) << "tools/content/camera_rig.json is not a list of objects";
        std::ifstream fog(source + "/assets/materials/HeightFog.json");
        WriteAsset("materials/HeightFog.json", std::string(std::istreambuf_iterator<char>(fog), {}));
    }
    void TearDown() override {
        Engine::Reset();
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        PreferenceStore::SetInstancePath("");
        EngineTest::TearDown();
    }

    // The camera manager's authored component in the rig, to tune before loading.
    Json& ManagerData() {
        for (Json& o : _rig)
            if (o.value("name", "") == "CameraManager") return o["components"][0];
        ADD_FAILURE() << "the rig has no CameraManager";
        return _rig;
    }

    // Loads the rig with the stand-in game, the player placed at `progress` of the track.
    void Load(float progress = 0.25f) {
        Json objects = Json::parse(R"([
          {"name": "GameController", "components": [{"type": "GameController", "_levels": [{"ref": "Level1"}]}]},
          {"name": "Level 1", "id": "Level1", "components": [{"type": "Level", "_trackPath": {"ref": "Track1"}}],
           "children": [
             {"name": "Track", "components": [{"type": "TrackPath", "id": "Track1", "_spacing": 1,
                                               "_anchors": [[0, 0, 0], [0, 0, 500], [0, 0, 1000]]}]},
             {"name": "Ramp", "layer": 12, "position": [0, -1, 500],
              "components": [{"type": "BoxCollider", "_size": [40, 2, 1200]}]}]},
          {"name": "Player", "id": "Player", "layer": 11, "components": [
             {"type": "Rigidbody", "id": "PlayerBody", "_isKinematic": true, "_useGravity": false},
             {"type": "Player", "_body": {"ref": "PlayerBody"}, "_visualHolder": {"ref": "PlayerVisual"},
              "_speed": 0, "_sidewaysSpeed": 10, "_rotateSpeed": 5, "_maxLeftRight": 15}],
           "children": [{"name": "PlayerVisual", "id": "PlayerVisual"}]}
        ])");
        objects[2]["position"] = {0, 0, progress * kTrackLength};
        for (const Json& o : _rig) objects.push_back(o);
        WriteAsset("scenes/CameraTest.json", Json{{"objects", objects}}.dump());
        ASSERT_NE(SceneManager::LoadSceneImmediate("CameraTest"), nullptr);
        _manager = CameraManager::_pInstance();
        _controller = GameController::_pInstance();
        ASSERT_NE(_manager, nullptr);
        ASSERT_NE(_controller, nullptr);
        _player = _controller->_pPlayer();
        ASSERT_NE(_player, nullptr);
        Frames(1);
    }

    VirtualCamera* Cam(ECamera c) const { return _manager->GetCamera(c); }
    // The first object of that name in the scene, at any depth.
    static SceneObject* Find(const std::string& name) {
        std::vector<Transform*> open;
        for (SceneObject* root : SceneManager::GetActiveScene()->rootObjects()) open.push_back(&root->transform());
        while (!open.empty()) {
            Transform* t = open.back();
            open.pop_back();
            if (t->sceneObject().name() == name) return &t->sceneObject();
            for (int i = 0; i < t->childCount(); ++i) open.push_back(t->GetChild(i));
        }
        ADD_FAILURE() << "no object " << name;
        return nullptr;
    }
    Camera* Main() const { return _manager->_pMainCamera(); }

    // Presses and releases the pointer once (two frames).
    static void Tap() {
        InputSimulator::Click({100, 100});
        Frames(2);
    }

    Json _rig;
    CameraManager* _manager = nullptr;
    GameController* _controller = nullptr;
    Player* _player = nullptr;
};

TEST_F(CameraManagerTest, TheRigLoadsWithEveryCameraSetAndTheFrontEndCameraLive) {
    LogCapture log;
    Load();
    for (const auto& e : log.Entries())
        EXPECT_FALSE(e.type == LogType::Error || e.type == LogType::Exception) << e.message;
    ASSERT_NE(Main(), nullptr);
    ASSERT_NE(CameraManager::_pBrain(), nullptr);
    for (ECamera c : {ECamera::FRONT_END, ECamera::FOLLOW, ECamera::RAMP, ECamera::LAUNCH, ECamera::FINISH}) {
        ASSERT_NE(Cam(c), nullptr) << static_cast<int>(c);
        EXPECT_NE(Cam(c)->noise(), nullptr) << "every camera can shake";
        EXPECT_GE(Cam(c)->lens().farClipPlane, 2500) << "the end zone lies well over a thousand units ahead";
    }
    EXPECT_EQ(CameraManager::_pBrain()->activeVirtualCamera(), Cam(ECamera::FRONT_END));
    EXPECT_EQ(Cam(ECamera::FRONT_END)->priority(), 1);
    EXPECT_TRUE(Find("SpeedLinesFollow")->activeSelf());
    EXPECT_FALSE(Find("SpeedLinesLaunch")->activeSelf());
}

// Each state films with its camera; a game over keeps the camera it had.
TEST_F(CameraManagerTest, EachStateGivesItsCameraTheTopPriorityAndTheBrainGoesThere) {
    Load();
    struct Case {
        EGameState state;
        ECamera live;
    };
    const std::vector<Case> cases = {
        {EGameState::FOLLOW_PLAYER, ECamera::FOLLOW}, {EGameState::RAMP, ECamera::RAMP},
        {EGameState::LAUNCH, ECamera::LAUNCH},        {EGameState::GAME_OVER, ECamera::LAUNCH},
        {EGameState::GAME_WIN, ECamera::FINISH},      {EGameState::FRONT_END, ECamera::FRONT_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        _controller->SwitchGameState(c.state);
        for (ECamera each : {ECamera::FRONT_END, ECamera::FOLLOW, ECamera::RAMP, ECamera::LAUNCH, ECamera::FINISH})
            EXPECT_EQ(Cam(each)->priority(), each == c.live ? 1 : 0) << static_cast<int>(each);
        Frames(1);
        EXPECT_EQ(CameraManager::_pBrain()->activeVirtualCamera(), Cam(c.live));
    }
    // Blends settle on the live camera's lens.
    Frames(180);
    EXPECT_FALSE(CameraManager::_pBrain()->isBlending());
    EXPECT_FLOAT_EQ(Main()->fieldOfView, Cam(ECamera::FRONT_END)->lens().fieldOfView);
}

TEST_F(CameraManagerTest, UnsetCamerasAreSkipped) {
    ManagerData().erase("_rampCamera");
    ManagerData()["_speedLinesFollow"] = nullptr;
    Load();
    LogCapture log;
    _controller->SwitchGameState(EGameState::FOLLOW_PLAYER);
    _controller->SwitchGameState(EGameState::RAMP);
    EXPECT_EQ(_manager->GetCamera(ECamera::RAMP), nullptr);
    for (ECamera each : {ECamera::FRONT_END, ECamera::FOLLOW, ECamera::LAUNCH, ECamera::FINISH})
        EXPECT_EQ(Cam(each)->priority(), 0) << static_cast<int>(each);
    Frames(2);
    Tap();  // a tap without a ramp camera only shakes
    EXPECT_EQ(_controller->_pPowerTapCount(), 1);
    EXPECT_EQ(log.Count(LogType::Error), 0);
    EXPECT_TRUE(Find("SpeedLinesFollow")->activeSelf());  // not the manager's any more
}

TEST_F(CameraManagerTest, RampTapsWidenTheRampCameraByTheTapCountUpTo80AndShakeIt) {
    Load();
    _controller->SwitchGameState(EGameState::FOLLOW_PLAYER);
    Frames(2);
    _controller->SwitchGameState(EGameState::RAMP);
    Frames(2);
    ASSERT_EQ(_controller->_pState(), EGameState::RAMP) << "the player must stay on the ramp";
    EXPECT_FALSE(Find("SpeedLinesFollow")->activeSelf());
    VirtualCamera* ramp = Cam(ECamera::RAMP);
    ASSERT_FLOAT_EQ(ramp->lens().fieldOfView, 70);
    std::vector<float> fovs;
    for (int i = 0; i < 5; ++i) {
        Tap();
        fovs.push_back(ramp->lens().fieldOfView);
    }
    EXPECT_EQ(fovs, (std::vector<float>{71, 73, 76, 80, 80}));
    // Every tap shakes the live (ramp) camera a little.
    EXPECT_EQ(CameraManager::_pChannelPerlin(), ramp->noise());
    Frames(60);
    EXPECT_FLOAT_EQ(ramp->noise()->amplitudeGain(), 0);
    Tap();
    EXPECT_FLOAT_EQ(ramp->noise()->amplitudeGain(), CameraManager::POWER_TAP_SHAKE_INTENSITY);
    EXPECT_FLOAT_EQ(ramp->noise()->frequencyGain(), CameraManager::CAMERA_SHAKE_FREQUENCY());
    // Once the blend has settled the main camera shows the widened lens.
    Frames(120);
    EXPECT_FLOAT_EQ(Main()->fieldOfView, 80);
}

TEST_F(CameraManagerTest, AShakeRunsOnRealTimeAndANewOneReplacesIt) {
    Load();
    _controller->SwitchGameState(EGameState::FOLLOW_PLAYER);
    Frames(2);
    CameraNoise* noise = Cam(ECamera::FOLLOW)->noise();
    Time::timeScale(0);
    _controller->SwitchGameState(EGameState::GAME_OVER);  // the controller shakes (50, 0.5)
    EXPECT_EQ(CameraManager::_pChannelPerlin(), noise);
    EXPECT_FLOAT_EQ(noise->amplitudeGain(), 50);
    EXPECT_FLOAT_EQ(noise->frequencyGain(), 5);
    Frames(3, 0.125);  // 0.375 s of real time, none of game time
    EXPECT_FLOAT_EQ(noise->amplitudeGain(), 50);
    Frames(1, 0.125);
    EXPECT_FLOAT_EQ(noise->amplitudeGain(), 0);
    EXPECT_LE(CameraManager::_pShakeDuration(), 0);

    CameraManager::ShakeCamera(50, 0.5f);
    Frames(1, 0.125);
    CameraManager::ShakeCamera(10, 0.25f);  // replaces the long one
    EXPECT_FLOAT_EQ(noise->amplitudeGain(), 10);
    Frames(2, 0.125);
    EXPECT_FLOAT_EQ(noise->amplitudeGain(), 0);
    Time::timeScale(1);
}

TEST_F(CameraManagerTest, AShakeWithoutANoiseOnTheLiveCameraWarnsAndDoesNothing) {
    Load();
    CameraNoise* noise = Cam(ECamera::FRONT_END)->noise();
    DestroyImmediate(noise);
    LogCapture log;
    CameraManager::ShakeCamera(50, 0.5f);
    EXPECT_TRUE(log.Contains(LogType::Warning, "[CameraManager] ShakeCamera"));
    EXPECT_EQ(CameraManager::_pChannelPerlin(), nullptr);
    EXPECT_FLOAT_EQ(CameraManager::_pShakeDuration(), 0);
}

// The follow camera opens up along the track, and the speed lines thicken past half way and
// again on the last quarter.
TEST_F(CameraManagerTest, TheFollowCameraWidensAlongTheTrackAndTheSpeedLinesThicken) {
    struct Case {
        float progress;
        float fov;
        float emission;  // with a particle step of 10
    };
    const std::vector<Case> cases = {
        {0, 70, 0}, {0.4f, 78, 1}, {0.5f, 80, 1.25f}, {0.6f, 82, 6}, {0.8f, 85, 16}, {0.95f, 85, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        ManagerData()["_fovMultiplier"] = 20;
        ManagerData()["_maxFOV"] = 85;
        ManagerData()["_speedLineParticleStep"] = 10;
        Load(c.progress);
        ASSERT_NEAR(_player->_pNormalisedPathProgress(), c.progress, 1e-3f);
        _controller->SwitchGameState(EGameState::FOLLOW_PLAYER);
        Frames(1);
        EXPECT_NEAR(Cam(ECamera::FOLLOW)->lens().fieldOfView, c.fov, 0.02f);
        auto* lines = Find("SpeedLinesFollow")->GetComponent<ParticleSystem>();
        EXPECT_NEAR(lines->emission.rateOverDistance, c.emission, 0.02f);
    }
    // Out of the follow state the lens stays where the run left it.
    _controller->SwitchGameState(EGameState::GAME_OVER);
    Cam(ECamera::FOLLOW)->lens().fieldOfView = 72;
    Frames(2);
    EXPECT_FLOAT_EQ(Cam(ECamera::FOLLOW)->lens().fieldOfView, 72);
}

// The run is filmed from behind and above the vehicle, looking down the road ahead.
TEST_F(CameraManagerTest, TheFollowCameraChasesFromBehindAndAbove) {
    Load(0.3f);
    _controller->SwitchGameState(EGameState::FOLLOW_PLAYER);
    Frames(150);  // past the blend
    const Vector3 player = _player->transform().position();
    const Vector3 camera = Main()->transform().position();
    EXPECT_LT(camera.z, player.z - 20);
    EXPECT_GT(camera.y, player.y + 10);
    EXPECT_LT(Vector3::Distance(camera, player), 80);
    const Vector3 seen = Main()->WorldToViewportPoint(player);
    EXPECT_GT(seen.z, 0);
    EXPECT_NEAR(seen.x, 0.5f, 0.05f);
    EXPECT_GT(seen.y, 0.25f);
    EXPECT_LT(seen.y, 0.6f);
    // The road 300 units ahead is still on screen, in front of the far plane.
    const Vector3 ahead = Main()->WorldToViewportPoint(player + Vector3(0, 0, 300));
    EXPECT_GT(ahead.y, seen.y);
    EXPECT_LT(ahead.y, 1);
    EXPECT_LT(ahead.z, Main()->farClipPlane);
}

// The launch speed lines are the reward of the last vehicle: they come a second after the
// launch, and go when the vehicle slows down or lands.
TEST_F(CameraManagerTest, LaunchSpeedLinesShowOnlyForTheLastVehicleAfterOneSecond) {
    for (int evolves : {0, 1, 2}) {
        SCOPED_TRACE(evolves);
        Load();
        _controller->SwitchGameState(EGameState::FOLLOW_PLAYER);
        for (int i = 0; i < evolves; ++i) _player->AddEvolvePoint();
        ASSERT_EQ(_player->_pVehicleIndex(), evolves);
        _controller->SwitchGameState(EGameState::RAMP);
        Frames(2);
        _controller->SwitchGameState(EGameState::LAUNCH);
        Rigidbody* body = _player->_pBody();
        body->useGravity(false);
        body->angularVelocity(Vector3::zero());
        body->velocity({0, 0, 150});
        SceneObject* lines = Find("SpeedLinesLaunch");
        int firstShown = -1;
        for (int frame = 1; frame <= 120 && firstShown < 0; ++frame) {
            Frames(1);
            if (lines->activeSelf()) firstShown = frame;
        }
        if (evolves < Player::MAX_EVOLVE_INDEX) {
            EXPECT_EQ(firstShown, -1);
            continue;
        }
        EXPECT_GE(firstShown, 60);
        EXPECT_LE(firstShown, 62);
        body->velocity({0, 0, 60});
        Frames(2);
        EXPECT_FALSE(lines->activeSelf());
    }
}

TEST_F(CameraManagerTest, TheFinishCameraStartsBehindAndAboveThePlayerAndCirclesItLooking) {
    Load(0.6f);
    _controller->SwitchGameState(EGameState::FOLLOW_PLAYER);
    Frames(2);
    Find("SpeedLinesLaunch")->SetActive(true);
    const Vector3 player = _player->transform().position();
    _controller->SwitchGameState(EGameState::GAME_WIN);
    EXPECT_FALSE(Find("SpeedLinesLaunch")->activeSelf());
    Transform& finish = Cam(ECamera::FINISH)->transform();
    const Vector3 placed = finish.position();
    EXPECT_NEAR(placed.x, player.x, 1e-3f);
    EXPECT_NEAR(placed.y, player.y + 30, 1e-3f);
    EXPECT_NEAR(placed.z, player.z - 30, 1e-3f);

    const Vector3 lookAt = player + Vector3::up() * CameraManager::FINISH_CAM_HEIGHT_LOOKAT_OFFSET;
    Vector3 previous = placed;
    for (int second = 1; second <= 3; ++second) {
        SCOPED_TRACE(second);
        Frames(60);
        // Still looking at the player, from about as far, having moved on sideways.
        EXPECT_LT(Vector3::Angle(finish.forward(), lookAt - finish.position()), 2.0f);
        EXPECT_GT(Vector3::Distance(finish.position(), previous), 4.0f);
        EXPECT_NEAR(Vector3::Distance(finish.position(), lookAt), Vector3::Distance(placed, lookAt), 4.0f);
        previous = finish.position();
    }
    EXPECT_EQ(CameraManager::_pBrain()->activeVirtualCamera(), Cam(ECamera::FINISH));
    const Vector3 seen = Main()->WorldToViewportPoint(player);
    EXPECT_NEAR(seen.x, 0.5f, 0.05f);
    EXPECT_NEAR(seen.y, 0.5f, 0.05f);
}

TEST_F(CameraManagerTest, TheManagerStopsListeningAndShakingWhenDestroyed) {
    Load();
    _controller->SwitchGameState(EGameState::FOLLOW_PLAYER);
    Frames(2);
    VirtualCamera* follow = Cam(ECamera::FOLLOW);
    CameraManager::ShakeCamera(50, 5);
    EXPECT_FLOAT_EQ(follow->noise()->amplitudeGain(), 50);
    DestroyImmediate(&_manager->sceneObject());
    EXPECT_EQ(CameraManager::_pInstance(), nullptr);
    EXPECT_EQ(CameraManager::_pBrain(), nullptr);
    EXPECT_FLOAT_EQ(follow->noise()->amplitudeGain(), 0);  // nothing would count it down any more
    // No listener is left behind: the next state change reaches no manager.
    _controller->SwitchGameState(EGameState::RAMP);
    EXPECT_EQ(follow->priority(), 1);
    LogCapture log;
    CameraManager::ShakeCamera(10, 0.2f);
    EXPECT_TRUE(log.Contains(LogType::Warning, "[CameraManager] ShakeCamera: no camera manager"));
}

}  // namespace
