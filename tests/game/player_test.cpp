// The player on the test's own scene: evolve points and the vehicle swaps at the thresholds,
// steering limits, the pickup pitch and the impact sound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/game_test_support.h"
#include "platform/audio/audio_components.h"
#include "platform/render/shader.h"
#include "platform/time/time.h"

namespace {

using namespace gametest;
using S = EGameState;
using PS = Player::EState;

class PlayerTest : public GameTest {
protected:
    // A player that stands still on the track, so that a test can take its time.
    void StartStandingStill() {
        SceneOptions o;
        o.speed = 0;
        WriteGame(o);
        InstallServices();
        LoadGame();
        _evolveToken = Player::_OnEvolve.Add([this](std::int32_t index) { evolves.push_back(index); });
        _pointToken = Player::_OnAddOrRemovePoint.Add([this] { ++pointEvents; });
        Controller()->SwitchGameState(S::FOLLOW_PLAYER);
        player = ThePlayer();
    }
    void TearDown() override {
        Player::_OnEvolve.Remove(_evolveToken);
        Player::_OnAddOrRemovePoint.Remove(_pointToken);
        GameTest::TearDown();
    }
    void Add(int n) {
        for (int i = 0; i < n; ++i) player->AddEvolvePoint();
    }
    // Lets a running swap finish: dissolve (0.5 s), then the appear sequence (0.75 s).
    static void LetTheSwapFinish() { Frames(80); }
    // Vehicle models under the visual holder once the frame's destroys are done.
    int VehiclesUnderTheHolder() const {
        std::vector<Vehicle*> found;
        player->_pVisualHolder()->sceneObject().GetComponentsInChildren(found, true);
        return static_cast<int>(found.size());
    }

    Player* player = nullptr;
    std::vector<std::int32_t> evolves;
    int pointEvents = 0;

private:
    platform::ListenerToken _evolveToken, _pointToken;
};

// Thresholds 0, 10, 25: the vehicle index, the next threshold, the threshold the current
// vehicle was reached at, and the progress, after each step of a run.
TEST_F(PlayerTest, EvolvesAtTheThresholdsAndDevolvesBelowThem) {
    StartStandingStill();
    struct Step {
        int add;  // negative: points lost
        int index, points, next, previous;
        float progress;
    };
    const Step steps[] = {
        {0, 0, 0, 10, 0, 0.0f},    // the run starts on the first vehicle
        {9, 0, 9, 10, 0, 0.9f},    //
        {1, 1, 10, 25, 10, 0.0f},  // the tenth point evolves
        {-1, 0, 9, 10, 0, 0.9f},   // at 10 points on vehicle 1, one lost devolves
        {1, 1, 10, 25, 10, 0.0f},  //
        {15, 2, 25, 0, 25, 1.0f},  // the 25th evolves to the last vehicle
        {5, 2, 30, 0, 25, 1.0f},   // further points never evolve
        {-3, 2, 27, 0, 25, 1.0f},  // above the band's start: no devolve
        {-2, 1, 25, 25, 0, 1.0f},  // back to the threshold it was reached at: devolve
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("after " + std::to_string(s.add) + " to " + std::to_string(s.points) + " points");
        if (s.add > 0) Add(s.add);
        for (int i = 0; i < -s.add; ++i) player->RemoveEvolvePoint();
        LetTheSwapFinish();
        EXPECT_EQ(player->_pVehicleIndex(), s.index);
        EXPECT_EQ(player->_pNumEvolvePoints(), s.points);
        EXPECT_EQ(player->_pNumOfPointsForEvolve(), s.next);
        EXPECT_EQ(player->_pPreviousPointsToEvolve(), s.previous);
        EXPECT_NEAR(player->_pNormalisedEvolutionProgress(), s.progress, 1e-5f);
        EXPECT_EQ(player->_pIsMaxEvolved(), s.index == 2);
        EXPECT_EQ(VehicleName(), "Box_" + std::to_string(s.index) + "(Clone)");
        EXPECT_EQ(VehiclesUnderTheHolder(), 1);
    }
    // Three evolves (10, 10 again, 25) and two devolves, each announced with its index.
    EXPECT_EQ(evolves, (std::vector<std::int32_t>{1, 0, 1, 2, 1}));
    EXPECT_EQ(sound.Count("EVOLVE"), 3);
    EXPECT_EQ(sound.Count("REMOVE_POINT"), 6);
    EXPECT_EQ(pointEvents, 31 + 6);  // every point gained and lost
    // Every swap ends with the new vehicle fully shown.
    EXPECT_FLOAT_EQ(Player::_pEvolveSlice(), -Player::EVOLVE_SLICE_AMOUNT);
}

// With no next vehicle the scale step is 1: after a punch the vehicle sits at its largest.
TEST_F(PlayerTest, TheLastVehicleGrowsToItsFullScaleWithTheNextPoint) {
    StartStandingStill();
    Add(25);
    LetTheSwapFinish();
    ASSERT_EQ(player->_pVehicleIndex(), 2);
    // A new copy keeps its template's scale until the next point.
    EXPECT_FLOAT_EQ(player->_pVehicle()->transform().localScale().x, 1.0f);
    Add(1);
    Frames(30);  // the 0.25 s punch ends on the scale it started from
    const platform::Vector3 scale = player->_pVehicle()->transform().localScale();
    EXPECT_NEAR(scale.x, 1.5f, 1e-4f);
    EXPECT_NEAR(scale.y, 1.5f, 1e-4f);
    EXPECT_NEAR(scale.z, 1.5f, 1e-4f);
}

// A second evolve during the first one's dissolve replaces it: one vehicle at the end.
TEST_F(PlayerTest, ASwapDuringASwapLeavesOneVehicle) {
    StartStandingStill();
    Add(10);
    Frames(10);  // mid-dissolve
    Add(15);
    LetTheSwapFinish();
    EXPECT_EQ(player->_pVehicleIndex(), 2);
    EXPECT_EQ(VehicleName(), "Box_2(Clone)");
    EXPECT_EQ(VehiclesUnderTheHolder(), 1);
}

TEST_F(PlayerTest, LosingAPointWithNoneKeepsZeroButStillAnswers) {
    StartStandingStill();
    player->RemoveEvolvePoint();
    EXPECT_EQ(player->_pNumEvolvePoints(), 0);
    EXPECT_EQ(player->_pVehicleIndex(), 0);
    ASSERT_EQ(screens.feedback.size(), 1u);
    EXPECT_EQ(screens.feedback[0].amount, -1);
    EXPECT_EQ(sound.Count("REMOVE_POINT"), 1);
    EXPECT_EQ(pointEvents, 1);
    EXPECT_TRUE(evolves.empty());
}

TEST_F(PlayerTest, PickupFeedbackFloatsFromTheVehicle) {
    StartStandingStill();
    player->AddEvolvePoint();
    ASSERT_EQ(screens.feedback.size(), 1u);
    EXPECT_EQ(screens.feedback[0].amount, +1);
    const platform::Vector3 at = player->_pVehicle()->transform().position();
    EXPECT_NEAR((screens.feedback[0].position - at).magnitude(), 0.0f, 1e-4f);
}

// A steady drag either way takes the vehicle to the side of the road and no further.
TEST_F(PlayerTest, ASteadyDragStopsAtMaxLeftRight) {
    SceneOptions o;
    o.trackLength = 1500;  // the whole drag happens on the track
    WriteGame(o);
    LoadGame();
    Controller()->SwitchGameState(S::FOLLOW_PLAYER);
    Player* p = ThePlayer();
    const float limit = p->_pMaxLeftRight();
    ASSERT_GT(limit, 0.0f);

    struct Drag {
        float pixelsPerFrame;
        float sign;
    };
    platform::Vector2 at(540, 900);
    platform::InputSimulator::PointerDown(at);
    Frames(1);
    for (const Drag d : {Drag{12, +1}, Drag{-12, -1}}) {
        SCOPED_TRACE(d.sign > 0 ? "right" : "left");
        float furthest = 0;
        for (int i = 0; i < 240; ++i) {
            at.x += d.pixelsPerFrame;
            platform::InputSimulator::PointerMove(at);
            Frames(1);
            const float x = p->_pVisualHolder()->localPosition().x;
            ASSERT_LE(std::fabs(x), limit + 1e-4f) << "frame " << i;
            furthest = std::max(furthest, x * d.sign);
        }
        EXPECT_NEAR(furthest, limit, 1e-4f) << "the drag never reached the side";
    }
    EXPECT_EQ(Controller()->_pState(), S::FOLLOW_PLAYER);
}

// Quick pickups climb in pitch; a pause of a second starts again from 1.
TEST_F(PlayerTest, PickupPitchClimbsToOnePointNineOverTenQuickPickups) {
    StartStandingStill();
    auto* audio = player->sceneObject().GetComponent<platform::AudioSource>();
    ASSERT_NE(audio, nullptr);
    Frames(75);  // more than a second after the start
    std::vector<float> pitches;
    for (int i = 0; i < 10; ++i) {
        player->AddEvolvePoint();
        pitches.push_back(audio->pitch());
        Frames(12);  // 0.2 s apart
    }
    EXPECT_NEAR(pitches.front(), 1.0f, 1e-5f);
    EXPECT_NEAR(pitches[4], 1.4f, 1e-4f);
    EXPECT_NEAR(pitches.back(), 1.9f, 1e-4f);
    Frames(62);
    player->AddEvolvePoint();
    EXPECT_NEAR(audio->pitch(), 1.0f, 1e-5f);
}

// Two collisions 0.3 s apart make one impact sound; the next one 0.5 s on plays again.
TEST_F(PlayerTest, ImpactsCloserThanHalfASecondMakeOneSound) {
    StartStandingStill();
    Frames(60);
    platform::Collision hit;
    player->OnCollisionEnter(hit);
    Frames(18);
    player->OnCollisionEnter(hit);
    EXPECT_EQ(sound.Count("IMPACT"), 1);
    Frames(18);  // 0.6 s after the first
    player->OnCollisionEnter(hit);
    EXPECT_EQ(sound.Count("IMPACT"), 2);
}

// Speed gates ease the forward speed to the target over a second.
TEST_F(PlayerTest, SetSpeedReachesTheTargetAfterOneSecond) {
    SceneOptions o;
    o.trackLength = 1500;
    WriteGame(o);
    LoadGame();
    Controller()->SwitchGameState(S::FOLLOW_PLAYER);
    Player* p = ThePlayer();
    EXPECT_FLOAT_EQ(p->_pMoveSpeed(), 60.0f);
    p->SetSpeed(90);
    Frames(30);
    EXPECT_GT(p->_pMoveSpeed(), 60.0f);
    EXPECT_LT(p->_pMoveSpeed(), 90.0f);
    Frames(32);
    EXPECT_FLOAT_EQ(p->_pMoveSpeed(), 90.0f);
    // The distance grows by the speed: the path progress follows it.
    const float before = p->_pDistanceTravelled();
    Frames(60);
    EXPECT_NEAR(p->_pDistanceTravelled() - before, 90.0f, 2.0f);
    EXPECT_NEAR(p->_pNormalisedPathProgress(), p->_pDistanceTravelled() / Controller()->_pTrackPath()->path().length(),
                1e-5f);
}

}  // namespace
