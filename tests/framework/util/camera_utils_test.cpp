// Camera snapshots, eased camera blends and picking points on a plane through a camera.
#include <gtest/gtest.h>

#include <vector>

#include "framework/camera/camera_blend.h"
#include "framework/camera/camera_state.h"
#include "framework/util/camera_utils.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_object.h"
#include "support/engine_fixture.h"

using QuarroEngine::CameraBlend;
using QuarroEngine::CameraState;
using QuarroEngine::CameraUtils;
using namespace platform;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraUtilsTest : public testsupport::EngineTest {
protected:
    // Euler angles are in degrees, so {90, 0, 0} pitches the camera straight down. The camera dies
    // with its scene object, which the last test here relies on.
    static Camera* MakeCamera(const char* name, Vector3 position, Vector3 euler, float fov = 60, float nearClip = 0.3f,
                              float farClip = 1000) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetPositionAndRotation(position, Quaternion::Euler(euler));
        auto* c = o->AddComponent<Camera>();
        c->fieldOfView = fov;
        c->nearClipPlane = nearClip;
        c->farClipPlane = farClip;
        return c;
    }
};

TEST_F(CameraUtilsTest, ViewportPointsLandOnThePlaneWhereTheCameraSeesThem) {
    // Looking straight down from 10 units up onto the ground.
    Camera* camera = MakeCamera("Cam", {3, 10, -2}, {90, 0, 0});
    const Plane ground(Vector3::up(), Vector3::zero());
    Vector3 hit;
    ASSERT_TRUE(CameraUtils::ViewToWorldPositionOnPlane(camera, {0.5f, 0.5f}, ground, hit));
    // The viewport centre looks along the camera's axis, so the hit lies directly below it: (3,
    // 10, -2) becomes (3, 0, -2).
    ExpectNear(hit, {3, 0, -2});
    // Any other viewport point: the hit lies on the plane and projects back onto that point.
    for (Vector2 view : {Vector2(0, 0), Vector2(1, 1), Vector2(0.2f, 0.9f)}) {
        ASSERT_TRUE(CameraUtils::ViewToWorldPositionOnPlane(camera, view, ground, hit));
        EXPECT_NEAR(hit.y, 0, 1e-3f);
        const Vector3 back = camera->WorldToViewportPoint(hit);
        EXPECT_NEAR(back.x, view.x, 1e-3f);
        EXPECT_NEAR(back.y, view.y, 1e-3f);
        // Depth is measured along the view axis, not along the slanted ray, so it equals the
        // camera's height of 10 for corner points too.
        EXPECT_NEAR(back.z, 10, 1e-2f);  // in front, at the plane's depth
    }
}

TEST_F(CameraUtilsTest, MissesAndMissingCamerasGiveFalseAndZero) {
    Camera* down = MakeCamera("Down", {0, 10, 0}, {90, 0, 0});
    Camera* level = MakeCamera("Level", {0, 10, 0}, {0, 0, 0});
    struct Case {
        const char* what;
        const Camera* camera;
        Plane plane;
    };
    // The rays go through the viewport centre. From y = 10 downwards, a plane at y = 20 lies at
    // distance -10; the level camera's ray stays at y = 10.
    const std::vector<Case> cases = {
        {"plane behind the camera", down, Plane(Vector3::up(), Vector3(0, 20, 0))},
        {"ray parallel to the plane", level, Plane(Vector3::up(), Vector3::zero())},
        {"no camera", nullptr, Plane(Vector3::up(), Vector3::zero())},
    };
    for (const Case& c : cases) {
        // Starts away from zero so the check below shows that a miss overwrites the result.
        Vector3 hit(7, 7, 7);
        EXPECT_FALSE(CameraUtils::ViewToWorldPositionOnPlane(c.camera, {0.5f, 0.5f}, c.plane, hit)) << c.what;
        ExpectNear(hit, Vector3::zero());
    }
}

TEST_F(CameraUtilsTest, StateCapturesWritesBackAndLerpsClamped) {
    Camera* a = MakeCamera("A", {0, 0, 0}, {0, 0, 0}, 40, 0.5f, 100);
    Camera* b = MakeCamera("B", {10, 20, 30}, {0, 90, 0}, 80, 1.5f, 300);
    const CameraState start = a;  // captured by conversion
    const CameraState end(*b);
    EXPECT_FLOAT_EQ(end._pFieldOfView(), 80);
    EXPECT_FLOAT_EQ(end._pNearClip(), 1.5f);
    EXPECT_FLOAT_EQ(end._pFarClip(), 300);

    // Halfway is the plain mean of each lens value: (40 + 80) / 2 = 60, (0.5 + 1.5) / 2 = 1 and
    // (100 + 300) / 2 = 200.
    const CameraState half = CameraState::Lerp(start, end, 0.5f);
    ExpectNear(half._pPosition(), {5, 10, 15});
    EXPECT_NEAR(Quaternion::Angle(half._pRotation(), Quaternion::Euler(0, 45, 0)), 0, 0.05f);
    EXPECT_FLOAT_EQ(half._pFieldOfView(), 60);
    EXPECT_FLOAT_EQ(half._pNearClip(), 1.0f);
    EXPECT_FLOAT_EQ(half._pFarClip(), 200);

    // t outside 0..1 sits on the ends; the result may alias an input.
    CameraState s(start);
    // s is both start and output, so no start value may be overwritten while it is still needed.
    // Unclamped, t = 3 would put x at 30 instead of 10.
    CameraState::Lerp(s, end, 3.0f, s);
    ExpectNear(s._pPosition(), end._pPosition());
    EXPECT_FLOAT_EQ(CameraState::Lerp(start, end, -1)._pFieldOfView(), 40);

    half.CopyTo(a);
    ExpectNear(a->transform().position(), {5, 10, 15});
    EXPECT_FLOAT_EQ(a->fieldOfView, 60);
    EXPECT_FLOAT_EQ(a->farClipPlane, 200);

    // The capture must exist before the state is built, because the constructor logs. A null
    // camera still yields a state, with a field of view of 60.
    LogCapture log;
    CameraState none(static_cast<const Camera*>(nullptr));
    EXPECT_FLOAT_EQ(none._pFieldOfView(), 60);
    EXPECT_TRUE(log.Contains(LogType::Error, "[CameraState] "));
}

TEST_F(CameraUtilsTest, BlendEasesFromStartToAMovingTargetAndKeepsReportingTheEnd) {
    // Placed away from the start state, so the checks after construction can tell that the blend
    // wrote to it.
    Camera* moved = MakeCamera("Moved", {100, 100, 100}, {0, 0, 0}, 10);
    Camera* target = MakeCamera("Target", {10, 0, 0}, {0, 0, 0}, 90);
    CameraState start(moved);
    start._pPosition(Vector3::zero());
    start._pFieldOfView(50);
    int completions = 0;
    CameraBlend blend(moved, start, CameraState(target), 2.0f, Easing::EaseType::EaseIn, [&] { ++completions; });
    // The start is on the camera at once.
    ExpectNear(moved->transform().position(), Vector3::zero());
    EXPECT_FLOAT_EQ(moved->fieldOfView, 50);

    // t = 1 / 2 = 0.5 and EaseIn squares it to 0.25: x = 10 * 0.25 = 2.5, field of view = 50 + 40
    // * 0.25 = 60.
    blend.Update(1.0f);  // half the time, EaseIn: a quarter of the way
    ExpectNear(moved->transform().position(), {2.5f, 0, 0});
    EXPECT_FLOAT_EQ(moved->fieldOfView, 60);
    EXPECT_EQ(completions, 0);

    // The target moves on: the blend lands on where it is now.
    target->transform().position({20, 0, 0});
    // Passing the target replaces the end state captured at construction, so x ends at 20, not 10.
    // Unclamped, the clock would read 1 + 5 = 6.
    blend.Update(target, 5.0f);  // past the end: clamped to the duration
    EXPECT_FLOAT_EQ(blend._pClock(), 2.0f);
    ExpectNear(moved->transform().position(), {20, 0, 0});
    EXPECT_FLOAT_EQ(moved->fieldOfView, 90);
    EXPECT_EQ(completions, 1);
    // An update after the end reports completion again, so a callback has to bear repeated calls.
    blend.Update(0.1f);
    EXPECT_EQ(completions, 2);

    // A zero-length blend is a cut, and needs no completion.
    CameraBlend cut(moved, start, CameraState(target), 0.0f, Easing::EaseType::EaseInOut);
    ExpectNear(moved->transform().position(), Vector3::zero());
    // A step of 0 seconds must finish this blend, although time / duration would be 0 / 0.
    cut.Update(0.0f);
    ExpectNear(moved->transform().position(), {20, 0, 0});
}

TEST_F(CameraUtilsTest, BlendOutlivesItsCameraWithAWarning) {
    Camera* moved = MakeCamera("Moved", {0, 0, 0}, {0, 0, 0});
    CameraState start(moved), end(moved);
    end._pPosition({5, 0, 0});
    CameraBlend blend(moved, start, end, 1.0f, Easing::EaseType::Linear);
    DestroyImmediate(&moved->sceneObject());
    LogCapture log;
    blend.Update(0.5f);
    // The clock and the blended state run on without a camera, and the warning comes once rather
    // than once per update.
    blend.Update(0.5f);
    EXPECT_EQ(log.Count(LogType::Warning), 1);
    EXPECT_TRUE(blend._pIsComplete());
    ExpectNear(blend._pBlendState()._pPosition(), {5, 0, 0});
}

}  // namespace
