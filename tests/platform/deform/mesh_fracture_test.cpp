// The fracture service on the real physics world: fragments that fly, fall, fade and go
// back to the pool, and what a bad request does.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "platform/core/log.h"
#include "platform/deform/mesh_fracture.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

// Breaks its own object when something hits it, as a breakable wall does.
class BreaksOnHit : public Component {
public:
    int made = -1;
    void OnCollisionEnter(const Collision&) override {
        if (made < 0) made = MeshFracture::Instance()->Break(&sceneObject());
    }
};

class MeshFractureTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Physics::ResetSettings();
        red = std::make_unique<Material>("Lit");
        red->color(Color(1, 0, 0, 1));
    }
    void TearDown() override {
        EngineTest::TearDown();
        red.reset();
    }

    // A wall 2 wide, 2 high and 0.5 thick at `position`, turned `yaw` degrees.
    SceneObject* Wall(Vector3 position, float yaw = 0) {
        SceneObject* o = SceneObject::Create("Wall");
        o->transform().SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
        o->transform().localScale({2, 2, 0.5f});
        auto* r = o->AddComponent<MeshRenderer>();
        r->primitive("box");
        r->sharedMaterial(red.get());
        o->AddComponent<BoxCollider>();
        return o;
    }

    static BreakSettings Gentle() {
        BreakSettings s;
        s.piecesX = 2;
        s.piecesY = 2;
        s.piecesZ = 1;
        s.impulse = 0.05f;  // 0.2 m/s outward: gravity soon wins
        s.upwardBias = 0;
        s.lifetime = 1.0f;
        s.fadeTime = 0.5f;
        s.layer = 9;
        return s;
    }

    std::unique_ptr<Material> red;
};

TEST_F(MeshFractureTest, FragmentsFlyFallFadeAndReturnToThePoolForTheNextBreak) {
    EXPECT_FALSE(MeshFracture::Exists());
    MeshFracture* fracture = MeshFracture::Instance();
    ASSERT_NE(fracture, nullptr);
    EXPECT_TRUE(MeshFracture::Exists());
    EXPECT_EQ(MeshFracture::Instance(), fracture);

    SceneObject* wall = Wall({0, 5, 0}, 90);
    ASSERT_EQ(fracture->Break(wall, Gentle()), 4);
    EXPECT_FALSE(wall->activeSelf());
    EXPECT_EQ(fracture->activeFragmentCount(), 4);

    std::vector<SceneObject*> pieces;
    fracture->GetActiveFragments(pieces);
    ASSERT_EQ(pieces.size(), 4u);
    std::set<int> ids;
    std::vector<Vector3> start;
    for (SceneObject* p : pieces) {
        ids.insert(p->GetInstanceID());
        start.push_back(p->transform().position());
        EXPECT_TRUE(p->activeInHierarchy());
        EXPECT_EQ(p->layer(), 9);
        ASSERT_NE(p->GetComponent<Rigidbody>(), nullptr);
        ASSERT_NE(p->GetComponent<BoxCollider>(), nullptr);
        auto* r = p->GetComponentInChildren<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sharedMaterial()->color(), Color(1, 0, 0, 1));
        // Quarters of the wall: 1 x 1 x 0.5 each, inside where the wall stood (turned, so
        // its width runs along z).
        const Vector3 size = r->transform().localScale();
        EXPECT_NEAR(size.x, 1, 1e-4f);
        EXPECT_NEAR(size.y, 1, 1e-4f);
        EXPECT_NEAR(size.z, 0.5f, 1e-4f);
        const Vector3 at = p->transform().position();
        EXPECT_NEAR(std::fabs(at.z), 0.5f, 1e-4f);
        EXPECT_NEAR(std::fabs(at.y - 5), 0.5f, 1e-4f);
        EXPECT_NEAR(at.x, 0, 1e-4f);
    }

    Frames(30);  // half a second: falling, and spreading away from the centre
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Vector3 at = pieces[i]->transform().position();
        EXPECT_LT(at.y, start[i].y - 0.5f) << "piece " << i;
        EXPECT_GT(std::fabs(at.z), std::fabs(start[i].z)) << "piece " << i;
        EXPECT_LT(pieces[i]->GetComponent<Rigidbody>()->velocity().y, -3.0f);
    }
    Frames(15);  // 0.75 s: into the last half second, shrinking
    for (SceneObject* p : pieces)
        EXPECT_LT(p->GetComponentInChildren<MeshRenderer>()->transform().localScale().x, 0.6f);

    Frames(20);  // past the one-second lifetime
    EXPECT_EQ(fracture->activeFragmentCount(), 0);
    EXPECT_EQ(fracture->pooledFragmentCount(), 4);
    for (SceneObject* p : pieces) EXPECT_FALSE(p->activeSelf());
    EXPECT_EQ(PhysicsWorld::Get().bodyCount(), 0u);

    // The next break is served from the pool, fresh: full size, at the new wall.
    SceneObject* second = Wall({20, 3, 0});
    ASSERT_EQ(fracture->Break(second, Gentle()), 4);
    EXPECT_EQ(fracture->createdFragmentCount(), 4);
    pieces.clear();
    fracture->GetActiveFragments(pieces);
    for (SceneObject* p : pieces) {
        EXPECT_EQ(ids.count(p->GetInstanceID()), 1u);
        EXPECT_NEAR(p->GetComponentInChildren<MeshRenderer>()->transform().localScale().x, 1, 1e-4f);
        EXPECT_NEAR(p->transform().position().x, 20, 0.5f + 1e-4f);
        EXPECT_NEAR(p->GetComponent<Rigidbody>()->velocity().magnitude(), 0.2f, 1e-3f);
    }
    EXPECT_EQ(PhysicsWorld::Get().bodyCount(), 4u);
}

TEST_F(MeshFractureTest, AWallBreaksFromInsideItsOwnCollisionCallback) {
    SceneObject* wall = Wall({0, 0, 0});
    auto* breaker = wall->AddComponent<BreaksOnHit>();
    // Fragments on their own layer that does not collide with the ball's.
    MeshFracture::Instance()->defaultSettings().layer = 9;
    Physics::IgnoreLayerCollision(8, 9);
    SceneObject* ball = SceneObject::Create("Ball");
    ball->layer(8);
    ball->transform().position({0, 2, 0});
    ball->AddComponent<Rigidbody>();
    ball->AddComponent<BoxCollider>()->size({0.5f, 0.5f, 0.5f});
    Frames(60);
    EXPECT_EQ(breaker->made, 27);
    EXPECT_FALSE(wall->activeSelf());
    EXPECT_GT(MeshFracture::Instance()->activeFragmentCount(), 0);
    // The wall's shape left with it and the fragments let the ball by: it falls on through.
    EXPECT_LT(ball->transform().position().y, 0.0f);
}

TEST_F(MeshFractureTest, APlacedServiceIsTheInstanceAndAFullPoolTakesBackTheOldest) {
    SceneObject* o = SceneObject::Create("Effects");
    auto* placed = o->AddComponent<MeshFracture>();
    EXPECT_TRUE(MeshFracture::Exists());
    EXPECT_EQ(MeshFracture::Instance(), placed);
    placed->poolLimit(5);

    EXPECT_EQ(placed->Break(Wall({0, 0, 0}), Gentle()), 4);
    std::vector<SceneObject*> first;
    placed->GetActiveFragments(first);
    Frames(1);
    EXPECT_EQ(placed->Break(Wall({5, 0, 0}), Gentle()), 4);
    EXPECT_EQ(placed->createdFragmentCount(), 5);
    EXPECT_EQ(placed->activeFragmentCount(), 5);
    // Three of the first wall's pieces were taken early, oldest first.
    int stillFlying = 0;
    for (SceneObject* p : first) stillFlying += p->transform().position().x < 2.5f && p->activeSelf() ? 1 : 0;
    EXPECT_EQ(stillFlying, 1);
    // One break bigger than the whole pool puts out what the pool holds.
    BreakSettings big = Gentle();
    big.piecesX = big.piecesY = big.piecesZ = 3;
    EXPECT_EQ(placed->Break(Wall({-5, 0, 0}), big), 5);
    EXPECT_EQ(placed->createdFragmentCount(), 5);

    placed->ReclaimAll();
    EXPECT_EQ(placed->activeFragmentCount(), 0);
    // The service goes with its scene; a new one is made on demand.
    DestroyImmediate(o);
    EXPECT_FALSE(MeshFracture::Exists());
    EXPECT_NE(MeshFracture::Instance(), nullptr);
}

TEST_F(MeshFractureTest, HidingOnlyTheRenderersKeepsTheObjectRunning) {
    SceneObject* wall = Wall({0, 0, 0});
    BreakSettings s = Gentle();
    s.hide = BreakHide::Renderers;
    s.layer = -1;
    wall->layer(4);
    EXPECT_EQ(MeshFracture::Instance()->Break(wall, s), 4);
    EXPECT_TRUE(wall->activeSelf());
    EXPECT_FALSE(wall->GetComponent<MeshRenderer>()->enabled());
    std::vector<SceneObject*> pieces;
    MeshFracture::Instance()->GetActiveFragments(pieces);
    for (SceneObject* p : pieces) EXPECT_EQ(p->layer(), 4);  // the object's own layer
}

TEST_F(MeshFractureTest, NothingToBreakIsReportedAndChangesNothing) {
    MeshFracture* fracture = MeshFracture::Instance();
    LogCapture log;
    EXPECT_EQ(fracture->Break(nullptr, Gentle()), 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "no object to break"));

    SceneObject* empty = SceneObject::Create("Empty");
    EXPECT_EQ(fracture->Break(empty, Gentle()), 0);
    EXPECT_TRUE(log.Contains("draws no mesh"));
    EXPECT_TRUE(empty->activeSelf());

    SceneObject* wall = Wall({0, 0, 0});
    ASSERT_EQ(fracture->Break(wall), 27);  // the default 3 x 3 x 3
    EXPECT_EQ(fracture->Break(wall), 0);   // already broken
    EXPECT_TRUE(log.Contains("not active"));

    // Nonsense settings are brought into range rather than trusted.
    BreakSettings odd = Gentle();
    odd.piecesX = -3;
    odd.piecesY = 1000;
    odd.piecesZ = 0;
    odd.fragmentMass = -1;
    odd.lifetime = std::numeric_limits<float>::quiet_NaN();
    odd.layer = 99;
    EXPECT_EQ(fracture->Break(Wall({3, 0, 0}), odd), 16);
    Frames(2);
    std::vector<SceneObject*> pieces;
    fracture->GetActiveFragments(pieces);
    for (SceneObject* p : pieces) EXPECT_TRUE(std::isfinite(p->transform().position().y));
}

TEST_F(MeshFractureTest, APlacedServiceReadsItsSettingsFromData) {
    WriteAsset("materials/Blue.json", R"({"type": "Material", "_shader": "Lit", "_color": [0, 0, 1, 1]})");
    WriteAsset("scenes/Walls.json", R"({"objects": [
        {"name": "Fracture", "components": [{"type": "MeshFracture", "_poolLimit": 50,
            "_defaultSettings": {"piecesX": 2, "piecesY": 1, "piecesZ": 1, "layer": 12, "lifetime": 0.5}}]},
        {"name": "Wall", "components": [{"type": "MeshRenderer", "_primitive": "box",
            "_materials": [{"asset": "materials/Blue.json"}]}]}]})");
    SceneManager::LoadScene("Walls");
    Frames(1);
    ASSERT_TRUE(MeshFracture::Exists());
    MeshFracture* fracture = MeshFracture::Instance();
    EXPECT_EQ(fracture->sceneObject().name(), "Fracture");
    EXPECT_EQ(fracture->poolLimit(), 50);
    SceneObject* wall = nullptr;
    ForEachSceneObject([&](SceneObject& o) {
        if (o.name() == "Wall") wall = &o;
    });
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(fracture->Break(wall), 2);
    std::vector<SceneObject*> pieces;
    fracture->GetActiveFragments(pieces);
    for (SceneObject* p : pieces) {
        EXPECT_EQ(p->layer(), 12);
        EXPECT_EQ(p->GetComponentInChildren<MeshRenderer>()->sharedMaterial()->color(), Color(0, 0, 1, 1));
    }
    Frames(35);
    EXPECT_EQ(fracture->activeFragmentCount(), 0);
}

// A reloaded scene's service takes over the pool its last service made: no fragment is made
// again, however often the scene comes back.
TEST_F(MeshFractureTest, AReloadedSceneBreaksWithTheFragmentsTheLastOneMade) {
    WriteAsset("scenes/Walls.json", R"({"objects": [
        {"name": "Fracture", "components": [{"type": "MeshFracture", "_prewarm": 6,
            "_defaultSettings": {"piecesX": 2, "piecesY": 2, "piecesZ": 1, "layer": 9, "lifetime": 0.5}}]},
        {"name": "Wall", "components": [{"type": "MeshRenderer", "_primitive": "box"}]}]})");
    auto wallOf = [] {
        SceneObject* wall = nullptr;
        ForEachSceneObject([&](SceneObject& o) {
            if (o.name() == "Wall") wall = &o;
        });
        return wall;
    };
    auto holders = [] {
        int n = 0;
        ForEachSceneObject([&](SceneObject& o) { n += o.name() == "Fragments" ? 1 : 0; });
        return n;
    };
    ASSERT_NE(SceneManager::LoadSceneImmediate("Walls"), nullptr);
    MeshFracture* first = MeshFracture::Instance();
    EXPECT_EQ(first->prewarm(), 6);
    EXPECT_EQ(first->createdFragmentCount(), 6);
    EXPECT_EQ(first->pooledFragmentCount(), 6);
    ASSERT_EQ(first->Break(wallOf()), 4);
    Frames(5);  // reloaded with fragments in flight
    for (int reload = 0; reload < 3; ++reload) {
        SceneManager::LoadScene("Walls");
        Frames(1);
        MeshFracture* fracture = MeshFracture::Instance();
        EXPECT_EQ(fracture->createdFragmentCount(), 0) << reload;
        EXPECT_EQ(fracture->activeFragmentCount(), 0) << reload;
        EXPECT_EQ(fracture->pooledFragmentCount(), 6) << reload;
        EXPECT_EQ(holders(), 1) << reload;
        ASSERT_EQ(fracture->Break(wallOf()), 4) << reload;
        std::vector<SceneObject*> pieces;
        fracture->GetActiveFragments(pieces);
        for (SceneObject* p : pieces) EXPECT_EQ(p->layer(), 9);
        Frames(40);
        EXPECT_EQ(fracture->activeFragmentCount(), 0) << reload;
    }
    // A reset takes everything, the kept pool too.
    Engine::Reset();
    EXPECT_EQ(holders(), 0);
    MeshFracture* fresh = MeshFracture::Instance();
    EXPECT_EQ(fresh->pooledFragmentCount(), 0);
}

// Fragments on a layer of their own land on the floor the break puts under them, not on the
// scene's shapes, which their layer does not meet; the floor goes once the break is over and
// serves the next.
TEST_F(MeshFractureTest, FragmentsOnTheirOwnLayerLandOnTheFloorPutUnderTheBreak) {
    Physics::IgnoreLayerCollision(9, 0);
    SceneObject* road = SceneObject::Create("Road");  // layer 0: the fragments fall through it
    road->transform().position(Vector3(0, -0.5f, 0));
    road->AddComponent<BoxCollider>()->size(Vector3(100, 1, 100));
    SceneObject* wall = Wall(Vector3(0, 1, 0), 30);  // its bottom on the road
    MeshFracture* fracture = MeshFracture::Instance();
    BreakSettings s = Gentle();
    s.lifetime = 2.0f;
    s.groundSize = Vector3(6, 1, 6);
    auto lowest = [&] {
        std::vector<SceneObject*> pieces;
        fracture->GetActiveFragments(pieces);
        float y = 1e9f;
        for (SceneObject* p : pieces) y = std::min(y, p->transform().position().y);
        return y;
    };
    ASSERT_EQ(fracture->Break(wall, s), 4);
    EXPECT_EQ(fracture->activeGroundCount(), 1);
    Frames(60);
    // Half a unit high pieces resting on the floor's top at the road's height.
    EXPECT_NEAR(lowest(), 0.45f, 0.1f);
    Frames(70);
    EXPECT_EQ(fracture->activeFragmentCount(), 0);
    EXPECT_EQ(fracture->activeGroundCount(), 0);

    // Without a floor they fall through the road.
    wall->SetActive(true);
    s.groundSize = Vector3();
    ASSERT_EQ(fracture->Break(wall, s), 4);
    EXPECT_EQ(fracture->activeGroundCount(), 0);
    Frames(60);
    EXPECT_LT(lowest(), -2.0f);
    Frames(70);

    // The next break with a floor takes the one made before.
    wall->SetActive(true);
    s.groundSize = Vector3(6, 1, 6);
    ASSERT_EQ(fracture->Break(wall, s), 4);
    Frames(60);
    EXPECT_NEAR(lowest(), 0.45f, 0.1f);
    EXPECT_EQ(fracture->groundCount(), 1);
}

// Fragments that come to rest sleep for the rest of their life (a heap of them costs the
// physics step nothing), and the pool's next break puts them out awake again.
TEST_F(MeshFractureTest, FragmentsAtRestSleepAndTheNextBreakWakesThem) {
    Physics::IgnoreLayerCollision(9, 0);
    SceneObject* wall = Wall(Vector3(0, 1, 0));
    MeshFracture* fracture = MeshFracture::Instance();
    BreakSettings s = Gentle();
    s.lifetime = 4.0f;
    s.groundSize = Vector3(6, 1, 6);
    std::vector<SceneObject*> pieces;
    auto sleeping = [&] {
        pieces.clear();
        fracture->GetActiveFragments(pieces);
        int n = 0;
        for (SceneObject* p : pieces) n += p->GetComponent<Rigidbody>()->IsSleeping() ? 1 : 0;
        return n;
    };
    auto still = [&] {
        for (SceneObject* p : pieces) {
            auto* body = p->GetComponent<Rigidbody>();
            if (body->velocity().magnitude() > 0.5f || body->angularVelocity().magnitude() > 1.0f) return false;
        }
        return true;
    };
    for (int round = 0; round < 2; ++round) {
        wall->SetActive(true);
        ASSERT_EQ(fracture->Break(wall, s), 4) << round;
        Frames(10);  // still falling
        EXPECT_EQ(sleeping(), 0) << round;
        int frames = 10;
        while (frames < 180 && !still()) Frames(1), ++frames;
        ASSERT_TRUE(still()) << round;
        // Asleep half a second after the heap came to rest, long before the world's own two
        // seconds at rest would pass.
        Frames(30);
        EXPECT_EQ(sleeping(), 4) << round;
        std::vector<Vector3> at;
        for (SceneObject* p : pieces) at.push_back(p->transform().position());
        EXPECT_LT(at[0].y, 1.0f) << round;
        Frames(20);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            EXPECT_EQ(pieces[i]->transform().position(), at[i]) << round << " piece " << i;
        Frames(240 - frames - 50 + 10);
        EXPECT_EQ(fracture->activeFragmentCount(), 0) << round;
    }
}

// Fragments that fly past the sides of their floor stop colliding and fall on under gravity;
// the ones that land on it keep colliding.
TEST_F(MeshFractureTest, FragmentsClearOfTheirFloorFallOnWithoutColliding) {
    Physics::IgnoreLayerCollision(9, 0);
    SceneObject* wall = Wall(Vector3(0, 1, 0));
    MeshFracture* fracture = MeshFracture::Instance();
    BreakSettings s = Gentle();
    s.piecesX = 4;
    s.piecesY = 1;
    s.impulse = 2.0f;  // 8 m/s outward along the wall's width
    s.randomness = 0;
    s.spin = 0;
    s.lifetime = 3.0f;
    s.groundSize = Vector3(3, 1, 3);  // narrower than the burst: the pieces fly past its sides
    ASSERT_EQ(fracture->Break(wall, s), 4);
    std::vector<SceneObject*> pieces;
    fracture->GetActiveFragments(pieces);
    ASSERT_EQ(pieces.size(), 4u);
    Frames(1);
    for (SceneObject* p : pieces) EXPECT_TRUE(p->GetComponent<Rigidbody>()->detectCollisions());
    Frames(60);  // 1 s: 8 units out, well past the floor's sides, and falling on below its top
    for (SceneObject* p : pieces) {
        EXPECT_FALSE(p->GetComponent<Rigidbody>()->detectCollisions());
        EXPECT_GT(std::fabs(p->transform().position().x), 6.0f);
        EXPECT_LT(p->transform().position().y, -2.0f);
    }
    Frames(130);
    EXPECT_EQ(fracture->activeFragmentCount(), 0);

    // The pool's next break puts them out colliding again.
    wall->SetActive(true);
    s.impulse = 0.05f;
    ASSERT_EQ(fracture->Break(wall, s), 4);
    Frames(60);
    fracture->GetActiveFragments(pieces);
    for (SceneObject* p : pieces) {
        EXPECT_TRUE(p->GetComponent<Rigidbody>()->detectCollisions());
        // On the floor (standing or toppled), not through it.
        EXPECT_GT(p->transform().position().y, 0.2f);
        EXPECT_LT(p->transform().position().y, 1.0f);
    }
}

}  // namespace
