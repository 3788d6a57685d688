// Ease curves: exact ends, known midpoints, and the symmetries that tie the families together.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/tween/ease.h"

using namespace platform;

namespace {

struct Known {
    Ease ease;
    float atHalf;
};

// Midpoints from the curves' definitions (worked by hand, not by this code).
const std::vector<Known> kKnown = {
    {Ease::Linear, 0.5f},       {Ease::InSine, 0.29289322f},   {Ease::OutSine, 0.70710678f},
    {Ease::InOutSine, 0.5f},    {Ease::InQuad, 0.25f},         {Ease::OutQuad, 0.75f},
    {Ease::InOutQuad, 0.5f},    {Ease::InCubic, 0.125f},       {Ease::OutCubic, 0.875f},
    {Ease::InOutCubic, 0.5f},   {Ease::InQuart, 0.0625f},      {Ease::OutQuart, 0.9375f},
    {Ease::InOutQuart, 0.5f},   {Ease::InQuint, 0.03125f},     {Ease::OutQuint, 0.96875f},
    {Ease::InOutQuint, 0.5f},   {Ease::InExpo, 0.03125f},      {Ease::OutExpo, 0.96875f},
    {Ease::InOutExpo, 0.5f},    {Ease::InCirc, 0.13397460f},   {Ease::OutCirc, 0.86602540f},
    {Ease::InOutCirc, 0.5f},    {Ease::InBack, -0.08769750f},  {Ease::OutBack, 1.08769750f},
    {Ease::InOutBack, 0.5f},    {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
    {Ease::InOutElastic, 0.5f}, {Ease::InBounce, 0.234375f},   {Ease::OutBounce, 0.765625f},
    {Ease::InOutBounce, 0.5f},
};

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndHitsItsKnownMidpoint) {
    ASSERT_EQ(kKnown.size(), 31u);  // every curve is in the table
    for (const Known& k : kKnown) {
        SCOPED_TRACE(EnumName(k.ease));
        EXPECT_EQ(EaseValue(k.ease, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(k.ease, 1.0f), 1.0f);
        EXPECT_NEAR(EaseValue(k.ease, 0.5f), k.atHalf, 2e-6f);
        // Outside 0..1 the time is clamped; NaN counts as the start.
        EXPECT_EQ(EaseValue(k.ease, -3.0f), 0.0f);
        EXPECT_EQ(EaseValue(k.ease, 7.0f), 1.0f);
        EXPECT_EQ(EaseValue(k.ease, std::nanf("")), 0.0f);
    }
}

TEST(Ease, OutQuadIsTheDefault) {
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    EXPECT_FLOAT_EQ(EaseValue(kDefaultEase, 0.5f), 0.75f);
}

// Out(t) = 1 - In(1 - t) and InOut(t) = 1 - InOut(1 - t) for every family; a slip in one
// formula breaks its mirror at most points, not only at the middle.
TEST(Ease, FamiliesMirrorEachOther) {
    const Ease in[] = {Ease::InSine, Ease::InQuad, Ease::InCubic, Ease::InQuart,   Ease::InQuint,
                       Ease::InExpo, Ease::InCirc, Ease::InBack,  Ease::InElastic, Ease::InBounce};
    for (Ease e : in) {
        const Ease out = static_cast<Ease>(static_cast<int>(e) + 1);
        const Ease inOut = static_cast<Ease>(static_cast<int>(e) + 2);
        SCOPED_TRACE(EnumName(e));
        for (float t = 0.05f; t < 1.0f; t += 0.05f) {
            EXPECT_NEAR(EaseValue(out, t), 1.0f - EaseValue(e, 1.0f - t), 1e-5f) << "t=" << t;
            EXPECT_NEAR(EaseValue(inOut, t), 1.0f - EaseValue(inOut, 1.0f - t), 1e-5f) << "t=" << t;
        }
        // The first half of InOut is In run twice as fast, at half height (Back and
        // Elastic use their own constants for InOut).
        if (e != Ease::InBack && e != Ease::InElastic) {
            EXPECT_NEAR(EaseValue(inOut, 0.2f), EaseValue(e, 0.4f) / 2.0f, 1e-5f);
        }
    }
}

TEST(Ease, NamesRoundTripForData) {
    Ease e = Ease::Linear;
    ASSERT_TRUE(EnumFromName("InOutBounce", e));
    EXPECT_EQ(e, Ease::InOutBounce);
    EXPECT_EQ(EnumName(Ease::OutQuad), "OutQuad");
}

}  // namespace

TEST(Ease, TheBareCurveIsTheEaseWithinItsRangeAndCarriesOnPastIt) {
    for (const Known& k : kKnown) {
        for (float t : {0.1f, 0.5f, 0.9f}) EXPECT_EQ(EaseCurve(k.ease, t), EaseValue(k.ease, t)) << EnumName(k.ease);
    }
    // Values worked from the formulas: the ends are not pinned and t is not clamped.
    EXPECT_FLOAT_EQ(EaseCurve(Ease::Linear, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(EaseCurve(Ease::OutQuad, 1.5f), 0.75f);
    EXPECT_FLOAT_EQ(EaseCurve(Ease::InQuad, -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(EaseCurve(Ease::InExpo, 0.0f), 1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(EaseValue(Ease::InExpo, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(EaseValue(Ease::Linear, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(EaseCurve(static_cast<Ease>(99), 0.3f), 0.3f);
}
