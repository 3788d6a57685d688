/*
 * Checks colour arithmetic and the conversions between float colours, byte colours, hex text and
 * HSV. Hex text cuts off fractions while byte colours round them, so the same colour can give
 * different bytes by the two routes. Most tests run a table of cases through one conversion, and
 * HSV is also converted back to show that nothing is lost.
 */
#include <gtest/gtest.h>

#include <limits>

#include "math_test_support.h"
#include "platform/math/color.h"

using platform::Color;
using platform::Color32;

TEST(Color, DefaultsToOpaqueWhiteAndLerpClampsT) {
    EXPECT_EQ(Color(), Color(1, 1, 1, 1));
    EXPECT_EQ(Color(0.2f, 0.4f, 0.6f).a, 1.0f);
    const Color from = Color::red();
    const Color to = Color::green();
    EXPECT_EQ(Color::Lerp(from, to, -1.0f), from);
    EXPECT_EQ(Color::Lerp(from, to, 2.0f), to);
    EXPECT_EQ(Color::Lerp(from, to, 0.25f), Color(0.75f, 0.25f, 0, 1));
    // Without the clamp, t = 2 goes twice the distance from black to grey and lands on white;
    // alpha is 1 at both ends and stays 1.
    EXPECT_EQ(Color::LerpUnclamped(Color::black(), Color::gray(), 2.0f), Color(1, 1, 1, 1));
    EXPECT_EQ(Color::Lerp(Color::clear(), Color::white(), 0.5f).a, 0.5f);
    EXPECT_EQ(Color(0.5f, 1, 0, 1) * Color(0.5f, 0.5f, 1, 0.5f), Color(0.25f, 0.5f, 0, 0.5f));
    // A scalar scales alpha too, not just the three colour channels.
    EXPECT_EQ(Color::white() * 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(Color(platform::Vector4(Color::cyan())), Color::cyan());
}

TEST(Color, HexTextTruncatesEachChannelTimes255) {
    struct Case {
        Color color;
        const char* expected;
    };
    // The small values sit on either side of a step: 0.0039 * 255 is 0.99 and gives 00, 0.00393 *
    // 255 is 1.002 and gives 01. NaN ends up as 00.
    const Case cases[] = {
        {Color::white(), "#FFFFFF"},
        {Color::black(), "#000000"},
        {{1, 0, 0, 0}, "#FF0000"},          // alpha ignored
        {{0.999f, 0.5f, 0.1f}, "#FE7F19"},  // 254.7 -> FE, 127.5 -> 7F, 25.5 -> 19: truncated, not rounded
        {{0.0039f, 0.00393f, 0.9961f}, "#0001FE"},
        {{2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}, "#FF0000"},  // out of range clamps
    };
    for (const Case& c : cases) EXPECT_EQ(c.color.ToHexRGB(), c.expected) << c.color.ToString();
}

TEST(Color, Color32RoundsOnTheWayInAndDividesOnTheWayOut) {
    // The colour that gives FE7F19 as hex text gives 255, 128, 26 here: 254.7, 127.5 and 25.5 are
    // rounded up.
    EXPECT_EQ(Color32(Color(0.999f, 0.5f, 0.1f, 1.0f)), Color32(255, 128, 26, 255));
    EXPECT_EQ(Color32(Color(-1.0f, 2.0f, 0.0f, 0.0f)), Color32(0, 255, 0, 0));
    const Color back = Color32(51, 102, 204, 255);
    EXPECT_FLOAT_EQ(back.r, 0.2f);
    EXPECT_FLOAT_EQ(back.b, 0.8f);
    // Bytes come back unchanged after a trip through floats.
    EXPECT_EQ(Color32(Color(Color32(12, 200, 99, 7))), Color32(12, 200, 99, 7));
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {200, 100, 50, 255}, 3.0f), Color32(200, 100, 50, 255));
}

TEST(Color, HsvConversionsRoundTrip) {
    struct Case {
        float h, s, v;
        Color rgb;
    };
    // Hue runs from 0 to 1 around the circle. For 0.9, 0.5, 0.8 the hue is 5.4 sixths: red is the
    // value 0.8, green 0.8 * (1 - 0.5) = 0.4, blue 0.8 * (1 - 0.5 * 0.4) = 0.64.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, Color::red()},           {1.0f / 3.0f, 1.0f, 1.0f, Color::green()},
        {2.0f / 3.0f, 1.0f, 1.0f, Color::blue()},   {0.5f, 1.0f, 0.5f, {0, 0.5f, 0.5f}},
        {0.0f, 0.0f, 0.25f, {0.25f, 0.25f, 0.25f}}, {0.9f, 0.5f, 0.8f, {0.8f, 0.4f, 0.64f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Color::HSVToRGB(c.h, c.s, c.v), c.rgb) << c.h << " " << c.s << " " << c.v;
        float h = -1, s = -1, v = -1;
        Color::RGBToHSV(c.rgb, h, s, v);
        // A grey has no hue, so the one it was built from cannot be recovered and is not compared.
        if (c.s > 0.0f) {
            EXPECT_NEAR(h, c.h, 1e-5f);
        }
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
    }
    EXPECT_EQ(Color::HSVToRGB(1.25f, 1.0f, 1.0f), Color::HSVToRGB(0.25f, 1.0f, 1.0f));  // hue wraps
}
