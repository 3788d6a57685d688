// The shipped game content: the "Game" scene and its eight levels, the game data and the
// templates they name, loaded from the real assets folder exactly as the game loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#include "game/game_test_support.h"
#include "game/kill_zone.h"
#include "game/level.h"
#include "game/pickup.h"
#include "game/player.h"
#include "game/points_block.h"
#include "game/road_collider.h"
#include "game/speed_gate.h"
#include "game/vehicle.h"
#include "platform/app/screen.h"
#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/deform/mesh_fracture.h"
#include "platform/input/input_simulator.h"
#include "platform/path/road_mesh.h"
#include "platform/physics/box_collider.h"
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
        ASSERT_TRUE(gametest::UseShippedAssets());
    }
    // A fresh engine and save data within one test, as at its start.
    static void Restart() {
        Engine::Reset();
        Time::SetDeterministic(true);
        Random::InitState(1);
        QuarroEngine::SaveData::SaveDataFacade::ResetForTests();
        ASSERT_TRUE(gametest::UseShippedAssets());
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
    EXPECT_TRUE(MeshFracture::Exists());  // walls break into fragments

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

class Levels : public Content, public ::testing::WithParamInterface<LevelCase> {
protected:
    // Loads the game scene on the level, as the saved level index makes it; null on failure.
    static GameController* LoadLevel(int number) {
        QuarroEngine::SaveData::SaveDataFacade::SetInt(GameController::LEVEL_SAVE_KEY, number - 1);
        if (!SceneManager::LoadSceneImmediate(GameController::GAME_SCENE)) return nullptr;
        GameController* gc = GameController::_pInstance();
        return gc && gc->_pLevel() == number && gc->_pTrackPath() && gc->_pPlayer() ? gc : nullptr;
    }
};

TEST_P(Levels, HoldsACurvedTrackARoadARampAnEndZoneAndTrackObjects) {
    const LevelCase c = GetParam();
    GameController* gc = LoadLevel(c.number);
    ASSERT_NE(gc, nullptr);
    ASSERT_EQ(gc->_pLevels().size(), 8u);
    SceneObject* root = gc->_pLevels()[static_cast<std::size_t>(c.number - 1)].get();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "Level " + std::to_string(c.number));
    for (const auto& l : gc->_pLevels()) EXPECT_EQ(l->activeSelf(), l.get() == root) << l->name();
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
    // From just past the road's end, where the road and the ramp's start overlap.
    for (float z = end.z + 3; z < end.z + 300; z += 1.0f) {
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
    EXPECT_EQ(gc->_pEndZone(), zone);
    ASSERT_EQ(zone->_pointsHolder->childCount(), static_cast<int>(zone->_points.size()));  // laid out at the start
    ASSERT_GE(zone->_points.size(), 8u);
    ASSERT_LE(zone->_points.size(), 12u);
    for (std::size_t i = 1; i < zone->_points.size(); ++i) {
        EXPECT_GT(zone->_points[i]._pPoints(), zone->_points[i - 1]._pPoints());
        const Color a = zone->_points[i]._pColour(), b = zone->_points[i - 1]._pColour();
        EXPECT_GT(std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b), 0.1f) << "block " << i;
    }
    float surfaceY = 0;
    bool haveSurface = false;
    for (float z = lipZ + 20;
         z < end.z + EndZone::POINTS_START_Z + EndZone::POINTS_OFFSET_Z * static_cast<float>(zone->_points.size() - 1);
         z += 25.0f) {
        for (float x : {-side, 0.0f, side}) {
            ASSERT_TRUE(SurfaceBelow(Vector3(end.x + x, end.y + 10, z), 200.0f, hit))
                << "nothing to land on at z " << z - end.z;
            EXPECT_LT(hit.point.y, end.y);
            if (!haveSurface) surfaceY = hit.point.y;
            haveSurface = true;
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
    // Each kill zone lies on the road and leaves a lane beside it wide enough for the
    // level's biggest vehicle at its biggest (the end of its scale range).
    SceneObject* biggest = gc->_pGameData()->GetVehicle(c.type, GameData::MAX_EVOLVE_INDEX);
    ASSERT_NE(biggest, nullptr);
    auto* bigBox = biggest->GetComponent<BoxCollider>();
    auto* bigVehicle = biggest->GetComponent<Vehicle>();
    ASSERT_TRUE(bigBox && bigVehicle);
    const float bigHalf = bigBox->size().x * bigVehicle->_scale.y * 0.5f;
    for (KillZone* k : kills) {
        const Vector3 at = k->transform().position();
        const float d = path.GetClosestDistanceAlongPath(at);
        const Vector3 right = Vector3::Cross(Vector3::up(), path.GetDirectionAtDistance(d)).normalized();
        const float offset = std::fabs(Vector3::Dot(at - path.GetPointAtDistance(d), right));
        auto* box = k->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr) << k->sceneObject().name();
        const float half = box->size().x * 0.5f;
        EXPECT_LE(offset + half, 18.5f) << k->sceneObject().name() << " hangs off the road";
        EXPECT_GE(offset - half + side - bigHalf, 1.0f) << k->sceneObject().name() << " leaves no way past";
    }
}

// Plays a run with nothing but the pointer, as a finger would: with `steer` it drags
// towards the nearest good pickup ahead unless that line crosses a kill zone; on the ramp
// it taps at a steady rate; then it lets the vehicle fly and land.
class Driver {
public:
    // `steer` false: the finger never drags (the vehicle runs down the middle). `tapFrames`:
    // frames from one ramp tap to the next (0: no taps).
    Driver(GameController& gc, bool steer, int tapFrames)
            : _gc(gc), _player(*gc._pPlayer()), _steer(steer), _tapFrames(tapFrames) {
        const VertexPath& path = gc._pTrackPath()->path();
        std::vector<Pickup*> pickups;
        std::vector<KillZone*> kills;
        SceneObject& level = gc._pLevelComponent()->sceneObject();
        level.GetComponentsInChildren(pickups);
        level.GetComponentsInChildren(kills);
        for (Pickup* p : pickups)
            if (p->_type == Pickup::EPickupType::EVOLVE) _good.push_back(Locate(path, p->sceneObject()));
        for (KillZone* k : kills) _danger.push_back(Locate(path, k->sceneObject()));
        auto nearer = [](const Spot& a, const Spot& b) { return a.distance < b.distance; };
        std::sort(_good.begin(), _good.end(), nearer);
        std::sort(_danger.begin(), _danger.end(), nearer);
        _centre = Vector2(static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f);
        // The steering gains below were set on a 960-pixel-high screen; a finger moves
        // proportionally less on a smaller one (a render test may have left a small window).
        _pixelScale = static_cast<float>(Screen::height()) / 960.0f;
    }

    // Queues this frame's input.
    void Update() {
        ++_frame;
        switch (_gc._pState()) {
            case EGameState::FOLLOW_PLAYER:
                if (_steer) Steer();
                break;
            case EGameState::RAMP: Tap(); break;
            default: Lift(); break;
        }
    }

private:
    struct Spot {
        float distance = 0;  // along the track
        float offset = 0;    // to the right of the centre line
        float halfWidth = 0;
        float halfLength = 0;
    };

    static Spot Locate(const VertexPath& path, SceneObject& o) {
        Spot s;
        const Vector3 at = o.transform().position();
        s.distance = path.GetClosestDistanceAlongPath(at);
        const Vector3 right = Vector3::Cross(Vector3::up(), path.GetDirectionAtDistance(s.distance)).normalized();
        s.offset = Vector3::Dot(at - path.GetPointAtDistance(s.distance), right);
        if (auto* box = o.GetComponent<BoxCollider>()) {
            const Vector3 size = Vector3::Scale(box->size(), o.transform().lossyScale());
            s.halfWidth = size.x * 0.5f;
            s.halfLength = size.z * 0.5f;
        }
        return s;
    }

    // Half the sideways extent of the vehicle's box, turned 15 degrees: it yaws a little
    // behind the track in the turns.
    float VehicleHalfWidth() const {
        Vehicle* v = _player._pVehicle();
        auto* box = v ? v->GetComponent<BoxCollider>() : nullptr;
        if (!box) return 3.0f;
        const Vector3 size = Vector3::Scale(box->size(), v->transform().lossyScale());
        return 0.5f * (size.x * 0.966f + size.z * 0.259f);
    }

    void Steer() {
        const float d = _player._pDistanceTravelled();
        const float x = _player._pVisualHolder()->localPosition().x;
        const float limit = _player._pMaxLeftRight();
        float target = 0;
        for (const Spot& s : _good) {
            if (s.distance > d + 12.0f && s.distance < d + 90.0f) {
                target = std::clamp(s.offset, -limit, limit);
                break;
            }
        }
        // Keep clear of every kill zone close ahead or alongside: of the free lines (the
        // wanted one, the edges of the zones, the limits) take the one nearest the wanted.
        const float half = VehicleHalfWidth() + 1.5f;
        int bands = 0;
        for (const Spot& k : _danger) {
            if (k.distance + k.halfLength + 10.0f < d || k.distance - k.halfLength - 140.0f > d) continue;
            if (bands == kMaxBands) break;
            _lo[bands] = k.offset - k.halfWidth - half;
            _hi[bands] = k.offset + k.halfWidth + half;
            ++bands;
        }
        auto free = [&](float line) {
            for (int i = 0; i < bands; ++i)
                if (line > _lo[i] && line < _hi[i]) return false;
            return true;
        };
        if (!free(target)) {
            // No free line at all: hug the side away from the nearest zone.
            float best = bands > 0 ? (_lo[0] + _hi[0] > 0 ? -limit : limit) : target;
            float bestCost = Mathf::Infinity;
            auto consider = [&](float line) {
                line = std::clamp(line, -limit, limit);
                if (free(line) && std::fabs(line - target) < bestCost) {
                    best = line;
                    bestCost = std::fabs(line - target);
                }
            };
            consider(-limit);
            consider(limit);
            for (int i = 0; i < bands; ++i) {
                consider(_lo[i]);
                consider(_hi[i]);
            }
            target = best;
        }
        if (!_pressed) {
            _pointer = _centre;
            InputSimulator::PointerDown(_pointer);
            _pressed = true;
            return;
        }
        // Damped: the vehicle keeps sliding for a few steps after the finger stops.
        const float pixels = std::clamp((target - x) * 5.0f - (x - _lastX) * 25.0f, -40.0f, 40.0f) * _pixelScale;
        _lastX = x;
        _pointer.x += pixels;
        if (std::fabs(_pointer.x - _centre.x) > _centre.x * 0.9f) {
            // Out of room on the screen: lift the finger and put it down again.
            InputSimulator::PointerUp(_pointer);
            _pressed = false;
            return;
        }
        InputSimulator::PointerMove(_pointer);
    }

    void Tap() {
        if (_pressed) {
            InputSimulator::PointerUp(_pointer);
            _pressed = false;
        } else if (_tapFrames > 0 && _frame >= _nextTap) {
            InputSimulator::PointerDown(_centre);
            _pointer = _centre;
            _pressed = true;
            _nextTap = _frame + _tapFrames;
        }
    }

    void Lift() {
        if (!_pressed) return;
        InputSimulator::PointerUp(_pointer);
        _pressed = false;
    }

    GameController& _gc;
    Player& _player;
    bool _steer;
    int _tapFrames;
    std::vector<Spot> _good;
    std::vector<Spot> _danger;
    static constexpr int kMaxBands = 8;
    float _lo[kMaxBands] = {};
    float _hi[kMaxBands] = {};
    Vector2 _centre;
    float _pixelScale = 1;
    Vector2 _pointer;
    bool _pressed = false;
    float _lastX = 0;
    int _frame = 0;
    int _nextTap = 0;
};

// What one run did.
struct Outcome {
    std::vector<EGameState> states;
    double rampAt = 0, launchAt = 0, endAt = 0;  // seconds from the start
    int topVehicle = 0;
    int vehicle = 0;  // at the launch
    int taps = 0;
    int reward = 0;
    Vector3 rest;                    // where the body came to rest, from the end of the track
    float distance = 0, offset = 0;  // the player's last place on the track
};

constexpr double kStep = 0.02;  // frames of one physics step
constexpr int kTapFrames = 6;   // a tap every 0.12 s: about eight a second

// Plays the level loaded in `gc` from the start button to a win or a loss (or a minute).
Outcome Play(GameController& gc, bool steer, int tapFrames) {
    Player& player = *gc._pPlayer();
    const VertexPath& path = gc._pTrackPath()->path();
    const Vector3 end = path.GetPoint(path.NumPoints() - 1);
    Engine::StepFrames(5, kStep);
    gc.SwitchGameState(EGameState::FOLLOW_PLAYER);  // what the front end's start button does
    Driver driver(gc, steer, tapFrames);
    Outcome run;
    run.states.push_back(gc._pState());
    for (int frame = 1; frame <= 60 * 50; ++frame) {
        driver.Update();
        Engine::StepFrames(1, kStep);
        run.topVehicle = std::max(run.topVehicle, player._pVehicleIndex());
        run.distance = player._pDistanceTravelled();
        run.offset = player._pVisualHolder()->localPosition().x;
        const EGameState state = gc._pState();
        if (state == run.states.back()) continue;
        run.states.push_back(state);
        const double t = frame * kStep;
        if (state == EGameState::RAMP) run.rampAt = t;
        if (state == EGameState::LAUNCH) {
            run.launchAt = t;
            run.vehicle = player._pVehicleIndex();
        }
        if (state == EGameState::GAME_WIN || state == EGameState::GAME_OVER) {
            run.endAt = t;
            break;
        }
    }
    run.taps = gc._pPowerTapCount();
    run.reward = gc._pPoints();
    run.rest = player._pBody()->position() - end;
    return run;
}

const std::vector<EGameState> kWin{EGameState::FOLLOW_PLAYER, EGameState::RAMP, EGameState::LAUNCH,
                                   EGameState::GAME_WIN};

TEST_P(Levels, ACarefulRunClimbsTheRampFliesAndLandsOnAScoredBlock) {
    const LevelCase c = GetParam();
    LogCapture log;
    GameController* gc = LoadLevel(c.number);
    ASSERT_NE(gc, nullptr);
    const Outcome run = Play(*gc, true, kTapFrames);
    ASSERT_EQ(run.states, kWin) << "ended at " << run.distance << " along the track, " << run.offset
                                << " to the side, vehicle " << run.topVehicle;
    EXPECT_GE(run.rampAt, 20.0);
    EXPECT_LE(run.rampAt, 40.0);
    EXPECT_GE(run.topVehicle, 1) << "never evolved";
    EXPECT_GE(run.taps, 5);
    EXPECT_GT(run.endAt - run.launchAt, 3.0) << "a flight too short to enjoy";
    // Every wall stands across the whole road: the run broke them all.
    std::vector<Destructable*> walls;
    gc->_pLevelComponent()->sceneObject().GetComponentsInChildren(walls);
    for (Destructable* w : walls) EXPECT_TRUE(w->_pIsDestroyed()) << w->sceneObject().name() << " still stands";

    // At rest on a block of the end zone, which paid the reward (or, resting across two
    // blocks, its neighbour did).
    EXPECT_GE(run.rest.z, EndZone::POINTS_START_Z - EndZone::POINTS_OFFSET_Z * 0.5f);
    EXPECT_LE(run.rest.z, EndZone::POINTS_START_Z + EndZone::POINTS_OFFSET_Z * 9.5f);
    // (Probed inside the rails: a vehicle may come to rest leaning on one.)
    Vector3 at = gc->_pPlayer()->_pBody()->position();
    at.x -= run.rest.x - std::clamp(run.rest.x, -15.0f, 15.0f);
    RaycastHit hit;
    ASSERT_TRUE(SurfaceBelow(at + Vector3::up() * 10.0f, 40.0f, hit))
        << "nothing under the vehicle at " << run.rest.x << ", " << run.rest.y << ", " << run.rest.z << " from the end";
    PointsBlock* block = hit.object ? hit.object->GetComponentInParent<PointsBlock>() : nullptr;
    ASSERT_NE(block, nullptr) << "resting on " << (hit.object ? hit.object->name() : "nothing") << " at " << run.rest.x
                              << ", " << run.rest.y << ", " << run.rest.z << " from the end";
    const auto& points = gc->_pEndZone()->_points;
    auto indexOf = [&](int score) {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i]._pPoints() == score) return static_cast<int>(i);
        return -100;
    };
    EXPECT_GT(run.reward, 0);
    EXPECT_LE(std::abs(indexOf(run.reward) - indexOf(block->_pPoints())), 1)
        << "reward " << run.reward << ", resting on " << block->_pPoints();
    for (const auto& e : log.Entries())
        EXPECT_TRUE(e.type != LogType::Error && e.type != LogType::Exception) << e.message;
    std::printf("level %d: ramp at %.1f s, vehicle %d, %d taps, flight %.1f s, rest %.0f past the end, reward %d\n",
                c.number, run.rampAt, run.vehicle, run.taps, run.endAt - run.launchAt, run.rest.z, run.reward);
}

INSTANTIATE_TEST_SUITE_P(Game, Levels,
                         ::testing::Values(LevelCase{1, EType::MAN}, LevelCase{2, EType::UTE},
                                           LevelCase{3, EType::TRUCK}, LevelCase{4, EType::CAR},
                                           LevelCase{5, EType::FORKLIFT}, LevelCase{6, EType::COP_CAR},
                                           LevelCase{7, EType::DIRT_BIKE}, LevelCase{8, EType::PLANE}),
                         [](const ::testing::TestParamInfo<LevelCase>& i) {
                             return "Level" + std::to_string(i.param.number);
                         });

// Driving straight down the middle is not enough: some levels put a kill zone in the way
// of a vehicle that is not steered round it (the first level forgives it).
TEST_F(Levels, ACarelessStraightRunMeetsAKillZoneOnSomeLevels) {
    std::vector<int> lost;
    for (int n = 1; n <= 8; ++n) {
        Restart();
        GameController* gc = LoadLevel(n);
        ASSERT_NE(gc, nullptr) << n;
        const Outcome run = Play(*gc, false, kTapFrames);
        ASSERT_GE(run.states.size(), 2u);
        if (run.states.back() == EGameState::GAME_OVER) lost.push_back(n);
        else EXPECT_EQ(run.states, kWin) << "level " << n;
        std::printf("straight run on level %d: %s at %.0f along the track, vehicle %d, reward %d\n", n,
                    run.states.back() == EGameState::GAME_OVER ? "lost" : "won", run.distance, run.topVehicle,
                    run.reward);
    }
    EXPECT_GE(lost.size(), 2u);
    EXPECT_LE(lost.size(), 7u);
    EXPECT_TRUE(std::find(lost.begin(), lost.end(), 1) == lost.end());
    std::string list;
    for (int n : lost) {
        list += ' ';
        list += std::to_string(n);
    }
    std::printf("straight runs lost on levels%s\n", list.c_str());
}

// The launch power grows with the taps and the vehicle: the same run tapped faster flies
// farther, and a run that collected less (a smaller vehicle) falls shorter.
TEST_F(Levels, MoreTapsAndABiggerVehicleThrowItFarther) {
    auto play = [&](bool steer, int tapFrames) {
        Restart();
        GameController* gc = LoadLevel(1);
        EXPECT_NE(gc, nullptr);
        return gc ? Play(*gc, steer, tapFrames) : Outcome();
    };
    float last = -1e9f;
    int lastTaps = -1;
    float atEightASecond = 0;
    for (int frames : {0, 12, kTapFrames, 4}) {
        const Outcome run = play(true, frames);
        ASSERT_EQ(run.states, kWin) << "a tap every " << frames << " frames";
        EXPECT_GT(run.taps, lastTaps);
        EXPECT_GT(run.rest.z, last) << "a tap every " << frames << " frames, " << run.taps << " taps";
        std::printf("a tap every %d frames: %d taps, rest %.0f past the end, reward %d\n", frames, run.taps, run.rest.z,
                    run.reward);
        last = run.rest.z;
        lastTaps = run.taps;
        if (frames == kTapFrames) {
            atEightASecond = run.rest.z;
            EXPECT_EQ(run.vehicle, 2);
        }
    }
    const Outcome smaller = play(false, kTapFrames);
    ASSERT_EQ(smaller.states, kWin);
    ASSERT_LT(smaller.vehicle, 2);
    EXPECT_LT(smaller.rest.z, atEightASecond - 100.0f);
}

}  // namespace
