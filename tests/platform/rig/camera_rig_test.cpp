// Virtual cameras driven through the brain on the main camera: choice by priority, blends,
// cuts, lens, framing, noise and the brain's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/rig/camera_brain.h"
#include "platform/rig/camera_noise.h"
#include "platform/rig/virtual_camera.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Places its own virtual camera every late frame, as the game's finish camera does.
class ScriptedPlacer : public Component {
public:
    Vector3 step{0.5f, 0, 0};
    void OnLateUpdate() override { transform().position(transform().position() + step); }
};

class CameraRigTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneObject* o = SceneObject::Create("Main Camera");
        o->tag("MainCamera");
        camera = o->AddComponent<Camera>();
        brain = o->AddComponent<CameraBrain>();
    }

    static VirtualCamera* MakeVirtual(const char* name, int priority, Vector3 position, Vector3 euler, float fov) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetPositionAndRotation(position, Quaternion::Euler(euler));
        auto* v = o->AddComponent<VirtualCamera>();
        v->priority(priority);
        v->lens().fieldOfView = fov;
        return v;
    }

    Vector3 CameraPosition() const { return camera->transform().position(); }
    Quaternion CameraRotation() const { return camera->transform().rotation(); }

    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectSameRotation(Quaternion actual, Quaternion expected, float toleranceDegrees = 0.05f) {
    EXPECT_LT(Quaternion::Angle(actual, expected), toleranceDegrees);
}

TEST_F(CameraRigTest, BrainIsFoundOnTheMainCamera) {
    EXPECT_EQ(CameraBrain::Get(), brain);
    EXPECT_EQ(CameraBrain::Get(camera), brain);
    EXPECT_EQ(camera->GetComponent<CameraBrain>(), brain);
    SceneObject* other = SceneObject::Create("Other");
    EXPECT_EQ(CameraBrain::Get(other->AddComponent<Camera>()), nullptr);
    // The default blend is a two-second ease in and out.
    EXPECT_EQ(brain->defaultBlend().style, BlendStyle::EaseInOut);
    EXPECT_FLOAT_EQ(brain->defaultBlend().time, 2.0f);
}

TEST_F(CameraRigTest, HigherPriorityTakesOverWithABlendThatEndsExactlyOnIt) {
    brain->defaultBlend({BlendStyle::Linear, 2.0f});
    VirtualCamera* a = MakeVirtual("A", 10, {0, 0, 0}, {0, 0, 0}, 40);
    VirtualCamera* b = MakeVirtual("B", 5, {10, 2, 0}, {0, 90, 0}, 80);
    Frames(1);
    EXPECT_EQ(brain->activeVirtualCamera(), a);
    EXPECT_FALSE(brain->isBlending());  // the first camera is shown at once
    ExpectNear(CameraPosition(), {0, 0, 0});
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);

    b->priority(20);
    Frames(1);
    EXPECT_EQ(brain->activeVirtualCamera(), b);
    ASSERT_TRUE(brain->isBlending());
    EXPECT_EQ(brain->activeBlend()->from.get(), a);
    EXPECT_EQ(brain->activeBlend()->to.get(), b);
    ExpectNear(CameraPosition(), {0, 0, 0});  // the blend starts where the view was

    Frames(60);  // one second of two
    ASSERT_TRUE(brain->isBlending());
    EXPECT_EQ(brain->activeVirtualCamera(), b);  // the incoming camera is the active one
    EXPECT_NEAR(brain->activeBlend()->progress(), 0.5f, 1e-3f);
    ExpectNear(CameraPosition(), {5, 1, 0});
    ExpectSameRotation(CameraRotation(), Quaternion::Euler(0, 45, 0));
    EXPECT_NEAR(camera->fieldOfView, 60, 0.05f);

    Frames(61);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_EQ(brain->activeBlend(), nullptr);
    const Vector3 p = CameraPosition();
    const Vector3 target = b->transform().position();
    EXPECT_EQ(p.x, target.x);
    EXPECT_EQ(p.y, target.y);
    EXPECT_EQ(p.z, target.z);
    const Quaternion q = CameraRotation(), tq = b->transform().rotation();
    EXPECT_EQ(q.x, tq.x);
    EXPECT_EQ(q.y, tq.y);
    EXPECT_EQ(q.z, tq.z);
    EXPECT_EQ(q.w, tq.w);
    EXPECT_EQ(camera->fieldOfView, 80.0f);
}

TEST_F(CameraRigTest, EaseInOutStartsSlowAndAnInterruptedBlendStartsFromTheMix) {
    VirtualCamera* a = MakeVirtual("A", 10, {0, 0, 0}, {0, 0, 0}, 60);
    VirtualCamera* b = MakeVirtual("B", 0, {8, 0, 0}, {0, 0, 0}, 60);
    VirtualCamera* c = MakeVirtual("C", 0, {0, 0, 8}, {0, 0, 0}, 60);
    Frames(1);
    b->priority(20);
    Frames(1 + 30);  // a quarter of the default two seconds
    ASSERT_TRUE(brain->isBlending());
    EXPECT_NEAR(brain->activeBlend()->progress(), 0.25f, 1e-3f);
    EXPECT_GT(CameraPosition().x, 0.01f);
    EXPECT_LT(CameraPosition().x, 8 * 0.25f - 0.5f);  // eased: well behind a straight line

    const Vector3 mix = CameraPosition();
    c->priority(30);
    Frames(1);
    EXPECT_EQ(brain->activeVirtualCamera(), c);
    ASSERT_TRUE(brain->isBlending());
    EXPECT_EQ(brain->activeBlend()->from.get(), nullptr);  // held still, not B
    ExpectNear(CameraPosition(), mix);
    Frames(130);
    ExpectNear(CameraPosition(), {0, 0, 8}, 0);
    (void)a;
}

TEST_F(CameraRigTest, CutSwitchesAtOnceAndTiesGoToTheLastEnabled) {
    brain->defaultBlend({BlendStyle::Cut, 2.0f});
    VirtualCamera* a = MakeVirtual("A", 10, {1, 0, 0}, {0, 0, 0}, 50);
    VirtualCamera* b = MakeVirtual("B", 10, {2, 0, 0}, {0, 0, 0}, 55);
    Frames(1);
    EXPECT_EQ(brain->activeVirtualCamera(), b);  // enabled after A
    a->enabled(false);
    a->enabled(true);
    Frames(1);
    EXPECT_EQ(brain->activeVirtualCamera(), a);
    EXPECT_FALSE(brain->isBlending());
    ExpectNear(CameraPosition(), {1, 0, 0}, 0);
    EXPECT_EQ(camera->fieldOfView, 50.0f);

    // A camera's own blend overrides the brain's default; a zero time is a cut too.
    b->blendIn({BlendStyle::Linear, 0.0f});
    b->priority(11);
    Frames(1);
    EXPECT_EQ(brain->activeVirtualCamera(), b);
    EXPECT_FALSE(brain->isBlending());
    ExpectNear(CameraPosition(), {2, 0, 0}, 0);

    // The live camera going away hands over to the next one; none left leaves the view.
    DestroyImmediate(&b->sceneObject());
    Frames(1);
    EXPECT_EQ(brain->activeVirtualCamera(), a);
    a->sceneObject().SetActive(false);
    Frames(1);
    EXPECT_EQ(brain->activeVirtualCamera(), nullptr);
    ExpectNear(CameraPosition(), {1, 0, 0}, 0);
}

TEST_F(CameraRigTest, LensFlowsToTheMainCamera) {
    VirtualCamera* a = MakeVirtual("A", 10, {0, 0, 0}, {0, 0, 0}, 72);
    a->lens().nearClipPlane = 0.5f;
    a->lens().farClipPlane = 300;
    Frames(1);
    EXPECT_EQ(camera->fieldOfView, 72.0f);
    EXPECT_EQ(camera->nearClipPlane, 0.5f);
    EXPECT_EQ(camera->farClipPlane, 300.0f);
    a->lens().fieldOfView = 78;  // a ramp widening the view frame by frame
    Frames(1);
    EXPECT_EQ(camera->fieldOfView, 78.0f);
}

TEST_F(CameraRigTest, FramingFollowsAndAimsWhileAScriptPlacedCameraIsLeftAlone) {
    SceneObject* player = SceneObject::Create("Player");
    player->transform().SetPositionAndRotation({0, 0, 5}, Quaternion::Euler(0, 90, 0));
    VirtualCamera* follow = MakeVirtual("Follow", 10, {}, {}, 60);
    follow->follow(&player->transform());
    follow->lookAt(&player->transform());
    follow->followOffset({0, 3, -6});  // behind and above, in the player's axes
    Frames(1);
    // The player faces +x, so "behind" is -x.
    ExpectNear(CameraPosition(), {-6, 3, 5});
    ExpectNear(camera->transform().forward(), Vector3(6, -3, 0).normalized());
    ExpectNear(follow->transform().position(), {-6, 3, 5});  // written to its own transform

    // World-space offset, damped: the camera closes the gap over about the damping time.
    follow->followSpace(FollowSpace::World);
    follow->followDamping(0.5f);
    player->transform().position({10, 0, 5});
    Frames(1);
    const float firstStep = CameraPosition().x;
    EXPECT_GT(firstStep, -6.0f);
    EXPECT_LT(firstStep, 10.0f - 1.0f);
    Frames(60);
    ExpectNear(CameraPosition(), {10, 3, -1}, 0.05f);

    // Neither target: the script's placement is the pose, in the same frame.
    VirtualCamera* finish = MakeVirtual("Finish", 20, {0, 10, 0}, {30, 0, 0}, 60);
    finish->sceneObject().AddComponent<ScriptedPlacer>();
    brain->defaultBlend({BlendStyle::Cut, 0});
    for (int i = 1; i <= 5; ++i) {
        Frames(1);
        ExpectNear(CameraPosition(), {0.5f * static_cast<float>(i), 10, 0}, 1e-5f);
        ExpectNear(finish->transform().position(), {0.5f * static_cast<float>(i), 10, 0}, 1e-5f);
        ExpectSameRotation(CameraRotation(), Quaternion::Euler(30, 0, 0), 1e-3f);
    }
}

// Blending from a camera in front of a moving target to one behind it: a straight line
// between them would pass the target and turn the view away; the blend swings round its
// side instead (never over the top), keeps it in the middle of the picture and keeps its
// distance.
TEST_F(CameraRigTest, ABlendBetweenCamerasAimingAtAMovingTargetKeepsItInTheMiddle) {
    SceneObject* player = SceneObject::Create("Player");
    auto aimed = [&](const char* name, int priority, Vector3 offset) {
        VirtualCamera* v = MakeVirtual(name, priority, {}, {}, 60);
        v->follow(&player->transform());
        v->lookAt(&player->transform());
        v->followOffset(offset);
        v->lookAtOffset({0, 1, 0});
        return v;
    };
    aimed("Front", 10, {8, 5, 14});
    VirtualCamera* behind = aimed("Behind", 5, {0, 11, -19});
    behind->blendIn({BlendStyle::EaseInOut, 1.0f});
    Frames(1);
    behind->priority(20);
    float nearest = 1e9f;
    int blending = 0;
    for (int i = 0; i < 70; ++i) {
        player->transform().position(player->transform().position() + Vector3(0, 0, 0.5f));
        Frames(1);
        const Vector3 aim = player->transform().position() + Vector3(0, 1, 0);
        const Vector3 seen = camera->WorldToViewportPoint(aim);
        EXPECT_NEAR(seen.x, 0.5f, 1e-3f) << "frame " << i;
        EXPECT_NEAR(seen.y, 0.5f, 1e-3f) << "frame " << i;
        nearest = std::min(nearest, Vector3::Distance(CameraPosition(), aim));
        // Between the ends' heights above the aim (4 in front, 10 behind).
        EXPECT_GT(CameraPosition().y - aim.y, 4.0f - 1e-3f) << "frame " << i;
        EXPECT_LT(CameraPosition().y - aim.y, 10.0f + 1e-3f) << "frame " << i;
        if (brain->isBlending()) ++blending;
    }
    EXPECT_GT(blending, 50);
    // Never closer than the nearer end (about 16.9 units), as a straight line would be.
    EXPECT_GT(nearest, 16.5f);
    ExpectNear(CameraPosition(), behind->state().position, 1e-4f);
    ExpectSameRotation(CameraRotation(), behind->state().rotation);
}

TEST_F(CameraRigTest, NoiseIsStillAtZeroAmplitudeAndBoundedOtherwise) {
    VirtualCamera* a = MakeVirtual("A", 10, {1, 2, 3}, {0, 0, 0}, 60);
    auto* noise = a->sceneObject().AddComponent<CameraNoise>();
    NoiseProfile profile;
    profile.position.push_back({{0, 0, 0}, {3, 3, 3}});
    profile.rotation.push_back({{0, 0, 0}, {2, 2, 2}});
    noise->profile(profile);
    noise->amplitudeGain(5);
    noise->frequencyGain(2);
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        const Vector3 p = CameraPosition();
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(p.z, 3.0f);
        EXPECT_EQ(CameraRotation().w, 1.0f);
    }

    noise->profile().position[0].amplitude = {0.5f, 0.25f, 0};
    noise->profile().rotation[0].amplitude = {2, 0, 0};
    noise->amplitudeGain(1);
    float maxX = 0, maxY = 0, maxAngle = 0;
    for (int i = 0; i < 240; ++i) {
        Frames(1);
        const Vector3 d = CameraPosition() - Vector3(1, 2, 3);
        ASSERT_LE(std::fabs(d.x), 0.5f + 1e-5f);
        ASSERT_LE(std::fabs(d.y), 0.25f + 1e-5f);
        ASSERT_EQ(d.z, 0.0f);  // an axis without amplitude stays put
        const float angle = Quaternion::Angle(CameraRotation(), Quaternion::identity());
        ASSERT_LE(angle, 2.0f + 1e-2f);
        maxX = std::max(maxX, std::fabs(d.x));
        maxY = std::max(maxY, std::fabs(d.y));
        maxAngle = std::max(maxAngle, angle);
    }
    EXPECT_GT(maxX, 0.1f);
    EXPECT_GT(maxY, 0.05f);
    EXPECT_GT(maxAngle, 0.3f);
    // The shake shows on the brain's output only: the virtual camera itself stays put.
    ExpectNear(a->transform().position(), {1, 2, 3}, 0);

    // A zero gain stills it again.
    noise->amplitudeGain(0);
    Frames(1);
    ExpectNear(CameraPosition(), {1, 2, 3}, 0);
}

TEST_F(CameraRigTest, TheBrainsClockIsScaledUnlessToldOtherwise) {
    VirtualCamera* a = MakeVirtual("A", 10, {0, 0, 0}, {0, 0, 0}, 60);
    auto* noise = a->sceneObject().AddComponent<CameraNoise>();
    NoiseProfile profile;
    profile.position.push_back({{1, 1, 1}, {1, 1, 1}});
    noise->profile(profile);
    Frames(1);
    Time::timeScale(0);  // paused game
    const Vector3 held = CameraPosition();
    Frames(20);
    ExpectNear(CameraPosition(), held, 0);
    brain->ignoreTimeScale(true);
    Frames(20);
    EXPECT_GT((CameraPosition() - held).magnitude(), 1e-3f);

    // Blends follow the same clock.
    VirtualCamera* b = MakeVirtual("B", 20, {4, 0, 0}, {0, 0, 0}, 60);
    brain->ignoreTimeScale(false);
    Frames(30);
    ASSERT_TRUE(brain->isBlending());
    EXPECT_EQ(brain->activeBlend()->elapsed, 0.0f);
    brain->ignoreTimeScale(true);
    Frames(30);
    EXPECT_NEAR(brain->activeBlend()->elapsed, 0.5f, 1e-3f);
    Time::timeScale(1);
    (void)b;
}

TEST_F(CameraRigTest, VirtualCamerasReadFromData) {
    WriteAsset("scenes/Rig.json", R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [
            {"type": "Camera"}, {"type": "CameraBrain", "_defaultBlend": {"style": "Linear", "time": 0.5}}]},
        {"name": "Player", "id": "player", "position": [0, 0, 0]},
        {"name": "Follow", "components": [
            {"type": "VirtualCamera", "_priority": 3, "_follow": {"ref": "player"}, "_followOffset": [0, 2, -4],
             "_lens": {"fieldOfView": 66}},
            {"type": "CameraNoise", "_amplitudeGain": 0, "_profile": {"position": [{"amplitude": [1, 1, 0], "frequency": [1, 1, 1]}]}}]}
    ]})");
    SceneManager::LoadScene("Rig");
    Frames(2);
    CameraBrain* loaded = CameraBrain::Get();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->defaultBlend().style, BlendStyle::Linear);
    ASSERT_NE(loaded->activeVirtualCamera(), nullptr);
    EXPECT_EQ(loaded->activeVirtualCamera()->priority(), 3);
    ASSERT_NE(loaded->activeVirtualCamera()->noise(), nullptr);
    EXPECT_EQ(Camera::main()->fieldOfView, 66.0f);
    ExpectNear(Camera::main()->transform().position(), {0, 2, -4});
}

}  // namespace
