// Rigid bodies, shapes, triggers, contacts and ray casts on the real Bullet world, stepped
// by the frame loop (fixed step 0.02 s, frames of 1/60 s).
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

std::vector<std::string> g_events;

struct SeenCollision {
    std::string receiver;
    std::string object;
    std::string collider;
    bool hasBody;
    Vector3 normal;
    Vector3 relativeVelocity;
};
std::vector<SeenCollision> g_collisions;

// Records every physics callback as "<receiver> <kind> <other shape's object>".
class Listener : public Component {
public:
    void OnTriggerEnter(Collider& other) override {
        g_events.push_back(sceneObject().name() + " enter " + other.sceneObject().name());
    }
    void OnTriggerExit(Collider& other) override {
        g_events.push_back(sceneObject().name() + " exit " + other.sceneObject().name());
    }
    void OnCollisionEnter(const Collision& c) override {
        g_events.push_back(sceneObject().name() + " hit " + c.gameObject->name());
        g_collisions.push_back(SeenCollision{sceneObject().name(), c.gameObject->name(),
                                             c.collider->sceneObject().name(), static_cast<bool>(c.rigidbody), c.normal,
                                             c.relativeVelocity});
    }
};

// Moves its transform along +x every physics step, like a path follower.
class Mover : public Component {
public:
    float speed = 5;
    bool useMovePosition = false;
    void OnFixedUpdate() override {
        const Vector3 next = transform().position() + Vector3(speed * Time::deltaTime(), 0, 0);
        if (useMovePosition) GetComponent<Rigidbody>()->MovePosition(next);
        else transform().position(next);
    }
};

// Destroys its own object on the first trigger it enters.
class SelfDestruct : public Component {
public:
    void OnTriggerEnter(Collider&) override { Destroy(&sceneObject()); }
};

// Fails in its trigger callback.
class Thrower : public Component {
public:
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("pickup broke"); }
};

class PhysicsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Physics::ResetSettings();
        g_events.clear();
        g_collisions.clear();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Physics::ResetSettings();
        // Every component left the world with its objects.
        if (PhysicsWorld::exists()) {
            EXPECT_EQ(PhysicsWorld::Get().colliderCount(), 0u);
            EXPECT_EQ(PhysicsWorld::Get().bodyCount(), 0u);
            EXPECT_EQ(PhysicsWorld::Get().contactPairCount(), 0u);
        }
    }

    static BoxCollider* Box(SceneObject* o, Vector3 size, Vector3 center = {}, bool trigger = false) {
        auto* b = o->AddComponent<BoxCollider>();
        b->size(size);
        b->center(center);
        b->isTrigger(trigger);
        return b;
    }
    static SceneObject* Floor(const std::string& name = "Floor") {
        SceneObject* f = SceneObject::Create(name);
        f->transform().position(Vector3(0, -0.5f, 0));
        Box(f, Vector3(40, 1, 40));
        return f;
    }
    static SceneObject* MeshFloor() {
        SceneObject* f = SceneObject::Create("Floor");
        f->AddComponent<MeshCollider>()->SetMesh({{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}},
                                                 {0, 1, 2, 0, 2, 3});
        return f;
    }
    // A kinematic body at `x` that slides along +x each step.
    static SceneObject* Slider(const std::string& name, float x, bool useMovePosition = false) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().position(Vector3(x, 0, 0));
        o->AddComponent<Rigidbody>()->isKinematic(true);
        Box(o, Vector3(1, 1, 1));
        auto* m = o->AddComponent<Mover>();
        m->useMovePosition = useMovePosition;
        o->AddComponent<Listener>();
        return o;
    }
    static SceneObject* Trigger(const std::string& name, Vector3 at, Vector3 size = {2, 2, 2}) {
        SceneObject* t = SceneObject::Create(name);
        t->transform().position(at);
        Box(t, size, {}, true);
        t->AddComponent<Listener>();
        return t;
    }
    static int Count(const std::string& event) {
        int n = 0;
        for (const auto& e : g_events) n += e == event;
        return n;
    }
};

// ---- bodies --------------------------------------------------------------------------

class FallTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FallTest, BoxFallsAndRestsOnStaticFloorWithOneContactEach) {
    SceneObject* floor = GetParam() ? MeshFloor() : Floor();
    floor->AddComponent<Listener>();
    SceneObject* box = SceneObject::Create("Box");
    box->transform().position(Vector3(0, 3, 0));
    box->transform().eulerAngles(Vector3(0, 30, 0));
    Box(box, Vector3(1, 1, 1));
    auto* body = box->AddComponent<Rigidbody>();
    box->AddComponent<Listener>();

    Frames(10);
    EXPECT_LT(box->transform().position().y, 3.0f);  // the transform follows the body
    EXPECT_LT(body->velocity().y, -1.0f);
    Frames(170);  // 3 s
    EXPECT_NEAR(box->transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(body->speed(), 0.0f, 0.05f);
    EXPECT_NEAR(box->transform().eulerAngles().y, 30.0f, 1.0f);  // landed flat, heading kept

    EXPECT_EQ(Count("Box hit Floor"), 1);
    EXPECT_EQ(Count("Floor hit Box"), 1);
    ASSERT_EQ(g_collisions.size(), 2u);
    for (const auto& c : g_collisions) {
        const bool boxSide = c.receiver == "Box";
        EXPECT_EQ(c.hasBody, !boxSide);  // the floor is static
        EXPECT_NEAR(c.normal.y, boxSide ? 1.0f : -1.0f, 0.05f) << c.receiver;
        // Fell about 2.5 m: ~7 m/s at impact, as seen by each party.
        EXPECT_NEAR(c.relativeVelocity.y, boxSide ? -7.0f : 7.0f, 1.0f) << c.receiver;
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, FallTest, ::testing::Values(false, true),
                         [](const auto& instance) { return instance.param ? "MeshFloor" : "BoxFloor"; });

TEST_F(PhysicsTest, ImpulsesAndForcesChangeVelocityByTheirMode) {
    struct Case {
        ForceMode mode;
        Vector3 push;
        float mass;
        Vector3 expected;  // velocity after one physics step
    };
    const Case cases[] = {
        {ForceMode::Impulse, {0, 0, 10}, 2.0f, {0, 0, 5}},
        {ForceMode::VelocityChange, {3, 0, 0}, 4.0f, {3, 0, 0}},
        {ForceMode::Force, {0, 100, 0}, 2.0f, {0, 1, 0}},         // 100 / 2 * 0.02
        {ForceMode::Acceleration, {0, 100, 0}, 2.0f, {0, 2, 0}},  // 100 * 0.02
    };
    for (const Case& c : cases) {
        SceneObject* o = SceneObject::Create("Body");
        Box(o, Vector3(1, 1, 1));
        auto* body = o->AddComponent<Rigidbody>();
        body->useGravity(false);
        body->mass(c.mass);
        body->AddForce(c.push, c.mode);
        if (c.mode == ForceMode::Impulse || c.mode == ForceMode::VelocityChange) {
            // Instant modes apply at once.
            EXPECT_NEAR((body->velocity() - c.expected).magnitude(), 0.0f, 1e-4f) << static_cast<int>(c.mode);
        }
        Frames(2);  // exactly one fixed step
        EXPECT_NEAR((body->velocity() - c.expected).magnitude(), 0.0f, 1e-3f) << static_cast<int>(c.mode);
        DestroyImmediate(o);
    }

    // A kinematic body ignores pushes; a torque impulse spins a dynamic one about its axis.
    SceneObject* k = SceneObject::Create("Kinematic");
    Box(k, Vector3(1, 1, 1));
    auto* kb = k->AddComponent<Rigidbody>();
    kb->isKinematic(true);
    kb->AddForce(Vector3(0, 0, 10), ForceMode::Impulse);
    EXPECT_EQ(kb->velocity(), Vector3());
    SceneObject* s = SceneObject::Create("Spinner");
    Box(s, Vector3(1, 1, 1));
    auto* sb = s->AddComponent<Rigidbody>();
    sb->useGravity(false);
    sb->angularDrag(0);
    sb->AddTorque(Vector3(0, 1, 0), ForceMode::Impulse);
    const Vector3 w = sb->angularVelocity();
    EXPECT_GT(w.y, 0.5f);  // 1 / (m (1+1)/12) = 6 for a unit cube
    EXPECT_NEAR(w.x, 0.0f, 1e-4f);
    EXPECT_NEAR(w.z, 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, ScriptMovingATransformTeleportsItsBody) {
    Floor();
    SceneObject* box = SceneObject::Create("Box");
    box->transform().position(Vector3(0, 0.5f, 0));
    Box(box, Vector3(1, 1, 1));
    auto* body = box->AddComponent<Rigidbody>();
    Frames(30);
    body->velocity(Vector3(0, 0, 1));

    box->transform().position(Vector3(5, 4, 0));
    Frames(2);
    EXPECT_NEAR(body->position().x, 5.0f, 0.05f);
    EXPECT_GT(body->position().y, 3.9f);
    EXPECT_NEAR(body->velocity().z, 1.0f, 0.05f);  // the velocity survives a teleport
    // Ray casts see the body at its new place.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(5, 10, 0), Vector3(0, -1, 0), 20, hit));
    EXPECT_EQ(hit.object.get(), box);
    EXPECT_EQ(hit.rigidbody.get(), body);
    // And it falls from there back onto the floor.
    Frames(120);
    EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushesDynamicBodies) {
    Floor();
    SceneObject* pusher = Slider("Pusher", -3);
    SceneObject* crate = SceneObject::Create("Crate");
    crate->transform().position(Vector3(0, 0.5f, 0));
    Box(crate, Vector3(1, 1, 1));
    crate->AddComponent<Rigidbody>();
    crate->AddComponent<Listener>();
    pusher->transform().position(Vector3(-3, 0.5f, 0));
    Frames(90);  // 1.5 s at 5 m/s
    EXPECT_NEAR(pusher->GetComponent<Rigidbody>()->position().x, pusher->transform().position().x, 1e-4f);
    EXPECT_GT(crate->transform().position().x, 2.0f);
    EXPECT_EQ(Count("Crate hit Pusher"), 1);
    EXPECT_EQ(Count("Pusher hit Crate"), 1);
}

// ---- triggers ------------------------------------------------------------------------

class TriggerPassTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TriggerPassTest, KinematicBodyThroughTriggerRaisesOneEnterAndOneExitOnBothSides) {
    SceneObject* mover = Slider("Car", -5, GetParam());
    Trigger("Gate", Vector3(0, 0, 0));
    Trigger("Far", Vector3(0, 10, 0));  // never reached
    Frames(60);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Gate enter Car", "Car enter Gate"}));
    EXPECT_LT(std::fabs(mover->transform().position().x), 1.5f);  // inside the gate now
    Frames(60);
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"Gate enter Car", "Car enter Gate", "Gate exit Car", "Car exit Gate"}));
    EXPECT_GT(mover->transform().position().x, 4.0f);
}

INSTANTIATE_TEST_SUITE_P(Moves, TriggerPassTest, ::testing::Values(false, true),
                         [](const auto& instance) { return instance.param ? "MovePosition" : "Transform"; });

TEST_F(PhysicsTest, EachShapeOfACompoundBodyEntersATriggerOnItsOwn) {
    SceneObject* car = SceneObject::Create("Car");
    car->transform().position(Vector3(-6, 0, 0));
    car->AddComponent<Rigidbody>()->isKinematic(true);
    car->AddComponent<Mover>();
    car->AddComponent<Listener>();
    for (const char* name : {"Front", "Back"}) {
        SceneObject* part = SceneObject::Create(name);
        part->transform().SetParent(&car->transform(), false);
        part->transform().localPosition(Vector3(name[0] == 'F' ? 0.6f : -0.6f, 0, 0));
        Box(part, Vector3(1, 1, 1));
        part->AddComponent<Listener>();
    }
    Trigger("Pickup", Vector3(0, 0, 0), Vector3(4, 2, 2));
    EXPECT_EQ(car->GetComponentInChildren<BoxCollider>()->attachedRigidbody(), car->GetComponent<Rigidbody>());

    Frames(60);
    EXPECT_EQ(Count("Pickup enter Front"), 1);
    EXPECT_EQ(Count("Pickup enter Back"), 1);
    EXPECT_EQ(Count("Front enter Pickup"), 1);
    EXPECT_EQ(Count("Back enter Pickup"), 1);
    EXPECT_EQ(Count("Car enter Pickup"), 2);  // the body's owner hears for each of its shapes
    Frames(60);
    EXPECT_EQ(Count("Pickup exit Front"), 1);
    EXPECT_EQ(Count("Pickup exit Back"), 1);
    EXPECT_EQ(Count("Car exit Pickup"), 2);
    EXPECT_EQ(Count("Front exit Pickup"), 1);
    EXPECT_EQ(g_events.size(), 12u);
}

TEST_F(PhysicsTest, ShapesOnDescendantsCollideAsTheirBodysOwner) {
    Floor()->AddComponent<Listener>();
    SceneObject* car = SceneObject::Create("Car");
    car->transform().position(Vector3(0, 2, 0));
    car->AddComponent<Rigidbody>();
    car->AddComponent<Listener>();
    SceneObject* hull = SceneObject::Create("Hull");
    hull->transform().SetParent(&car->transform(), false);
    Box(hull, Vector3(2, 0.5f, 4));
    hull->AddComponent<Listener>();
    Frames(90);
    EXPECT_EQ(Count("Car hit Floor"), 1);
    EXPECT_EQ(Count("Floor hit Car"), 1);
    EXPECT_EQ(Count("Hull hit Floor"), 0);
    ASSERT_FALSE(g_collisions.empty());
    for (const auto& c : g_collisions) {
        if (c.receiver == "Floor") {
            EXPECT_EQ(c.collider, "Hull");
        }
    }  // the shape, with its body's object
    EXPECT_NEAR(car->transform().position().y, 0.25f, 0.05f);
    EXPECT_NEAR(hull->transform().localPosition().y, 0.0f, 1e-6f);

    // A static shape parented under the body joins it; parented away, it is static again.
    SceneObject* roof = SceneObject::Create("Roof");
    roof->transform().position(Vector3(0, 5, 0));
    Box(roof, Vector3(1, 0.2f, 1));
    Frames(2);
    EXPECT_EQ(roof->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    roof->transform().SetParent(&car->transform(), false);
    roof->transform().localPosition(Vector3(0, 0.5f, 0));
    Frames(2);
    EXPECT_EQ(roof->GetComponent<BoxCollider>()->attachedRigidbody(), car->GetComponent<Rigidbody>());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 3, 0), Vector3(0, -1, 0), 5, hit));
    EXPECT_EQ(hit.collider.get(), roof->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody.get(), car->GetComponent<Rigidbody>());
    roof->transform().SetParent(nullptr);
    roof->transform().position(Vector3(10, 5, 0));
    Frames(4);
    EXPECT_EQ(roof->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    EXPECT_NEAR(roof->transform().position().y, 5.0f, 1e-5f);  // static: stays up
}

TEST_F(PhysicsTest, DestroyedOrDisabledPartiesRaiseNothingAfterwards) {
    // A car inside a gate is destroyed: no exit reaches the gate.
    SceneObject* car = Slider("Car", -2);
    SceneObject* gate = Trigger("Gate", Vector3(0, 0, 0));
    Frames(6);
    ASSERT_EQ(Count("Gate enter Car"), 1);
    Destroy(car);
    Frames(60);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Gate enter Car", "Car enter Gate"}));

    // A disabled trigger says nothing while the next car passes; re-enabled, it notices it.
    g_events.clear();
    Slider("Second", -3);
    gate->GetComponent<BoxCollider>()->enabled(false);
    Frames(30);  // well inside by now
    EXPECT_TRUE(g_events.empty());
    gate->GetComponent<BoxCollider>()->enabled(true);
    Frames(2);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Gate enter Second", "Second enter Gate"}));

    // A body that destroys itself in its enter callback gets nothing more, and neither does
    // anyone about it.
    g_events.clear();
    SceneObject* bomb = Slider("Bomb", -10);
    bomb->AddComponent<SelfDestruct>();
    Frames(120);
    EXPECT_EQ(Count("Gate enter Bomb"), 1);
    EXPECT_EQ(Count("Gate exit Bomb"), 0);
    EXPECT_EQ(Count("Bomb exit Gate"), 0);
    EXPECT_EQ(Count("Gate exit Second"), 1);
}

TEST_F(PhysicsTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
    LogCapture log;
    Slider("Car", -3);
    SceneObject* gate = SceneObject::Create("Gate");
    Box(gate, Vector3(2, 2, 2), {}, true);
    gate->AddComponent<Thrower>();
    gate->AddComponent<Listener>();
    Frames(30);
    EXPECT_TRUE(log.Contains(LogType::Error, "pickup broke"));
    EXPECT_TRUE(log.Contains(LogType::Error, "OnTriggerEnter"));
    EXPECT_EQ(g_events, (std::vector<std::string>{"Gate enter Car", "Car enter Gate"}));
}

TEST_F(PhysicsTest, TurningAShapeIntoATriggerStopsItsCollisions) {
    Floor();
    SceneObject* wall = SceneObject::Create("Wall");
    wall->transform().position(Vector3(0, 1, 0));
    auto* box = Box(wall, Vector3(1, 2, 4));
    wall->AddComponent<Listener>();
    SceneObject* ball = SceneObject::Create("Ball");
    ball->transform().position(Vector3(-3, 0.5f, 0));
    ball->AddComponent<SphereCollider>()->radius(0.5f);
    auto* body = ball->AddComponent<Rigidbody>();
    body->velocity(Vector3(4, 0, 0));
    box->isTrigger(true);
    Frames(150);
    EXPECT_GT(ball->transform().position().x, 2.0f);  // rolled through
    EXPECT_EQ(Count("Wall enter Ball"), 1);
    EXPECT_EQ(Count("Wall hit Ball"), 0);
}

// ---- layers --------------------------------------------------------------------------

class LayerMatrixTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LayerMatrixTest, IgnoredLayersNeitherCollideNorTrigger) {
    if (GetParam()) {
        EXPECT_TRUE(Physics::LoadSettings(Json::parse(R"({"ignoreCollisions": [[11, 12]]})")));
    } else {
        Physics::IgnoreLayerCollision(11, 12);
    }
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(12, 11));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(11, 11));

    SceneObject* road = Floor("Road");
    road->layer(12);
    road->AddComponent<Listener>();
    SceneObject* car = SceneObject::Create("Car");
    car->layer(11);
    car->transform().position(Vector3(0, 2, 0));
    Box(car, Vector3(1, 1, 1));
    car->AddComponent<Rigidbody>();
    SceneObject* crate = SceneObject::Create("Crate");  // layer 0 still lands
    crate->transform().position(Vector3(3, 2, 0));
    Box(crate, Vector3(1, 1, 1));
    crate->AddComponent<Rigidbody>();
    SceneObject* gate = Trigger("Gate", Vector3(0, -2, 0));
    gate->layer(12);

    Frames(60);
    EXPECT_LT(car->transform().position().y, -3.0f);  // fell through road and gate
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(Count("Road hit Car"), 0);
    EXPECT_EQ(Count("Gate enter Car"), 0);
    EXPECT_EQ(Count("Road hit Crate"), 1);
}

INSTANTIATE_TEST_SUITE_P(Sources, LayerMatrixTest, ::testing::Values(false, true),
                         [](const auto& instance) { return instance.param ? "Settings" : "Api"; });

TEST_F(PhysicsTest, SettingsApplyTheValidKeysAndReportTheRest) {
    LogCapture log;
    EXPECT_TRUE(Physics::LoadSettings(Json::parse(R"({"gravity": [0, -20, 0], "fixedTimestep": 0.01,
                                                       "ignoreCollisions": [[11, 11]]})")));
    EXPECT_EQ(Physics::gravity(), Vector3(0, -20, 0));
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(11, 11));

    EXPECT_FALSE(Physics::LoadSettings(Json::parse(R"({"gravity": [0, "down"], "fixedTimestep": -1,
                                                        "ignoreCollisions": [[11, 40]]})")));
    EXPECT_TRUE(log.Contains(LogType::Error, "\"gravity\""));
    EXPECT_TRUE(log.Contains(LogType::Error, "\"fixedTimestep\""));
    EXPECT_TRUE(log.Contains(LogType::Error, "\"ignoreCollisions\""));
    EXPECT_EQ(Physics::gravity(), Vector3(0, -20, 0));  // all left as they were
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(11, 11));
    EXPECT_FALSE(Physics::LoadSettings(Json::array({1, 2})));
    Physics::IgnoreLayerCollision(-1, 3);
    EXPECT_TRUE(log.Contains(LogType::Error, "between 0 and 31"));

    // A replacing matrix forgets the old pairs; gravity reaches bodies already falling.
    EXPECT_TRUE(Physics::LoadSettings(Json::parse(R"({"ignoreCollisions": [[3, 4]]})")));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(11, 11));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(4, 3));
    Time::fixedDeltaTime(0.02f);
    SceneObject* o = SceneObject::Create("Body");
    Box(o, Vector3(1, 1, 1));
    auto* body = o->AddComponent<Rigidbody>();
    Physics::gravity(Vector3(0, 0, 10));
    Frames(2);
    EXPECT_NEAR(body->velocity().z, 0.2f, 1e-3f);
    EXPECT_NEAR(body->velocity().y, 0.0f, 1e-5f);
}

// ---- ray casts -----------------------------------------------------------------------

TEST_F(PhysicsTest, RayFromInsideABoxSkipsItAndFindsWhatIsBelow) {
    Floor();
    SceneObject* car = SceneObject::Create("Car");
    car->transform().position(Vector3(0, 1, 0));
    car->AddComponent<Rigidbody>()->isKinematic(true);
    Box(car, Vector3(2, 1, 4));
    Trigger("Zone", Vector3(0, 0.2f, 0), Vector3(3, 0.2f, 3));  // triggers are not hit either

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3(0, -1, 0), 5, hit));
    EXPECT_EQ(hit.object->name(), "Floor");
    EXPECT_NEAR(hit.distance, 1.0f, 1e-3f);
    EXPECT_NEAR((hit.point - Vector3(0, 0, 0)).magnitude(), 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_FALSE(hit.rigidbody);
    // The same from inside a ball sitting on the floor.
    SceneObject* ball = SceneObject::Create("Ball");
    ball->transform().position(Vector3(5, 1, 0));
    ball->AddComponent<SphereCollider>()->radius(1.0f);
    ASSERT_TRUE(Physics::Raycast(Vector3(5, 1.5f, 0), Vector3(0.2f, -1, 0), 5, hit));
    EXPECT_EQ(hit.object->name(), "Floor");
    ASSERT_TRUE(Physics::Raycast(Vector3(5, 5, 0), Vector3(0, -1, 0), 5, hit));
    EXPECT_EQ(hit.object.get(), ball);

    // From outside, the same box is hit; beyond the distance, nothing is.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -2, 0), 10, hit));  // direction is normalised
    EXPECT_EQ(hit.object.get(), car);
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0), 3.0f));
    // The layer mask leaves the car out; bad arguments hit nothing.
    car->layer(11);
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0), 10, hit, ~(1 << 11)));
    EXPECT_EQ(hit.object->name(), "Floor");
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3(), 10));
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0), -1));
    EXPECT_FALSE(Physics::Raycast(Vector3(0, NAN, 0), Vector3(0, -1, 0), 10));
    // An endless ray still measures precisely.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 100, 0), Vector3(0, -1, 0), hit));
    EXPECT_NEAR(hit.distance, 98.5f, 1e-3f);
}

TEST_F(PhysicsTest, RayOntoAnInclinedMeshReturnsItsSurfaceNormal) {
    // A ramp rising 1 in 2 along +z, built with a vertex list (no transform tilt), and the
    // same plane again through a rotated transform.
    SceneObject* ramp = SceneObject::Create("Ramp");
    auto* mesh = ramp->AddComponent<MeshCollider>();
    ASSERT_TRUE(mesh->SetMesh({{-5, 0, 0}, {5, 0, 0}, {5, 5, 10}, {-5, 5, 10}}, {0, 1, 2, 0, 2, 3}));
    const Vector3 expected = Vector3(0, 2, -1).normalized();

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(1, 10, 4), Vector3(0, -1, 0), 20, hit));
    EXPECT_EQ(hit.collider.get(), mesh);
    EXPECT_NEAR((hit.normal - expected).magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
    // From below, the normal faces the ray.
    ASSERT_TRUE(Physics::Raycast(Vector3(1, -5, 4), Vector3(0, 1, 0), 20, hit));
    EXPECT_NEAR((hit.normal + expected).magnitude(), 0.0f, 1e-4f);

    ramp->transform().position(Vector3(100, 0, 0));
    ramp->transform().eulerAngles(Vector3(0, 0, 30));
    ramp->transform().localScale(Vector3(2, 2, 2));
    ASSERT_TRUE(mesh->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 1, 2, 0, 2, 3}));
    Frames(2);
    ASSERT_TRUE(Physics::Raycast(Vector3(100, 10, 0), Vector3(0, -1, 0), 20, hit));
    const Vector3 tilted = Quaternion::Euler(0, 0, 30) * Vector3::up();
    EXPECT_NEAR((hit.normal - tilted).magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast(Vector3(100 + 12, 10, 0), Vector3(0, -1, 0), 20));  // past the scaled edge
}

// Mesh colliders with the same triangles share one collision tree, kept for a later scene;
// each still collides at its own place and scale.
TEST_F(PhysicsTest, SameTrianglesShareOneTreeAndCollideAsTheirOwn) {
    const std::vector<Vector3> quad{{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}};
    const std::vector<int> two{0, 1, 2, 0, 2, 3};
    MeshCollider::ClearUnusedTrees();
    const std::size_t builds = MeshCollider::SharedTreeBuilds();
    std::vector<SceneObject*> roads;
    for (int i = 0; i < 3; ++i) {
        SceneObject* road = SceneObject::Create("Road");
        road->transform().position(Vector3(20.0f * static_cast<float>(i), static_cast<float>(i), 0));
        road->transform().localScale(Vector3(1.0f + static_cast<float>(i), 1, 1));
        road->AddComponent<MeshCollider>()->SetMesh(quad, two);
        roads.push_back(road);
    }
    Frames(2);
    EXPECT_EQ(MeshCollider::SharedTreeBuilds() - builds, 1u);
    for (int i = 0; i < 3; ++i) {
        const float x = 20.0f * static_cast<float>(i);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Vector3(x, 10, 0), Vector3(0, -1, 0), 20, hit)) << i;
        EXPECT_NEAR(hit.point.y, static_cast<float>(i), 1e-4f);
        // The edge moves with the object's own scale.
        const float edge = 3.0f * (1.0f + static_cast<float>(i));
        EXPECT_TRUE(Physics::Raycast(Vector3(x + edge - 0.1f, 10, 0), Vector3(0, -1, 0), 20)) << i;
        EXPECT_FALSE(Physics::Raycast(Vector3(x + edge + 0.1f, 10, 0), Vector3(0, -1, 0), 20)) << i;
    }
    // A box dropped on the widest one lands on it.
    SceneObject* box = SceneObject::Create("Box");
    box->transform().position(Vector3(40 + 7, 4, 0));
    Box(box, Vector3(1, 1, 1));
    box->AddComponent<Rigidbody>();
    Frames(150);
    EXPECT_NEAR(box->transform().position().y, 2.5f, 0.05f);
    // Other triangles get their own tree; the roads of the next scene find theirs built.
    for (SceneObject* road : roads) DestroyImmediate(road);
    DestroyImmediate(box);
    SceneObject* again = SceneObject::Create("Road");
    again->AddComponent<MeshCollider>()->SetMesh(quad, two);
    SceneObject* other = SceneObject::Create("Ramp");
    other->AddComponent<MeshCollider>()->SetMesh(quad, {0, 2, 1});
    Frames(1);
    EXPECT_EQ(MeshCollider::SharedTreeBuilds() - builds, 2u);
    EXPECT_TRUE(Physics::Raycast(Vector3(1, 5, 0), Vector3(0, -1, 0), 10));
}

// Reading a body's velocity every frame (as cameras do) settles nothing; a change of
// set-up is settled once.
TEST_F(PhysicsTest, VelocityReadsDoNotRescanTheShapes) {
    Floor();
    SceneObject* car = SceneObject::Create("Car");
    car->transform().position(Vector3(0, 2, 0));
    auto* body = car->AddComponent<Rigidbody>();
    SceneObject* wheel = SceneObject::Create("Wheel");
    wheel->transform().SetParent(&car->transform(), false);
    Box(wheel, Vector3(0.5f, 0.5f, 0.5f));
    Frames(2);
    ASSERT_EQ(wheel->GetComponent<BoxCollider>()->attachedRigidbody(), body);
    const std::size_t passes = PhysicsWorld::Get().structurePasses();
    Vector3 seen;
    for (int i = 0; i < 60; ++i) {
        seen = body->velocity();
        body->angularVelocity();
        wheel->transform().localPosition(Vector3(0, 0.01f * static_cast<float>(i % 5), 0));
        Frames(1);
    }
    EXPECT_LT(seen.y, 0.0f);  // the read still follows the simulation
    EXPECT_EQ(PhysicsWorld::Get().structurePasses(), passes);
    // Taking the body away hands the wheel to the world as a static shape.
    DestroyImmediate(body);
    Frames(1);
    EXPECT_EQ(wheel->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    EXPECT_GT(PhysicsWorld::Get().structurePasses(), passes);
}

// A pool's body handed out again: set up while it was away (velocity, size, place), it
// must come back as set, and setting up many new bodies must not cost a pass over every
// shape each.
TEST_F(PhysicsTest, BodiesSetUpBeforeTheirFirstStepStartAsSetAndComeBackFromDisablingAsSetAgain) {
    Floor();
    std::vector<Rigidbody*> bodies;
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 10; ++i) {
        SceneObject* o = SceneObject::Create("Piece");
        o->transform().position(Vector3(static_cast<float>(i) * 3 - 15, 5, 0));
        boxes.push_back(Box(o, Vector3(1, 1, 1)));
        bodies.push_back(o->AddComponent<Rigidbody>());
    }
    const std::size_t passes = PhysicsWorld::Get().structurePasses();
    for (Rigidbody* b : bodies) {
        b->velocity(Vector3(10, 0, 0));
        b->angularVelocity(Vector3(0, 3, 0));
    }
    EXPECT_EQ(PhysicsWorld::Get().structurePasses(), passes);  // nothing was built for the setters
    Frames(3);                                                 // 50 ms: two or three steps
    EXPECT_EQ(PhysicsWorld::Get().structurePasses(), passes + 1);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_NEAR(bodies[i]->velocity().x, 10.0f, 0.01f) << i;
        EXPECT_NEAR(bodies[i]->angularVelocity().y, 3.0f, 0.01f) << i;
        EXPECT_GT(bodies[i]->transform().position().x, static_cast<float>(i) * 3 - 15 + 0.3f) << i;
    }

    // Away: moved, resized and given a new velocity while disabled, then back.
    SceneObject* piece = &bodies[0]->sceneObject();
    piece->SetActive(false);
    Frames(2);
    piece->transform().SetPositionAndRotation(Vector3(0, 3, 10), Quaternion::identity());
    boxes[0]->size(Vector3(2, 2, 2));
    piece->SetActive(true);
    bodies[0]->velocity(Vector3(0, 0, -4));
    EXPECT_NEAR(bodies[0]->velocity().z, -4.0f, 1e-4f);
    Frames(1);
    EXPECT_NEAR(bodies[0]->velocity().z, -4.0f, 0.01f);
    EXPECT_LT(piece->transform().position().z, 10.0f);
    // It rests on the floor at its new size: its centre one unit up, not half a unit.
    Frames(120);
    EXPECT_NEAR(piece->transform().position().y, 1.0f, 0.08f);
    EXPECT_NEAR(boxes[0]->bounds().size().y, 2.0f, 0.1f);
    EXPECT_FALSE(bodies[0]->IsSleeping() && bodies[0]->transform().position().y < 0.5f);
}

// A body put to sleep stops where it is and stays so, until a moving body lands on it or a
// velocity is set on it; Sleep does nothing to kinematic or disabled bodies.
TEST_F(PhysicsTest, ASleepingBodyStaysStillUntilSomethingWakesIt) {
    SceneObject* floor = SceneObject::Create("Floor");
    floor->transform().position(Vector3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->size(Vector3(20, 1, 20));
    auto box = [](const char* name, Vector3 at) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().position(at);
        o->AddComponent<BoxCollider>();
        return o->AddComponent<Rigidbody>();
    };
    Rigidbody* low = box("Low", Vector3(0, 0.5f, 0));
    Frames(5);
    low->velocity(Vector3(3, 0, 0));
    low->Sleep();
    EXPECT_TRUE(low->IsSleeping());
    EXPECT_EQ(low->velocity(), Vector3());
    const Vector3 at = low->transform().position();
    Frames(30);
    EXPECT_TRUE(low->IsSleeping());
    EXPECT_EQ(low->transform().position(), at);

    // A box dropped on it wakes it, and both come to rest on top of each other.
    Rigidbody* high = box("High", Vector3(0, 3, 0));
    Frames(36);  // 0.6 s: landed on it
    EXPECT_FALSE(low->IsSleeping());
    Frames(30);
    EXPECT_NEAR(high->transform().position().y, 1.5f, 0.1f);

    low->Sleep();
    high->Sleep();
    Frames(2);
    EXPECT_TRUE(low->IsSleeping());
    low->velocity(Vector3(0, 0, 2));
    EXPECT_FALSE(low->IsSleeping());
    Frames(2);
    EXPECT_GT(low->transform().position().z, at.z + 0.02f);

    Rigidbody* moved = box("Kinematic", Vector3(5, 0.5f, 0));
    moved->isKinematic(true);
    moved->Sleep();
    EXPECT_FALSE(moved->IsSleeping());
    moved->sceneObject().SetActive(false);
    moved->Sleep();  // not in the world: nothing to do
    EXPECT_FALSE(moved->IsSleeping());
}

// A body that detects no collisions falls as freely as one in empty space (through a floor,
// missed by ray casts), keeps its velocities and spin, and collides again once it is turned
// back on, also after being disabled and enabled as a pool does.
TEST_F(PhysicsTest, ABodyThatDetectsNoCollisionsFallsThroughEverythingUntilTurnedBack) {
    SceneObject* floor = SceneObject::Create("Floor");
    floor->transform().position(Vector3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->size(Vector3(20, 1, 20));
    auto box = [](const char* name, float x) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().position(Vector3(x, 3, 0));
        o->AddComponent<BoxCollider>();
        auto* b = o->AddComponent<Rigidbody>();
        b->angularDrag(0);
        return b;
    };
    Rigidbody* ghost = box("Ghost", 0);
    Rigidbody* free = box("Free", 5);  // the same flight, colliding
    Frames(2);
    ghost->detectCollisions(false);
    EXPECT_FALSE(ghost->detectCollisions());
    ghost->velocity(Vector3(1, 0, 0));
    ghost->angularVelocity(Vector3(0, 2, 0));
    free->velocity(Vector3(1, 0, 0));
    free->angularVelocity(Vector3(0, 2, 0));
    Frames(12);  // 0.2 s: both in the air, the same flight
    EXPECT_NEAR(ghost->transform().position().y, free->transform().position().y, 1e-3f);
    EXPECT_NEAR(ghost->transform().position().x + 5, free->transform().position().x, 1e-3f);
    EXPECT_NEAR(ghost->angularVelocity().y, 2.0f, 1e-3f);
    EXPECT_TRUE(Quaternion::Angle(ghost->transform().rotation(), free->transform().rotation()) < 0.5f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 10, 0), Vector3(0, -1, 0), hit));
    EXPECT_EQ(hit.object, floor);
    Frames(60);
    EXPECT_NEAR(free->transform().position().y, 0.5f, 0.1f);  // landed
    EXPECT_LT(ghost->transform().position().y, -3.0f);        // fell through
    EXPECT_EQ(PhysicsWorld::Get().contactPairCount(), 1u);

    // Back on: put above the floor again, it lands on it.
    ghost->position(Vector3(0, 2, 0));
    ghost->velocity(Vector3());
    ghost->detectCollisions(true);
    Frames(60);
    EXPECT_NEAR(ghost->transform().position().y, 0.5f, 0.1f);

    // Turned off while disabled, it is built without colliding.
    ghost->sceneObject().SetActive(false);
    ghost->detectCollisions(false);
    ghost->transform().position(Vector3(0, 2, 0));
    ghost->sceneObject().SetActive(true);
    Frames(60);
    EXPECT_LT(ghost->transform().position().y, -2.0f);
    ghost->sceneObject().SetActive(false);
    ghost->detectCollisions(true);
    ghost->transform().SetPositionAndRotation(Vector3(0, 2, 0), Quaternion::identity());
    ghost->sceneObject().SetActive(true);
    Frames(60);
    EXPECT_NEAR(ghost->transform().position().y, 0.5f, 0.1f);
}

// A body rebuilt after its shape shrank turns like a body made with the small shape: its
// inertia comes from the shapes it has now, not from the ones it had.
TEST_F(PhysicsTest, ABodyWhoseShapeShrankTurnsLikeOneMadeThatSmall) {
    Physics::gravity(Vector3());
    auto make = [](const char* name, Vector3 size, float x) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().position(Vector3(x, 0, 0));
        auto* box = o->AddComponent<BoxCollider>();
        box->size(size);
        o->AddComponent<Rigidbody>()->angularDrag(0);
        return box;
    };
    BoxCollider* shrunk = make("Shrunk", Vector3(4, 4, 4), -10);
    BoxCollider* small = make("Small", Vector3(1, 1, 1), 10);
    Frames(2);
    shrunk->size(Vector3(1, 1, 1));
    Frames(2);
    for (BoxCollider* b : {shrunk, small})
        b->GetComponent<Rigidbody>()->AddTorque(Vector3(0, 1, 0), ForceMode::Impulse);
    Frames(2);
    const float turned = shrunk->GetComponent<Rigidbody>()->angularVelocity().y;
    EXPECT_GT(turned, 1.0f);
    EXPECT_NEAR(turned, small->GetComponent<Rigidbody>()->angularVelocity().y, 1e-3f);
}

TEST_F(PhysicsTest, MalformedMeshesAreRefusedAndThePreviousMeshStays) {
    SceneObject* road = SceneObject::Create("Road");
    auto* mesh = road->AddComponent<MeshCollider>();
    ASSERT_TRUE(mesh->SetMesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {0, 1, 2}));
    LogCapture log;
    EXPECT_FALSE(mesh->SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1}));
    EXPECT_FALSE(mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}));
    EXPECT_FALSE(mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, INFINITY}}, {0, 1, 2}));
    EXPECT_EQ(log.Count(LogType::Error), 3);
    EXPECT_EQ(mesh->triangleCount(), 1);
    EXPECT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3(0, -1, 0), 2));
    // An empty mesh collides with nothing and is no error.
    EXPECT_TRUE(mesh->SetMesh({}, {}));
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 1, 0), Vector3(0, -1, 0), 2));
}

// ---- data ----------------------------------------------------------------------------

TEST_F(PhysicsTest, ShapesAndBodiesComeFromSceneFiles) {
    WriteAsset("scenes/Level.json", R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "_size": [20, 1, 20]}]},
        {"name": "Gem", "position": [0, 1, 0],
         "components": [{"type": "SphereCollider", "_radius": 0.5, "_isTrigger": true}]},
        {"name": "Crate", "position": [0, 3, 0],
         "components": [{"type": "Rigidbody", "_mass": 3},
                        {"type": "BoxCollider", "_center": [0, 0.5, 0], "_size": [1, 1, 1]},
                        {"type": "BoxCollider", "_center": [0, -0.5, 0], "_size": [1, 1, 1], "_isTrigger": true}]}]})");
    ASSERT_TRUE(SceneManager::LoadScene("Level"));
    Frames(120);
    SceneObject* crate = nullptr;
    ForEachSceneObject([&](SceneObject& o) {
        if (o.name() == "Crate") crate = &o;
    });
    ASSERT_NE(crate, nullptr);
    auto* body = crate->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(body->mass(), 3.0f);
    // Only the solid upper box rests on the floor; the trigger box below hangs into it.
    EXPECT_NEAR(crate->transform().position().y, 0.0f, 0.05f);
    std::vector<BoxCollider*> boxes;
    crate->GetComponents(boxes);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1]->isTrigger());
    const Bounds b = boxes[0]->bounds();
    EXPECT_NEAR(b.center.y, 0.5f, 0.05f);
    EXPECT_NEAR(b.size().x, 1.0f, 0.1f);
}

}  // namespace
