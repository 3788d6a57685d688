// The shipped game content: the "Game" scene and its eight levels, the game data and the
// templates they name, loaded from the real assets folder exactly as the game loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "framework/savedata/save_data_facade.h"
#include "game/destructable.h"
#include "game/end_zone.h"
#include "game/game_controller.h"
#include "game/game_data.h"
#include "game/kill_zone.h"
#include "game/level.h"
#include "game/pickup.h"
#include "game/player.h"
#include "game/road_collider.h"
#include "game/speed_gate.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/path/road_mesh.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/services/preference_store.h"
#include "support/engine_fixture.h"

using namespace platform;
using EType = GameData::EEvolutionType;

namespace {

constexpr int kRoadLayer = 12;

class Content : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PreferenceStore::SetInstancePath((_dir / "prefs.sqlite").string());
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        const std::string assets = EVOLVE_SOURCE_DIR "/assets";
        Assets::SetRoot(assets);
        std::ifstream in(assets + "/project.json");
        const Json project = Json::parse(in, nullptr, false);
        ASSERT_TRUE(project.is_object());
        ASSERT_TRUE(Physics::LoadSettings(project.value("physics", Json())));
    }
    void TearDown() override {
        Engine::Reset();
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        PreferenceStore::SetInstancePath("");
        EngineTest::TearDown();
    }

    static SceneObject* Root(const std::string& name) {
        for (SceneObject* o : SceneManager::GetActiveScene()->rootObjects())
            if (o->name() == name) return o;
        return nullptr;
    }
    static Transform* Child(SceneObject& o, const std::string& name) { return o.transform().Find(name); }

    // The first surface on the road layer straight below `from`, within `reach`.
    static bool SurfaceBelow(Vector3 from, float reach, RaycastHit& hit) {
        return Physics::Raycast(from, Vector3::down(), reach, hit, 1 << kRoadLayer);
    }
};

TEST_F(Content, TheGameSceneLoadsAndIdlesWithoutAnError) {
    LogCapture log;
    ASSERT_NE(SceneManager::LoadSceneImmediate(GameController::GAME_SCENE), nullptr);
    Frames(60);
    for (const auto& e : log.Entries())
        EXPECT_TRUE(e.type != LogType::Error && e.type != LogType::Exception) << e.message;

    GameController* gc = GameController::_pInstance();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->_pState(), EGameState::FRONT_END);
    EXPECT_EQ(gc->_pLevel(), 1);
    SceneObject* player = Root("Player");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetComponent<Player>(), nullptr);
    EXPECT_EQ(gc->_pPlayer(), player->GetComponent<Player>());
    auto* body = player->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_NE(player->transform().Find("PlayerVisual"), nullptr);
    EXPECT_NE(player->GetComponent<Player>()->_pVehicle(), nullptr);  // the first vehicle was made
    EXPECT_NE(Root("Main Camera"), nullptr);

    // The thresholds and the 24 vehicles of the eight families.
    GameData* data = gc->_pGameData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->_pEvolvePoints(), (std::vector<std::int32_t>{0, 10, 25}));
    EXPECT_GT(data->_pBaseRampPower(), 0.0f);
    EXPECT_GT(data->_pTapMultiplier(), 0.0f);
    EXPECT_GE(data->_pNumTapsForGaugeMax(), 10);
    std::set<SceneObject*> templates;
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 3; ++i) {
            SceneObject* v = data->GetVehicle(static_cast<EType>(t), i);
            EXPECT_NE(v, nullptr) << "type " << t << " vehicle " << i;
            templates.insert(v);
        }
    EXPECT_EQ(templates.size(), 24u);
}

// One row per level: the family it plays, in the order of rising difficulty.
struct LevelCase {
    int number;
    EType type;
};

class Levels : public Content, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(Levels, EachLevelIsACompleteRunFromStartToEndZone) {
    const LevelCase c = GetParam();
    ASSERT_NE(SceneManager::LoadSceneImmediate(GameController::GAME_SCENE), nullptr);
    GameController* gc = GameController::_pInstance();
    ASSERT_NE(gc, nullptr);
    ASSERT_EQ(gc->_pLevels().size(), 8u);
    // Play this level: only its root is active.
    SceneObject* root = gc->_pLevels()[static_cast<std::size_t>(c.number - 1)].get();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "Level " + std::to_string(c.number));
    for (const auto& l : gc->_pLevels()) l->SetActive(l.get() == root);
    Frames(2);  // let the physics world take the level's shapes

    auto* level = root->GetComponent<Level>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->_pEvolutionType(), c.type);
    TrackPath* track = level->_pTrackPath();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->sceneObject().name(), "Track");
    const VertexPath& path = track->path();

    // 20 to 40 seconds at the player's speed, with curves, slopes and an end along +z.
    const float speed = Root("Player")->GetComponent<Player>()->_pMoveSpeed();
    EXPECT_GE(path.length() / speed, 20.0f);
    EXPECT_LE(path.length() / speed, 40.0f);
    float minY = 1e9f, maxY = -1e9f, maxTurn = 0.0f;
    for (int i = 0; i < path.NumPoints(); ++i) {
        minY = std::min(minY, path.GetPoint(i).y);
        maxY = std::max(maxY, path.GetPoint(i).y);
        const Vector3 t = path.GetTangent(i);
        maxTurn = std::max(maxTurn, std::fabs(std::atan2(t.x, t.z)) * Mathf::Rad2Deg);
    }
    EXPECT_GT(maxY - minY, 10.0f) << "flat";
    EXPECT_GT(maxTurn, 20.0f) << "straight";
    const Vector3 end = path.GetPoint(path.NumPoints() - 1);
    EXPECT_GT(Vector3::Dot(path.GetTangent(path.NumPoints() - 1), Vector3::forward()), 0.999f);

    // The road: pieces with a built mesh and a collider on the road layer, under the whole
    // track except its jumps, which leave a gap.
    Transform* roads = Child(*root, "Road");
    ASSERT_NE(roads, nullptr);
    ASSERT_GE(roads->childCount(), 2);
    for (Transform* r : roads->children()) {
        auto* mesh = r->sceneObject().GetComponent<RoadMesh>();
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(mesh->mesh(), nullptr);
        auto* collider = r->sceneObject().GetComponent<RoadCollider>();
        ASSERT_NE(collider, nullptr);
        EXPECT_NE(collider->_pCollider(), nullptr);
        EXPECT_EQ(r->sceneObject().layer(), kRoadLayer);
    }
    int gaps = 0;
    bool overGap = false;
    RaycastHit hit;
    for (float d = 0; d < path.length(); d += 10.0f) {
        const Vector3 p = path.GetPointAtDistance(d);
        const bool road = SurfaceBelow(p + Vector3::up() * 0.5f, 1.5f, hit);
        if (!road && !overGap) ++gaps;
        overGap = !road;
    }
    EXPECT_GE(gaps, 1) << "no jump";
    EXPECT_LE(gaps, 2);

    // The ramp: found by the player's downward ray at the end of the track, from either
    // edge of the steering range; it rises, and past its lip the ray finds nothing.
    const float side = Root("Player")->GetComponent<Player>()->_pMaxLeftRight();
    for (float x : {-side, 0.0f, side}) {
        ASSERT_TRUE(SurfaceBelow(end + Vector3(x, 1, 0), 5.0f, hit)) << x;
        ASSERT_TRUE(SurfaceBelow(end + Vector3(x, 1, 3), 5.0f, hit)) << x;
        EXPECT_EQ(hit.object->name(), "Ramp");
    }
    float lipZ = end.z, lipY = end.y;
    for (float z = end.z; z < end.z + 300; z += 1.0f) {
        if (!SurfaceBelow(Vector3(end.x, lipY + 3, z), 5.0f, hit) || hit.object->name() != "Ramp") break;
        lipZ = z;
        lipY = hit.point.y;
    }
    EXPECT_GT(lipZ - end.z, 50.0f);
    EXPECT_GT(lipY - end.y, 15.0f);

    // A landing area below, from under the ramp up to the blocks, and the blocks after it.
    auto* zone = root->GetComponentInChildren<EndZone>();
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(zone->_pointsHolder, nullptr);
    if (zone->_pointsHolder->childCount() == 0) zone->Setup(end);  // the active level's is laid out already
    Frames(2);
    ASSERT_GE(zone->_points.size(), 8u);
    ASSERT_LE(zone->_points.size(), 12u);
    for (std::size_t i = 1; i < zone->_points.size(); ++i)
        EXPECT_GT(zone->_points[i]._pPoints(), zone->_points[i - 1]._pPoints());
    float surfaceY = 0;
    for (float z = lipZ + 20; z < end.z + EndZone::POINTS_START_Z +
                                      EndZone::POINTS_OFFSET_Z * static_cast<float>(zone->_points.size() - 1);
         z += 25.0f) {
        for (float x : {-side, 0.0f, side}) {
            ASSERT_TRUE(SurfaceBelow(Vector3(end.x + x, end.y + 10, z), 200.0f, hit)) << "nothing to land on at z "
                                                                                        << z - end.z;
            EXPECT_LT(hit.point.y, end.y);
            if (x == 0.0f && surfaceY == 0.0f) surfaceY = hit.point.y;
            EXPECT_NEAR(hit.point.y, surfaceY, 12.0f) << "a step in the landing surface at z " << z - end.z;
        }
    }

    // Track objects: mostly good pickups on the road, some bad ones, gates, walls, kill zones.
    std::vector<Pickup*> pickups;
    root->GetComponentsInChildren(pickups);
    int evolve = 0, devolve = 0;
    for (Pickup* p : pickups) {
        (p->_type == Pickup::EPickupType::EVOLVE ? evolve : devolve) += 1;
        const Vector3 at = p->transform().position();
        const Vector3 onPath = path.GetClosestPointOnPath(at);
        EXPECT_LT(Vector3::Distance(Vector3(at.x, 0, at.z), Vector3(onPath.x, 0, onPath.z)), side + 1.0f)
            << p->sceneObject().name() << " is off the road";
        EXPECT_NEAR(at.y, onPath.y, 8.0f) << p->sceneObject().name() << " floats or sinks";
    }
    EXPECT_GE(pickups.size(), 40u);
    EXPECT_LE(pickups.size(), 80u);
    EXPECT_GT(evolve, 2 * devolve);
    EXPECT_GE(evolve, 30);  // enough to reach the last vehicle
    EXPECT_GE(devolve, 1);
    std::vector<SpeedGate*> gates;
    std::vector<Destructable*> walls;
    std::vector<KillZone*> kills;
    root->GetComponentsInChildren(gates);
    root->GetComponentsInChildren(walls);
    root->GetComponentsInChildren(kills);
    EXPECT_GE(gates.size(), 1u);
    EXPECT_GE(walls.size(), 1u);
    EXPECT_GE(kills.size(), 1u);
    for (KillZone* k : kills) {
        // Off the ideal line: the centre of the road at that point stays clear.
        const Vector3 at = k->transform().position();
        const Vector3 onPath = path.GetClosestPointOnPath(at);
        EXPECT_GT(Vector3::Distance(Vector3(at.x, 0, at.z), Vector3(onPath.x, 0, onPath.z)), 4.0f)
            << k->sceneObject().name();
    }
}

INSTANTIATE_TEST_SUITE_P(Game, Levels,
                         ::testing::Values(LevelCase{1, EType::MAN}, LevelCase{2, EType::UTE}, LevelCase{3, EType::TRUCK},
                                           LevelCase{4, EType::CAR}, LevelCase{5, EType::FORKLIFT},
                                           LevelCase{6, EType::COP_CAR}, LevelCase{7, EType::DIRT_BIKE},
                                           LevelCase{8, EType::PLANE}),
                         [](const ::testing::TestParamInfo<LevelCase>& i) { return "Level" + std::to_string(i.param.number); });

}  // namespace
