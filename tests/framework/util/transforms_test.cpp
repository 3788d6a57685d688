// Rotation with axes, point transforms without a scene node (3D and mirrored 2D), the
// scene-node rotation adapter, and the smoothed follower component.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "framework/util/rotation3d.h"
#include "framework/util/simple_transform.h"
#include "framework/util/smoothed_transform.h"
#include "framework/util/transform2d.h"
#include "support/engine_fixture.h"

using namespace platform;
using QuarroEngine::Rotation3d;

namespace {

// Checks the rotation and transform types against independent references: the quaternion they were
// built from, a real scene node, or points worked out by hand. Rotation3d serves in turn as the
// reference for the scene-node wrapper, so its own tests carry those of the wrapper. The rest
// covers the follower component, first loaded from a scene file, then built in code for each
// update type, and last through its static smoothing functions alone. Angles are compared as
// differences where 180 and -180 mean the same.
void ExpectVec(Vector3 a, Vector3 e, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, e.x, tol);
    EXPECT_NEAR(a.y, e.y, tol);
    EXPECT_NEAR(a.z, e.z, tol);
}
// "[a,b,...]" (appended: GCC 12 at -O3 misreports "[" + std::string).
std::string Bracketed(std::initializer_list<std::string> parts) {
    std::string out("[");
    bool first = true;
    for (const auto& p : parts) {
        if (!first) out.append(",");
        out.append(p);
        first = false;
    }
    return out.append("]");
}

void ExpectVec2(Vector2 a, Vector2 e, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, e.x, tol);
    EXPECT_NEAR(a.y, e.y, tol);
}

TEST(Rotation3d, AxesFollowTheQuaternion) {
    for (Vector3 euler : {Vector3(0, 0, 0), Vector3(0, 90, 0), Vector3(30, -40, 75), Vector3(-80, 10, 190)}) {
        const Quaternion q = Quaternion::Euler(euler);
        Rotation3d r(q);
        ExpectVec(r._pRight(), q * Vector3::right());
        ExpectVec(r._pUp(), q * Vector3::up());
        ExpectVec(r._pForward(), q * Vector3::forward());
        const Vector3 v(1, -2, 3);
        ExpectVec(r.RotateVector(v), q * v);
        ExpectVec(r.InverseRotateVector(r.RotateVector(v)), v);
        // The transposed right axis gathers the x components of the three axes, which is the first
        // row of the inverse rotation.
        ExpectVec(r._pTransposedRight(), {r._pRight().x, r._pUp().x, r._pForward().x});
        ExpectVec(r[2], r._pForward());
        // Indices past the last axis or component read as zero instead of failing, so a wrong
        // index goes unnoticed by the caller.
        ExpectVec(r[3], Vector3::zero());
        // The first index picks the axis, the second its component: (1, 2) is the z of up.
        EXPECT_FLOAT_EQ(r(1, 2), r._pUp().z);
        EXPECT_EQ(r(1, 5), 0.0f);
    }
    Rotation3d r(Quaternion::Euler(10, 20, 30));
    r.SetIdentity();
    ExpectVec(r._pForward(), Vector3::forward());
    EXPECT_EQ(r.ToString(),
              Bracketed({Vector3::right().ToString(), Vector3::up().ToString(), Vector3::forward().ToString()}));
}

TEST(Rotation3d, AxisSettersKeepTheOtherAxesWherePossible) {
    Rotation3d r;
    r._pForward(Vector3::right());  // turn to face +x, up kept
    ExpectVec(r._pForward(), Vector3::right());
    ExpectVec(r._pUp(), Vector3::up());
    // Right follows from the other two axes: up crossed with the new forward, (0, 1, 0) x (1, 0,
    // 0) = (0, 0, -1).
    ExpectVec(r._pRight(), Vector3::back());

    Rotation3d tilt;
    // The new up is perpendicular to the old right axis, so right can stay exactly as it was.
    tilt._pUp(Vector3(0, 1, -1).normalized());  // pitch, right kept
    ExpectVec(tilt._pUp(), Vector3(0, 1, -1).normalized());
    ExpectVec(tilt._pRight(), Vector3::right());

    Rotation3d roll;
    // Turning right by 45 degrees in the xy plane takes up along, to (-1, 1, 0) normalized, while
    // forward is the axis of the turn and stays.
    const Vector3 rolled = Vector3(1, 1, 0).normalized();
    roll._pRight(rolled);  // roll about forward
    ExpectVec(roll._pRight(), rolled);
    ExpectVec(roll._pForward(), Vector3::forward());
    ExpectVec(roll._pUp(), Vector3(-1, 1, 0).normalized());
}

class NodeTest : public testsupport::EngineTest {};

TEST_F(NodeTest, SimpleTransformMatchesASceneNode) {
    SceneObject* o = SceneObject::Create("Node");
    o->transform().SetPositionAndRotation({3, -1, 2}, Quaternion::Euler(20, 130, -10));
    const SimpleTransform st = o->transform();  // converts implicitly
    const Vector3 p(1, 2, 3);
    ExpectVec(st.TransformPoint(p), o->transform().TransformPoint(p));
    ExpectVec(st.TransformDirection(p), o->transform().TransformDirection(p));
    ExpectVec(st.InverseTransformPoint(st.TransformPoint(p)), p);
    ExpectVec(st.InverseTransformDirection(st.TransformDirection(p)), p);
    ExpectVec(st.forward(), o->transform().forward());
    ExpectVec(st[0], st.right());
    SimpleTransform id = st;
    id.SetIdentity();
    ExpectVec(id.TransformPoint(p), p);
    // The text holds the three axes and then the position as a fourth entry, which Rotation3d does
    // not have.
    EXPECT_EQ(id.ToString(), Bracketed({Vector3::right().ToString(), Vector3::up().ToString(),
                                        Vector3::forward().ToString(), Vector3::zero().ToString()}));
}

TEST(Transform2d, RotationAndMirroredFrames) {
    struct Case {
        float rotation;
        bool rightHanded;
        Vector2 point;
        Vector2 expected;
    };
    const float h = Mathf::PI / 2;
    // The expected point is (4, 5) plus x times the x axis plus y times the y axis. At a quarter
    // turn the mirrored y axis is (sin, cos) = (1, 0), so (0, 1) lands on (5, 5), where the plain
    // frame gives (3, 5).
    const Case cases[] = {
        {0, false, {1, 0}, {5, 5}},  // plain frame: just the offset
        {0, true, {1, 0}, {3, 5}},   // mirrored: x runs the other way
        {h, false, {1, 0}, {4, 6}},  // quarter turn: x axis points up
        {h, false, {0, 1}, {3, 5}},  // and y axis points left
        {h, true, {1, 0}, {4, 6}},   // mirrored quarter turn: x axis (-cos, sin)
        {h, true, {0, 1}, {5, 5}},   // y axis (sin, cos)
    };
    for (const Case& c : cases) {
        Transform2d t({4, 5}, c.rotation);
        t.IsRightHanded(c.rightHanded);
        ExpectVec2(t.TransformPoint(c.point), c.expected);
        ExpectVec2(t.InverseTransformPoint(t.TransformPoint(c.point)), c.point);
        ExpectVec2(t.InverseTransformDirection(t.TransformDirection(c.point)), c.point);
    }
    Transform2d t({0, 0}, 0);
    t._setIsRightHanded(true);
    ExpectVec2(t.Right(), {1, 0});  // the x axis negated when mirrored
    ExpectVec2(t.Left(), {-1, 0});
    // The index returns the raw x axis, which is negated in a mirrored frame and then equals
    // Left(), not Right().
    ExpectVec2(t[0], {-1, 0});
    // Index 2 is the position, still zero here.
    EXPECT_EQ(t[2], Vector2::zero());
    t.Rotation(1.0f);
    EXPECT_TRUE(t.IsRotated());
    // Marking an already rotated frame as rotated keeps its angle, while passing false below
    // throws the angle away and sets it to zero.
    t.IsRotated(true);
    EXPECT_FLOAT_EQ(t.Rotation(), 1.0f);
    t.IsRotated(false);
    EXPECT_FLOAT_EQ(t.Rotation(), 0.0f);
    ExpectVec2(t.Up(), {0, 1});
    EXPECT_EQ(Transform2d::Identity().Position(), Vector2::zero());
    EXPECT_FALSE(Transform2d::Identity().IsRightHanded());
    t.SetIdentity();
    // A frame that was still mirrored would give (-2, 3), so this shows that SetIdentity clears
    // the handedness too.
    ExpectVec2(t.TransformPoint({2, 3}), {2, 3});
}

TEST_F(NodeTest, RotationWrapperReadsAndWritesTheNode) {
    SceneObject* o = SceneObject::Create("Node");
    QuarroEngine::SceneNodeRotationWrapper w(&o->transform());
    QuarroEngine::IRotation3D& r = w;
    r._pQuaternion(Quaternion::Euler(0, 90, 0));
    ExpectVec(o->transform().forward(), Vector3::right());
    ExpectVec(r._pForward(), Vector3::right());
    r._pForward(Vector3::back());
    ExpectVec(o->transform().forward(), Vector3::back());
    ExpectVec(r._pUp(), Vector3::up());
    // Setting up keeps the right axis, as Rotation3d does.
    Rotation3d reference(o->transform().rotation());
    // The reference starts from the node's present rotation and gets the same setters in the same
    // order as the wrapper. Each check then reads an axis that was not the one set, since that is
    // where two different rules would part.
    reference._pUp(Vector3(1, 1, 0).normalized());
    r._pUp(Vector3(1, 1, 0).normalized());
    ExpectVec(r._pRight(), reference._pRight());
    reference._pRight(Vector3(0, 1, 1).normalized());
    r._pRight(Vector3(0, 1, 1).normalized());
    ExpectVec(r._pForward(), reference._pForward());
    // A node that has gone reads as the identity and ignores writes.
    DestroyImmediate(o);
    ExpectVec(r._pForward(), Vector3::forward());
    // There is no node left to inspect; the write only has to return without touching the
    // destroyed transform.
    r._pQuaternion(Quaternion::Euler(0, 45, 0));
}

TEST_F(NodeTest, SmoothedTransformFollowsPerAxis) {
    // Each position axis gets its own rule, so a mix-up between axes would show. The target is
    // found through the id given in "ref".
    WriteAsset("scenes/Follow.json", R"({"objects": [
        {"name": "Target", "id": "target", "position": [10, 20, 30], "rotation": [0, 170, 0]},
        {"name": "Follower", "position": [0, 0, 0], "rotation": [0, -170, 0], "components": [{"type":
         "SmoothedTransform", "_targetTransform": {"ref": "target"},
         "_smoothingSpecPosX": {"_type": "NO_SMOOTH"}, "_smoothingSpecPosY": {"_type": "EXP", "_param": 0.5},
         "_smoothingSpecPosZ": {"_type": "IGNORE"}, "_smoothingSpecRotY": {"_type": "EXP", "_param": 0.5}}]}]})");
    ASSERT_NE(SceneManager::LoadSceneImmediate("Follow"), nullptr);
    auto* follower = FindObjectOfType<SmoothedTransform>();
    ASSERT_NE(follower, nullptr);
    // One frame is enough: NO_SMOOTH jumps to 10, EXP with 0.5 covers half of the 20 units
    // whatever the frame time, and IGNORE leaves z at 0.
    Frames(1);
    const Vector3 p = follower->transform().position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 10, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    // -170 to 170 is 20 degrees the short way (through 180), half of it taken: 180.
    const float yaw = follower->transform().eulerAngles().y;
    // DeltaAngle makes 180 and -180 equal, so the check does not depend on how the yaw is
    // reported.
    EXPECT_NEAR(Mathf::DeltaAngle(yaw, 180.0f), 0.0f, 1e-2);
    // Untouched rotation axes stay.
    EXPECT_NEAR(Mathf::DeltaAngle(follower->transform().eulerAngles().x, 0.0f), 0.0f, 1e-3);
}

TEST_F(NodeTest, SmoothedTransformRunsInTheChosenCallback) {
    struct Case {
        EUpdateType type;
        int frames;
        bool moved;
    };
    const Case cases[] = {{EUpdateType::UPDATE, 1, true},
                          {EUpdateType::LATE_UPDATE, 1, true},
                          {EUpdateType::FIXED_UPDATE, 1, false},  // 1/60 s: no physics step yet
                          {EUpdateType::FIXED_UPDATE, 3, true},
                          {EUpdateType::MANUAL, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.type));
        // Clears the objects of the previous case, so that each follower runs alone with its own
        // target.
        Engine::Reset();
        SceneObject* target = SceneObject::Create("Target");
        target->transform().position({4, 0, 0});
        SceneObject* o = SceneObject::Create("Follower");
        auto* s = o->AddComponent<SmoothedTransform>();
        s->SetUpdateType(c.type);
        s->SetTarget(&target->transform());
        // Axis 0 is the x position. NO_SMOOTH makes a single run visible at once, as x goes
        // straight from 0 to 4.
        s->SetSpec(0, {SmoothedTransform::ESmoothingType::NO_SMOOTH, 0});
        Frames(c.frames);
        EXPECT_EQ(o->transform().position().x == 4.0f, c.moved);
        // No engine callback moves a manual follower, not even over five frames; only the explicit
        // call does.
        if (c.type == EUpdateType::MANUAL) {
            s->DoSmoothing(0.1f);
            EXPECT_EQ(o->transform().position().x, 4.0f);
        }
    }
    // Without a target nothing moves.
    SceneObject* lone = SceneObject::Create("Lone");
    lone->transform().position({1, 2, 3});
    lone->AddComponent<SmoothedTransform>()->DoSmoothing(0.1f);
    EXPECT_EQ(lone->transform().position(), Vector3(1, 2, 3));
}

TEST(SmoothedTransformMaths, LinearAndAngularSmoothing) {
    using T = SmoothedTransform::ESmoothingType;
    struct Case {
        T type;
        float param;
        float current, target;
        float linear, angular;
    };
    // The columns after the target are the linear and the angular result. From 350 to 10 the
    // linear midpoint is 180, but the angular path adds half of 20 and gives 360, reported as 0.
    // In the same way -170 to 170 ends at -180, reported as 180. With 1e20 as the start, adding
    // the difference would lose the 3 to rounding, so NO_SMOOTH must return the target itself. An
    // unknown type leaves the value alone, like IGNORE.
    const Case cases[] = {
        {T::IGNORE, 0, 5, 10, 5, 5},       {T::NO_SMOOTH, 0, 5, 10, 10, 10},  {T::EXP, 0.25f, 0, 8, 2, 2},
        {T::LAMBDA, 1, 0, 8, 4, 4},       // dt = one half-life
        {T::EXP, 0.5f, 350, 10, 180, 0},  // angular: 20 degrees apart the short way
        {T::EXP, 0.5f, -170, 170, 0, 180}, {T::NO_SMOOTH, 0, 1e20f, 3, 3, 3}, {static_cast<T>(9), 0, 5, 10, 5, 5},
    };
    // The time step is 1 throughout, so the LAMBDA case with parameter 1 covers exactly one
    // half-life.
    for (const Case& c : cases) {
        EXPECT_NEAR(SmoothedTransform::SmoothLinear(c.current, c.target, c.type, c.param, 1), c.linear, 1e-4)
            << EnumName(c.type) << " " << c.current;
        EXPECT_NEAR(SmoothedTransform::SmoothAngular(c.current, c.target, c.type, c.param, 1), c.angular, 1e-4)
            << EnumName(c.type) << " " << c.current;
    }
}

}  // namespace
