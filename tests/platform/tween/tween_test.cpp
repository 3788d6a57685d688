// Tweens on the real frame loop: timing, start values, eases, punches, sequences, kills,
// destroyed targets, pooled handles, and callbacks that start or kill tweens.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

class Tweening : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Tweens::KillAll();
    }
    void TearDown() override {
        Tweens::KillAll();
        EngineTest::TearDown();
    }

    // A float tween on `value`, counting its updates and completions.
    TweenHandle Float(float& value, float end, float duration) {
        return Tween::To([&value] { return value; }, [&value](float v) { value = v; }, end, duration)
            .OnUpdate([this] { ++updates; })
            .OnComplete([this] { ++completions; });
    }

    Transform& NewTransform(const char* name = "T") { return SceneObject::Create(name)->transform(); }

    int updates = 0;
    int completions = 0;
};

TEST_F(Tweening, CompletesInTheFrameItsDurationIsReachedWithTheExactEndValue) {
    float v = 0.0f;
    TweenHandle h = Float(v, 1.0f, 0.5f);
    EXPECT_TRUE(h.active());
    Frames(29);
    EXPECT_EQ(completions, 0);
    EXPECT_LT(v, 1.0f);
    EXPECT_TRUE(h.active());
    Frames(1);  // 30 x 1/60 s = 0.5 s
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(updates, 30);  // one per frame, the completing one too
    EXPECT_FALSE(h.active());
    Frames(5);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(updates, 30);
}

TEST_F(Tweening, DefaultEaseIsOutQuadAndSetEaseChangesIt) {
    float a = 0.0f, b = 0.0f;
    Tween::To([&] { return a; }, [&](float x) { a = x; }, 10.0f, 1.0f);
    Tween::To([&] { return b; }, [&](float x) { b = x; }, 10.0f, 1.0f).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_NEAR(a, 7.5f, 1e-3f);
    EXPECT_NEAR(b, 5.0f, 1e-3f);
}

TEST_F(Tweening, StartValuesAreReadAtTheFirstStepNotAtCreation) {
    Transform& t = NewTransform();
    TweenHandle h = Tween::Move(t, Vector3(10, 0, 0), 1.0f).SetEase(Ease::Linear);
    t.position(Vector3(20, 4, 0));  // moved after creation, before the tween's first step
    Frames(30);
    EXPECT_NEAR(t.position().x, 15.0f, 1e-3f);
    EXPECT_NEAR(t.position().y, 2.0f, 1e-3f);
    Frames(30);
    EXPECT_EQ(t.position(), Vector3(10, 0, 0));
    EXPECT_FALSE(h.active());
}

TEST_F(Tweening, DelayHoldsTheStartAndItsValues) {
    float v = 0.0f;
    Float(v, 1.0f, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    Frames(15);
    v = 0.5f;  // changed during the delay: the tween starts from here
    Frames(15);
    EXPECT_EQ(completions, 0);
    Frames(15);
    EXPECT_NEAR(v, 0.75f, 1e-3f);
    Frames(15);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(v, 1.0f);
}

TEST_F(Tweening, TransformMovesScalesAndRotationsReachTheirEnds) {
    Transform& parent = NewTransform("Parent");
    parent.position(Vector3(0, 5, 0));
    Transform& child = NewTransform("Child");
    child.SetParent(&parent, false);
    child.localPosition(Vector3(1, 0, 2));
    Transform& other = NewTransform("Other");

    Tween::Scale(parent, 2.0f, 0.5f);  // steps first: the child's last move sees the final scale
    Tween::MoveY(child, 8.0f, 0.5f);
    Tween::LocalRotate(other, Vector3(0, 90, 0), 0.5f);
    Tween::LocalMove(other, Vector3(0, 0, 3), 0.5f);
    Frames(15);
    EXPECT_GT(Quaternion::Angle(other.localRotation(), Quaternion::identity()), 10.0f);
    Frames(15);
    // World y only: x and z of the child stay (the parent's scale moves them in the world).
    EXPECT_NEAR(child.position().y, 8.0f, 1e-4f);
    EXPECT_NEAR(child.position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(child.position().z, 4.0f, 1e-4f);
    EXPECT_EQ(parent.localScale(), Vector3(2, 2, 2));
    EXPECT_EQ(other.localRotation(), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(other.localPosition(), Vector3(0, 0, 3));
}

TEST_F(Tweening, ValueTweensOfEveryKindMoveTheirValues) {
    Vector2 v2;
    Vector3 v3;
    Color c = Color::black();
    Tween::To([&] { return v2; }, [&](Vector2 x) { v2 = x; }, Vector2(4, -2), 0.25f);
    Tween::To([&] { return v3; }, [&](Vector3 x) { v3 = x; }, Vector3(1, 2, 3), 0.25f);
    Tween::To([&] { return c; }, [&](Color x) { c = x; }, Color(1, 0.5f, 0.25f, 0.0f), 0.25f);
    Frames(15);
    EXPECT_EQ(v2, Vector2(4, -2));
    EXPECT_EQ(v3, Vector3(1, 2, 3));
    EXPECT_EQ(c, Color(1, 0.5f, 0.25f, 0.0f));
}

TEST_F(Tweening, PunchScaleSwingsBothWaysAndEndsExactlyAtItsStart) {
    struct Case {
        float elasticity;
        bool swingsBack;
    };
    for (const Case k : {Case{1.0f, true}, Case{0.0f, false}}) {
        SCOPED_TRACE(k.elasticity);
        Transform& t = NewTransform();
        const Vector3 start(1.5f, 1.5f, 1.5f);
        t.localScale(start);
        bool done = false;
        Tween::PunchScale(t, start * 0.5f, 1.0f, 4, k.elasticity).OnComplete([&] { done = true; });
        float highest = start.x, lowest = start.x;
        for (int i = 0; i < 60 && !done; ++i) {
            Frames(1);
            highest = std::max(highest, t.localScale().x);
            lowest = std::min(lowest, t.localScale().x);
            EXPECT_FLOAT_EQ(t.localScale().x, t.localScale().y);
        }
        EXPECT_TRUE(done);
        EXPECT_GT(highest, start.x + 0.5f);  // nearly the whole punch on the first swing
        if (k.swingsBack) EXPECT_LT(lowest, start.x - 0.3f);
        else EXPECT_GE(lowest, start.x - 1e-6f);
        EXPECT_EQ(t.localScale().x, start.x);  // exactly, not nearly
        EXPECT_EQ(t.localScale().z, start.z);
    }
}

TEST_F(Tweening, PunchRotationTurnsAboutTheOwnAxisAndEndsExactlyAtItsStart) {
    Transform& t = NewTransform();
    const Quaternion start = Quaternion::Euler(0, 30, 0);
    t.localRotation(start);
    Tween::PunchRotation(t, Vector3(25, 0, 0), 0.5f);  // 10 oscillations, full back swing
    float most = 0.0f;
    for (int i = 0; i < 29; ++i) {
        Frames(1);
        most = std::max(most, Quaternion::Angle(t.localRotation(), start));
        // Only the own x axis turns: the transform's right stays where it was.
        EXPECT_EQ(t.localRotation() * Vector3::right(), start * Vector3::right());
    }
    EXPECT_GT(most, 10.0f);
    EXPECT_LE(most, 25.0f);
    Frames(1);
    // The start rotation is written back as it was read; the transform normalises what it
    // is given, which may move the last bit.
    const Quaternion end = t.localRotation();
    const Quaternion read = Quaternion::Normalize(start);
    EXPECT_NEAR(end.x, read.x, 1e-7f);
    EXPECT_NEAR(end.y, read.y, 1e-7f);
    EXPECT_NEAR(end.z, read.z, 1e-7f);
    EXPECT_NEAR(end.w, read.w, 1e-7f);
}

TEST_F(Tweening, PunchShapeDecaysAndRespectsElasticity) {
    EXPECT_EQ(Tween::PunchShape(0.0f, 10, 1.0f), 0.0f);
    EXPECT_EQ(Tween::PunchShape(1.0f, 10, 1.0f), 0.0f);
    // vibrato 2: peaks at t = 1/8 and 5/8, troughs at 3/8 and 7/8.
    EXPECT_NEAR(Tween::PunchShape(0.125f, 2, 1.0f), 0.875f, 1e-5f);
    EXPECT_NEAR(Tween::PunchShape(0.375f, 2, 1.0f), -0.625f, 1e-5f);
    EXPECT_NEAR(Tween::PunchShape(0.375f, 2, 0.5f), -0.3125f, 1e-5f);
    EXPECT_EQ(Tween::PunchShape(0.375f, 2, 0.0f), 0.0f);
    EXPECT_LT(Tween::PunchShape(0.625f, 2, 1.0f), Tween::PunchShape(0.125f, 2, 1.0f));
}

TEST_F(Tweening, KillWithoutCompletingRunsNoCompletionAndFreezesTheValue) {
    float v = 0.0f;
    TweenHandle h = Float(v, 1.0f, 1.0f);
    Frames(10);
    const float held = v;
    h.Kill();
    EXPECT_FALSE(h.active());
    Frames(60);
    EXPECT_EQ(v, held);
    EXPECT_EQ(completions, 0);
    h.Kill();  // killing an ended tween is harmless
    h.Kill(true);
    EXPECT_EQ(completions, 0);
}

TEST_F(Tweening, KillCompletingJumpsToTheEndAndCompletesOnce) {
    float v = 0.0f;
    TweenHandle h = Float(v, 3.0f, 1.0f);
    Frames(2);
    h.Kill(true);
    EXPECT_EQ(v, 3.0f);
    EXPECT_EQ(completions, 1);
    Frames(60);
    EXPECT_EQ(completions, 1);
    // A tween that never stepped still reads its start values before jumping.
    float w = 1.0f;
    bool done = false;
    Tween::To([&] { return w; }, [&](float x) { w = x; }, 5.0f, 1.0f).OnComplete([&] { done = true; }).Kill(true);
    EXPECT_EQ(w, 5.0f);
    EXPECT_TRUE(done);
}

TEST_F(Tweening, KillByTargetStopsOnlyThatTargetsTweens) {
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    float free = 0.0f, aimed = 0.0f;
    TweenHandle moveA = Tween::Move(a->transform(), Vector3(5, 0, 0), 1.0f);
    TweenHandle scaleA = Tween::Scale(a->transform(), 3.0f, 1.0f);
    TweenHandle moveB = Tween::Move(b->transform(), Vector3(5, 0, 0), 1.0f);
    TweenHandle untargeted = Tween::To([&] { return free; }, [&](float x) { free = x; }, 1.0f, 1.0f);
    TweenHandle onA = Tween::To([&] { return aimed; }, [&](float x) { aimed = x; }, 1.0f, 1.0f).SetTarget(a);
    Sequence holdsA = Sequence::Create();
    holdsA.AppendInterval(0.1f).Append(Tween::LocalMove(a->transform(), Vector3(0, 1, 0), 1.0f));
    Frames(3);
    EXPECT_TRUE(Tweens::IsTweening(&a->transform()));

    EXPECT_EQ(Tweens::Kill(&a->transform()), 3);  // both transform tweens and the sequence
    EXPECT_FALSE(moveA.active());
    EXPECT_FALSE(scaleA.active());
    EXPECT_FALSE(holdsA.active());
    EXPECT_TRUE(onA.active());      // its target is the object, not its transform
    EXPECT_EQ(Tweens::Kill(a), 1);  // the object: its tweens and its transform's
    EXPECT_FALSE(onA.active());
    EXPECT_TRUE(moveB.active());
    EXPECT_TRUE(untargeted.active());
    EXPECT_FALSE(Tweens::IsTweening(a));
    EXPECT_EQ(Tweens::Kill(nullptr), 0);
}

TEST_F(Tweening, SequenceIntervalDelaysTheNextTweenAndJoinRunsAlongside) {
    float first = 0.0f, joined = 0.0f, last = 0.0f;
    std::vector<int> order;
    int reads = 0;
    Sequence s = Sequence::Create();
    s.Append(Tween::To([&] { return first; }, [&](float x) { first = x; }, 1.0f, 0.25f))
        .AppendCallback([&] { order.push_back(1); })
        .AppendInterval(0.25f)
        .Append(Tween::To(
            [&] {
                ++reads;
                return last;
            },
            [&](float x) { last = x; }, 1.0f, 0.5f))
        .Join(Tween::To([&] { return joined; }, [&](float x) { joined = x; }, 1.0f, 0.25f))
        .OnComplete([&] { order.push_back(2); });
    EXPECT_FLOAT_EQ(s.duration(), 1.0f);
    Frames(15);  // 0.25 s: the first tween is done, the callback ran
    EXPECT_EQ(first, 1.0f);
    EXPECT_EQ(order, (std::vector<int>{1}));
    Frames(14);  // inside the interval: the next tween has not even read its start value
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(last, 0.0f);
    Frames(2);
    EXPECT_EQ(reads, 1);
    EXPECT_GT(last, 0.0f);
    EXPECT_GT(joined, 0.0f);  // started together
    Frames(14);               // 0.75 s: the joined (shorter) one is done
    EXPECT_EQ(joined, 1.0f);
    EXPECT_LT(last, 1.0f);
    EXPECT_TRUE(s.active());
    Frames(15);
    EXPECT_EQ(last, 1.0f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(s.active());
}

TEST_F(Tweening, KillingATweenInsideASequenceKillsTheSequence) {
    float v = 0.0f;
    bool done = false;
    TweenHandle inner = Float(v, 1.0f, 1.0f);
    Sequence s = Sequence::Create();
    s.AppendInterval(0.1f).Append(inner).OnComplete([&] { done = true; });
    Frames(20);
    inner.Kill();
    EXPECT_FALSE(s.active());
    Frames(60);
    EXPECT_FALSE(done);
    EXPECT_EQ(completions, 0);
}

TEST_F(Tweening, SequencesNestAndInsertAtTimes) {
    float a = 0.0f, b = 0.0f;
    std::vector<int> order;
    Sequence inner = Sequence::Create();
    inner.AppendInterval(0.25f).AppendCallback([&] { order.push_back(2); });
    Sequence outer = Sequence::Create();
    outer.Append(Tween::To([&] { return a; }, [&](float x) { a = x; }, 1.0f, 0.25f))
        .Append(inner)
        .Insert(0.1f, Tween::To([&] { return b; }, [&](float x) { b = x; }, 1.0f, 0.1f).OnComplete([&] {
            order.push_back(1);
        }))
        .OnComplete([&] { order.push_back(3); });
    EXPECT_TRUE(inner.active());
    EXPECT_EQ(Tweens::ActiveCount(), 1);  // the inner sequence and the tweens run inside the outer
    EXPECT_FLOAT_EQ(outer.duration(), 0.5f);
    Frames(5);
    EXPECT_EQ(b, 0.0f);  // inserted at 0.1 s
    Frames(10);          // 0.25 s
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(order, (std::vector<int>{1}));
    Frames(15);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(outer.active());
}

TEST_F(Tweening, ACallbackThatThrowsEndsItsTweenAndIsLogged) {
    LogCapture log;
    float v = 0.0f;
    int thrownCompletions = 0;
    TweenHandle h = Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f)
                        .OnUpdate([&] {
                            if (v > 0.1f) throw std::runtime_error("bad frame");
                        })
                        .OnComplete([&] { ++thrownCompletions; });
    Frames(60);
    EXPECT_FALSE(h.active());
    EXPECT_EQ(thrownCompletions, 0);
    EXPECT_LT(v, 0.5f);
    EXPECT_TRUE(log.Contains(LogType::Exception, "bad frame"));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Tweening, PlacingAStartedTweenInASequenceIsRefused) {
    float v = 0.0f;
    TweenHandle running = Float(v, 1.0f, 1.0f);
    Frames(1);
    LogCapture log;
    Sequence s = Sequence::Create();
    s.Append(running);
    EXPECT_TRUE(log.Contains(LogType::Error, "has not started"));
    EXPECT_FLOAT_EQ(s.duration(), 0.0f);
    Frames(59);
    EXPECT_EQ(completions, 1);  // it ran on by itself
    Sequence started = Sequence::Create();
    Frames(1);
    log.Clear();
    started.AppendInterval(1.0f);  // ended already (an empty sequence completes at once)
    EXPECT_TRUE(log.Contains(LogType::Error, "Sequence"));
}

TEST_F(Tweening, OnUpdateRunsEveryFrameAndUnscaledTweensIgnoreTheTimeScale) {
    float scaled = 0.0f, unscaled = 0.0f;
    int unscaledUpdates = 0;
    Float(scaled, 1.0f, 1.0f);
    Tween::To([&] { return unscaled; }, [&](float x) { unscaled = x; }, 1.0f, 0.5f).SetUpdate(true).OnUpdate([&] {
        ++unscaledUpdates;
    });
    Time::timeScale(0.0f);
    Frames(30);
    EXPECT_EQ(unscaled, 1.0f);
    EXPECT_EQ(unscaledUpdates, 30);
    EXPECT_EQ(scaled, 0.0f);  // no game time passed, yet it steps every frame
    EXPECT_EQ(updates, 30);
    Time::timeScale(2.0f);
    Frames(30);  // 0.5 s of frames at double speed
    EXPECT_EQ(scaled, 1.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(Tweening, ADestroyedTargetEndsItsTweensSilently) {
    SceneObject* o = SceneObject::Create("Doomed");
    bool called = false;
    TweenHandle move = Tween::Move(o->transform(), Vector3(0, 10, 0), 1.0f).OnComplete([&] { called = true; });
    Sequence s = Sequence::Create();
    s.Append(Tween::PunchScale(o->transform(), Vector3::one(), 1.0f)).OnComplete([&] { called = true; });
    float v = 0.0f;
    int sets = 0;
    TweenHandle owned = Tween::To([&] { return v; },
                                  [&](float x) {
                                      v = x;
                                      ++sets;
                                  },
                                  1.0f, 1.0f)
                            .SetTarget(o)
                            .OnComplete([&] { called = true; });
    Frames(10);
    const int setsBefore = sets;
    Destroy(o);
    Frames(1);  // destroyed at the end of this frame
    LogCapture log;
    Frames(60);
    EXPECT_FALSE(called);
    EXPECT_FALSE(move.active());
    EXPECT_FALSE(s.active());
    EXPECT_FALSE(owned.active());
    EXPECT_LE(sets, setsBefore + 1);
    EXPECT_EQ(log.Count(LogType::Error), 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Tweening, ValueTweensRunOnAcrossSceneLoads) {
    WriteAsset("scenes/Next.json", R"({"objects": [{"name": "Fresh"}]})");
    float v = 0.0f;
    Float(v, 1.0f, 0.5f);
    TweenHandle onOld = Tween::Move(NewTransform("Old"), Vector3(1, 1, 1), 0.5f);
    Frames(10);
    ASSERT_TRUE(SceneManager::LoadScene("Next"));
    Frames(20);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(onOld.active());  // its object went with the old scene
}

TEST_F(Tweening, AStaleHandleToAReusedSlotIsInactiveAndHarmless) {
    float a = 0.0f, b = 0.0f;
    TweenHandle old = Tween::To([&] { return a; }, [&](float x) { a = x; }, 1.0f, 0.1f);
    Frames(6);
    EXPECT_FALSE(old.active());
    bool reusedDone = false;
    TweenHandle reused = Tween::To([&] { return b; }, [&](float x) { b = x; }, 1.0f, 0.5f);
    ASSERT_EQ(reused.id().index, old.id().index);  // the pool handed the same slot back
    EXPECT_FALSE(old == reused);
    EXPECT_FALSE(old.active());
    old.OnComplete([&] { reusedDone = true; });  // lands nowhere
    old.Kill();
    EXPECT_EQ(old.duration(), 0.0f);
    EXPECT_TRUE(reused.active());
    Frames(30);
    EXPECT_EQ(b, 1.0f);
    EXPECT_FALSE(reusedDone);
    EXPECT_FALSE(TweenHandle().active());  // a handle to nothing
    TweenHandle().Kill();
}

TEST_F(Tweening, CallbacksMayStartAndKillTweensWhileTheyRun) {
    // A completion starts more tweens than the pool holds (it grows while the callback
    // runs), and an update kills its own tween.
    std::vector<float> values;
    float lead = 0.0f, selfKilled = 0.0f;
    int selfKilledCompletions = 0;
    TweenHandle self;
    Tween::To([&] { return lead; }, [&](float x) { lead = x; }, 1.0f, 0.1f).OnComplete([&] {
        for (float& v : values) Tween::To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 0.1f);
    });
    // Sized once the pool exists (it is made on first use).
    values.assign(3 * static_cast<std::size_t>(Tweens::PoolSize()), 0.0f);
    ASSERT_FALSE(values.empty());
    self = Tween::To([&] { return selfKilled; }, [&](float x) { selfKilled = x; }, 1.0f, 1.0f)
               .OnUpdate([&] {
                   if (selfKilled > 0.2f) self.Kill();
               })
               .OnComplete([&] { ++selfKilledCompletions; });
    Frames(6);
    EXPECT_EQ(lead, 1.0f);
    EXPECT_EQ(values[0], 0.0f);  // started by a callback: first step next frame
    EXPECT_EQ(Tweens::ActiveCount(), static_cast<int>(values.size()) + 1);
    Frames(6);
    for (float v : values) ASSERT_EQ(v, 1.0f);
    EXPECT_FALSE(self.active());
    EXPECT_EQ(selfKilledCompletions, 0);
    EXPECT_LT(selfKilled, 0.5f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Tweening, EndedTweensReleaseWhatTheirCallbacksCaptured) {
    auto token = std::make_shared<int>(7);
    float v = 0.0f;
    Tween::To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 0.1f).OnComplete([token] { ++*token; });
    TweenHandle k = Tween::To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 1.0f).OnUpdate([token] {});
    EXPECT_EQ(token.use_count(), 3);
    Frames(6);
    EXPECT_EQ(*token, 8);
    EXPECT_EQ(token.use_count(), 2);
    k.Kill();
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(Tweening, EngineResetKillsEveryTween) {
    float v = 0.0f;
    TweenHandle h = Float(v, 1.0f, 1.0f);
    Sequence s = Sequence::Create();
    s.AppendInterval(1.0f);
    Engine::Reset();
    EXPECT_FALSE(h.active());
    EXPECT_FALSE(s.active());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    Time::SetDeterministic(true);
    Frames(60);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(completions, 0);
}

// A tween started in a component's update takes its first step in the same frame.
class TweenStarter : public Component {
public:
    float value = 0.0f;
    int frameStarted = -1;
    void OnUpdate() override {
        if (frameStarted >= 0) return;
        frameStarted = static_cast<int>(Time::frameCount());
        Tween::To([this] { return value; }, [this](float x) { value = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    }
};
[[maybe_unused]] const bool kTweenStarterRegistered = platform::RegisterComponent<TweenStarter>();

TEST_F(Tweening, ATweenStartedInAnUpdateStepsInThatFrame) {
    auto* starter = SceneObject::Create("Starter")->AddComponent<TweenStarter>();
    Frames(2);  // the component starts in the first frame after creation, updates in the next
    ASSERT_GE(starter->frameStarted, 0);
    EXPECT_GT(starter->value, 0.0f);
    EXPECT_NEAR(starter->value, static_cast<float>(Time::frameCount() - starter->frameStarted + 1) / 60.0f, 1e-4f);
}

}  // namespace
