// Keyframed curves: Hermite segments, tangents, wrap modes, editing, and curves as
// authored fields in data files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/animation/curve_fields.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

using namespace platform;

namespace {

class CurveHolder : public DataAsset {
public:
    AnimationCurve curve;
    std::vector<AnimationCurve> more;
    static void Describe(TypeBuilder<CurveHolder>& t) {
        t.Field("curve", &CurveHolder::curve).Field("more", &CurveHolder::more);
    }
};
[[maybe_unused]] const bool kCurveHolderRegistered = platform::RegisterDataAsset<CurveHolder>();

TEST(AnimationCurve, EmptyAndSingleKey) {
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(-3), 0.0f);
    EXPECT_EQ(empty.Evaluate(0), 0.0f);
    EXPECT_EQ(empty.Evaluate(12), 0.0f);
    AnimationCurve one({Keyframe(2, 7)});
    EXPECT_EQ(one.Evaluate(-1), 7.0f);
    EXPECT_EQ(one.Evaluate(5), 7.0f);
}

TEST(AnimationCurve, ValuesAtKeysAndSegmentShapes) {
    // Linear: matching tangents make the Hermite segment a straight line.
    const AnimationCurve line = AnimationCurve::Linear(1, 10, 3, 20);
    EXPECT_FLOAT_EQ(line.Evaluate(1), 10);
    EXPECT_FLOAT_EQ(line.Evaluate(3), 20);
    EXPECT_FLOAT_EQ(line.Evaluate(2), 15);
    EXPECT_FLOAT_EQ(line.Evaluate(1.5f), 12.5f);

    // Flat tangents: symmetric S, the midpoint is the mean, a quarter is 5/32 of the way.
    const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 2, 4);
    EXPECT_FLOAT_EQ(ease.Evaluate(1), 2);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 4 * 5.0f / 32.0f);
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f * 2);  // slower than the line near the start

    // Arbitrary tangents: h10 and h11 at s = 0.5 are +1/8 and -1/8 of dt * tangent.
    const AnimationCurve shaped({Keyframe(0, 0, 0, 4), Keyframe(1, 1, -2, 0)});
    EXPECT_FLOAT_EQ(shaped.Evaluate(0.5f), 0.5f + 0.125f * 4 - 0.125f * -2);
    EXPECT_FLOAT_EQ(shaped.Evaluate(0), 0);
    EXPECT_FLOAT_EQ(shaped.Evaluate(1), 1);

    // Three keys: each segment uses its own pair.
    const AnimationCurve tri({Keyframe(0, 0, 1, 1), Keyframe(1, 1, 1, -1), Keyframe(2, 0, -1, -1)});
    EXPECT_FLOAT_EQ(tri.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(tri.Evaluate(1.5f), 0.5f);

    // An infinite tangent holds the left value until the next key.
    const float inf = std::numeric_limits<float>::infinity();
    const AnimationCurve step({Keyframe(0, 1, 0, inf), Keyframe(1, 5, inf, 0)});
    EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(step.Evaluate(1), 5.0f);
}

TEST(AnimationCurve, WrapModes) {
    struct Case {
        WrapMode pre, post;
        float t, expected;
    };
    // Keys from t=1 (value 0) to t=3 (value 2), linear.
    const Case cases[] = {
        {WrapMode::ClampForever, WrapMode::ClampForever, -5, 0},
        {WrapMode::ClampForever, WrapMode::ClampForever, 9, 2},
        {WrapMode::Once, WrapMode::Once, 9, 2},
        {WrapMode::ClampForever, WrapMode::Loop, 3.5f, 0.5f},      // 3.5 -> 1.5
        {WrapMode::ClampForever, WrapMode::Loop, 6.0f, 1.0f},      // 6 -> 2
        {WrapMode::ClampForever, WrapMode::PingPong, 3.5f, 1.5f},  // on the way back
        {WrapMode::ClampForever, WrapMode::PingPong, 5.5f, 0.5f},  // forward again
        {WrapMode::Loop, WrapMode::ClampForever, 0.5f, 1.5f},      // 0.5 -> 2.5
        {WrapMode::PingPong, WrapMode::ClampForever, 0.5f, 0.5f},  // mirrored about t=1
        {WrapMode::Loop, WrapMode::Loop, 2.0f, 1.0f},              // inside: no wrapping
    };
    for (const Case& c : cases) {
        AnimationCurve curve = AnimationCurve::Linear(1, 0, 3, 2);
        curve.preWrapMode(c.pre);
        curve.postWrapMode(c.post);
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f)
            << "t=" << c.t << " pre=" << EnumName(c.pre) << " post=" << EnumName(c.post);
    }
}

TEST(AnimationCurve, EditingKeepsTimeOrderAndCopiesAreIndependent) {
    AnimationCurve c;
    EXPECT_EQ(c.AddKey(2, 20), 0);
    EXPECT_EQ(c.AddKey(0, 0), 0);
    EXPECT_EQ(c.AddKey(1, 10), 1);
    EXPECT_EQ(c.AddKey(1, 99), -1);  // a key at that time exists
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(c[1].value, 10);
    EXPECT_EQ(c.MoveKey(0, Keyframe(3, 30)), 2);
    EXPECT_EQ(c[0].time, 1);
    EXPECT_EQ(c.MoveKey(0, Keyframe(2, 5)), -1);  // collides with the key at 2

    AnimationCurve copy = c;
    copy.RemoveKey(0);
    copy.AddKey(Keyframe(10, 1));
    EXPECT_EQ(c.length(), 3);
    EXPECT_EQ(c.keys().back().time, 3);
    EXPECT_EQ(copy.keys().back().time, 10);

    // Smoothing a middle key gives it the slope through its neighbours.
    AnimationCurve s({Keyframe(0, 0), Keyframe(1, 5), Keyframe(2, 2)});
    s.SmoothTangents(1);
    EXPECT_FLOAT_EQ(s[1].inTangent, 1.0f);
    EXPECT_FLOAT_EQ(s[1].outTangent, 1.0f);

    // Unsorted construction sorts; a repeated time keeps the first key.
    AnimationCurve unsorted({Keyframe(1, 1), Keyframe(0, 0), Keyframe(1, 7)});
    ASSERT_EQ(unsorted.length(), 2);
    EXPECT_EQ(unsorted[1].value, 1);
}

class CurveFields : public testsupport::EngineTest {};

TEST_F(CurveFields, ReadsKeysTangentsAndWrapModes) {
    WriteAsset("c.json", R"({"type": "CurveHolder",
        "curve": {"keys": [[1, 2, 0, 0], [0, 0, 4, 4], {"time": 2, "value": 3, "inTangent": "inf"}],
                  "preWrap": "PingPong", "postWrap": "Loop"},
        "more": [{"keys": [[0, 1]]}, {"keys": []}]})");
    auto* h = Assets::Load<CurveHolder>("c.json");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->curve.length(), 3);
    EXPECT_EQ(h->curve[0].time, 0);  // sorted
    EXPECT_EQ(h->curve[0].outTangent, 4);
    EXPECT_TRUE(std::isinf(h->curve[2].inTangent));
    EXPECT_EQ(h->curve.preWrapMode(), WrapMode::PingPong);
    EXPECT_EQ(h->curve.postWrapMode(), WrapMode::Loop);
    ASSERT_EQ(h->more.size(), 2u);
    EXPECT_EQ(h->more[0].Evaluate(5), 1);
    EXPECT_EQ(h->more[0].postWrapMode(), WrapMode::ClampForever);  // default
    EXPECT_EQ(h->more[1].Evaluate(5), 0);

    // Writing and reading back gives the same curve, infinite tangent included.
    const Json written = FieldTraits<AnimationCurve>::Write(h->curve);
    WriteAsset("d.json", Json{{"type", "CurveHolder"}, {"curve", written}}.dump());
    auto* again = Assets::Load<CurveHolder>("d.json");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->curve == h->curve);
}

TEST_F(CurveFields, DamagedCurvesAreRefusedWithTheReason) {
    struct Case {
        const char* curve;
        const char* fragment;
    };
    const Case cases[] = {
        {R"({"keys": [[0, 1], [0, 2]]})", "same time"}, {R"({"keys": [[0, 1, 2]]})", "key 0"},
        {R"({"keys": [[0, "x"]]})", "value"},           {R"({"keys": [[0, 1]], "postWrap": "Sideways"})", "Sideways"},
        {R"({"keys": [[0, 1]], "speed": 2})", "speed"}, {R"([[0, 1]])", "keys"},
        {R"({"keys": [{"time": 1}]})", "value"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = "bad" + std::to_string(n++) + ".json";
        WriteAsset(file, std::string(R"({"type": "CurveHolder", "curve": )") + c.curve + "}");
        LogCapture log;
        EXPECT_EQ(Assets::Load(file), nullptr) << c.curve;
        EXPECT_TRUE(log.Contains(LogType::Error, c.fragment)) << c.curve;
        EXPECT_TRUE(log.Contains(LogType::Error, "curve")) << c.curve;
    }
}

}  // namespace
