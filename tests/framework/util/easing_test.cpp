// Easing curves against Penner's published equations (written out here independently in
// double precision, in their classic (t, b, c, d) form), the value overloads, and the
// repeating wave.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "framework/util/easing.h"

using namespace platform;
using E = Easing::EaseType;

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- Penner's equations: t time, b start, c change, d duration ---------------------
double OutBounce(double t, double b, double c, double d) {
    // The curve is four parabolic arcs. Each branch shifts t to the middle of its arc and adds the
    // height of its lowest point. 7.5625 is 2.75 squared, so the first arc reaches exactly 1 at t
    // = 1 / 2.75. For t = 0.5 the second arc gives 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 =
    // 0.765625.
    t /= d;
    if (t < (1 / 2.75)) return c * (7.5625 * t * t) + b;
    if (t < (2 / 2.75)) {
        t -= 1.5 / 2.75;
        return c * (7.5625 * t * t + .75) + b;
    }
    if (t < (2.5 / 2.75)) {
        t -= 2.25 / 2.75;
        return c * (7.5625 * t * t + .9375) + b;
    }
    t -= 2.625 / 2.75;
    return c * (7.5625 * t * t + .984375) + b;
}
// The out curve run backwards and turned upside down. The inner call starts from 0 because b is
// added once, at the end; at t = 0 this is c - c + b = b.
double InBounce(double t, double b, double c, double d) { return c - OutBounce(d - t, 0, c, d) + b; }

// c is the change, not the end value, so a run from 3 to -5 needs c = -8. t is a by-value copy
// that the cases rescale in place, so its unit differs from line to line.
double Penner(E type, double t, double b, double c, double d) {
    const double s = 1.70158;
    switch (type) {
        case E::Linear: return c * t / d + b;
        case E::EaseIn: t /= d; return c * t * t + b;
        case E::EaseOut: t /= d; return -c * t * (t - 2) + b;
        case E::EaseInOut:
            // The condition also rescales t to 0..2, with the first half below 1. A quarter of the
            // way gives t = 0.5 and c / 2 * 0.25 = 0.125 of c.
            if ((t /= d / 2) < 1) return c / 2 * t * t + b;
            --t;
            return -c / 2 * (t * (t - 2) - 1) + b;
        case E::EaseInSine: return -c * std::cos(t / d * (kPi / 2)) + c + b;
        case E::EaseOutSine: return c * std::sin(t / d * (kPi / 2)) + b;
        case E::EaseInOutSine: return -c / 2 * (std::cos(kPi * t / d) - 1) + b;
        // Without the test for 0 the curve would start at 2^-10, about 0.001 of c, instead of at
        // b. EaseOutExpo needs the same guard at its end.
        case E::EaseInExpo: return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b;
        case E::EaseOutExpo: return t == d ? b + c : c * (-std::pow(2, -10 * t / d) + 1) + b;
        case E::EaseInOutExpo:
            if (t == 0) return b;
            // The exact comparison works because the last sample is 1.0f * duration, which is the
            // duration itself.
            if (t == d) return b + c;
            if ((t /= d / 2) < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
            t -= 1;
            return c / 2 * (-std::pow(2, -10 * t) + 2) + b;
        case E::EaseInCircle: t /= d; return -c * (std::sqrt(1 - t * t) - 1) + b;
        case E::EaseOutCircle: t = t / d - 1; return c * std::sqrt(1 - t * t) + b;
        case E::EaseInOutCircle:
            if ((t /= d / 2) < 1) return -c / 2 * (std::sqrt(1 - t * t) - 1) + b;
            t -= 2;
            return c / 2 * (std::sqrt(1 - t * t) + 1) + b;
        case E::EaseInElastic: {
            if (t == 0) return b;
            if ((t /= d) == 1) return b + c;
            // The period is 0.3 of the duration, and the quarter-period shift ss puts the sine at
            // -1 when t reaches its end, so the curve arrives at b + c. t is already a fraction
            // here, hence t * d to get back to time.
            const double p = d * .3, a = c, ss = p / 4;
            t -= 1;
            return -(a * std::pow(2, 10 * t) * std::sin((t * d - ss) * (2 * kPi) / p)) + b;
        }
        case E::EaseOutElastic: {
            if (t == 0) return b;
            if ((t /= d) == 1) return b + c;
            const double p = d * .3, a = c, ss = p / 4;
            return a * std::pow(2, -10 * t) * std::sin((t * d - ss) * (2 * kPi) / p) + c + b;
        }
        case E::EaseInOutElastic: {
            if (t == 0) return b;
            // t now runs from 0 to 2, so the end is 2, not 1.
            if ((t /= d / 2) == 2) return b + c;
            const double p = d * (.3 * 1.5), a = c, ss = p / 4;
            if (t < 1) {
                t -= 1;
                return -.5 * (a * std::pow(2, 10 * t) * std::sin((t * d - ss) * (2 * kPi) / p)) + b;
            }
            t -= 1;
            return a * std::pow(2, -10 * t) * std::sin((t * d - ss) * (2 * kPi) / p) * .5 + c + b;
        }
        case E::EaseInBack: t /= d; return c * t * t * ((s + 1) * t - s) + b;
        case E::EaseOutBack: t = t / d - 1; return c * (t * t * ((s + 1) * t + s) + 1) + b;
        case E::EaseInOutBack: {
            const double s2 = s * 1.525;
            if ((t /= d / 2) < 1) return c / 2 * (t * t * ((s2 + 1) * t - s2)) + b;
            t -= 2;
            return c / 2 * (t * t * ((s2 + 1) * t + s2) + 2) + b;
        }
        case E::EaseInBounce: return InBounce(t, b, c, d);
        case E::EaseOutBounce: return OutBounce(t, b, c, d);
        case E::EaseInOutBounce:
            // Each half runs a bounce at double speed and half height. The inner calls start from
            // 0 so that b is not halved along with the bounce.
            if (t < d / 2) return InBounce(t * 2, 0, c, d) * .5 + b;
            return OutBounce(t * 2 - d, 0, c, d) * .5 + c * .5 + b;
    }
    // Reached only for a value without a case.
    return 0;
}

TEST(Easing, EveryCurveMatchesThePublishedEquations) {
    // Ends, midpoint, quarter points and a couple of off-grid times, over two durations
    // (the elastic period depends on the duration).
    const float times[] = {0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f, 1.0f};
    // The bound has to match the 22 cases in Penner; a new curve needs a case there and a higher
    // limit here.
    for (int i = 0; i <= 21; ++i) {
        const E type = static_cast<E>(i);
        for (float duration : {1.0f, 2.5f}) {
            for (float f : times) {
                // Both sides get the same rounded float, so the difference measures the curve and
                // not the sample time.
                const float time = f * duration;
                const double expected = Penner(type, time, 0, 1, duration);
                EXPECT_NEAR(Easing::CalculateTime(type, time, duration), expected, 2e-5)
                    << EnumName(type) << " at " << time << " of " << duration;
                // Ease() runs the same factor from start to end.
                EXPECT_NEAR(Easing::Ease(type, time, duration, 3.0f, -5.0f), Penner(type, time, 3, -8, duration), 2e-4)
                    << EnumName(type);
            }
        }
        // Every curve starts at 0 and ends at 1.
        EXPECT_NEAR(Easing::CalculateTime(type, 0, 1), 0.0, 1e-6) << EnumName(type);
        EXPECT_NEAR(Easing::CalculateTime(type, 1, 1), 1.0, 1e-6) << EnumName(type);
    }
}

TEST(Easing, OvershootAndNoClamping) {
    // With t - 1 = -0.5 the factor is 0.25 * (2.70158 * -0.5 + 1.70158) + 1 = 1.0877, so the value
    // passes its end of 10.
    EXPECT_NEAR(Easing::Ease(E::EaseOutBack, 0.5f, 1, 0.0f, 10.0f), 10.877, 1e-3);
    EXPECT_FLOAT_EQ(Easing::CalculateTime(E::EaseOutBounce, 1, 1), 1.0f);
    // Time past the duration is extrapolated: 2 of 1 gives 2. Callers that need a stop at the end
    // must clamp the time themselves.
    EXPECT_FLOAT_EQ(Easing::CalculateTime(E::Linear, 2, 1), 2.0f);
    EXPECT_FLOAT_EQ(Easing::CalculateTime(static_cast<E>(99), 0.3f, 1), 0.3f) << "unknown types are linear";
    EXPECT_FLOAT_EQ(Easing::CalculateTime(static_cast<E>(-1), 0.3f, 1), 0.3f);
    // The in-back curve dips below the start before it rises.
    EXPECT_LT(Easing::Ease(E::EaseInBack, 0.2f, 1, 0.0f, 10.0f), 0.0f);
}

TEST(Easing, VectorAndColourOverloads) {
    // About 1.0877, so the vectors below must overshoot as well. Taking the factor from the
    // library allows exact comparison.
    const float k = Easing::CalculateTime(E::EaseOutBack, 0.5f, 1);
    EXPECT_EQ(Easing::Ease(E::EaseOutBack, 0.5f, 1, Vector2(0, 0), Vector2(10, -10)), Vector2(10 * k, -10 * k));
    EXPECT_EQ(Easing::Ease(E::EaseOutBack, 0.5f, 1, Vector3(1, 1, 1), Vector3(11, 1, -9)),
              Vector3(1 + 10 * k, 1, 1 - 10 * k));
    EXPECT_EQ(Easing::Ease(E::EaseOutBack, 0.5f, 1, Vector4(0, 0, 0, 0), Vector4(1, 2, 3, 4)),
              Vector4(k, 2 * k, 3 * k, 4 * k));
    // Colours never leave the range between the two colours.
    const Color c = Easing::Ease(E::EaseOutBack, 0.5f, 1, Color(0, 0, 0, 0), Color(1, 0.5f, 1, 1));
    // Unclamped, the components would be about 1.0877 times the end colour.
    EXPECT_EQ(c, Color(1, 0.5f, 1, 1));
    const Color mid = Easing::Ease(E::EaseIn, 0.5f, 1, Color(0, 0, 0, 0), Color(1, 1, 1, 1));
    EXPECT_NEAR(mid.r, 0.25f, 1e-6);
}

TEST(Easing, WaveRisesAndFallsPerCycle) {
    struct Case {
        float time;
        float expected;
    };
    // Two cycles over 4 s, linear: up at 1, down at 2, up at 3, down at 4 (just before).
    const Case linear[] = {{0, 0}, {0.5f, 0.5f}, {1, 1}, {1.5f, 0.5f}, {2, 0}, {2.5f, 0.5f}, {3, 1}, {3.5f, 0.5f}};
    // Two cycles in 4 s make four halves of 1 s each, rising and falling in turn.
    for (const Case& c : linear)
        EXPECT_NEAR(Easing::Wave(E::Linear, c.time, 4, 0.0f, 1.0f, 2, Easing::FadeType::None), c.expected, 1e-5)
            << "t=" << c.time;
    // A fade in scales the swing by time / duration.
    EXPECT_NEAR(Easing::Wave(E::Linear, 3, 4, 0.0f, 1.0f, 2, Easing::FadeType::In), 0.75f, 1e-5);
    // Time 3 is a peak of the wave, so the result is the fade alone: 1 - 3 / 4 = 0.25.
    EXPECT_NEAR(Easing::Wave(E::Linear, 3, 4, 0.0f, 1.0f, 2, Easing::FadeType::Out), 0.25f, 1e-5);
    // Curves apply within each half: ease-in at the half-way of the rise is 0.25.
    EXPECT_NEAR(Easing::Wave(E::EaseIn, 0.5f, 4, 0.0f, 1.0f, 2, Easing::FadeType::None), 0.25f, 1e-5);
    EXPECT_EQ(Easing::Wave(E::Linear, 1, 4, Vector3(0, 0, 0), Vector3(2, 4, 6), 2, Easing::FadeType::None),
              Vector3(2, 4, 6));
    // Far-out or degenerate times and periods come back at once.
    EXPECT_TRUE(std::isfinite(Easing::Wave(E::Linear, 1e30f, 4, 0.0f, 1.0f, 2, Easing::FadeType::None)));
    // No value is expected of these calls; they pass by returning, where a loop stepping by a
    // period of zero or less might never end.
    Easing::Wave(E::Linear, 5, 0, 0.0f, 1.0f, 2, Easing::FadeType::None);
    Easing::Wave(E::Linear, 5, -4, 0.0f, 1.0f, 2, Easing::FadeType::None);
    Easing::Wave(E::Linear, 5, 4, 0.0f, 1.0f, 0, Easing::FadeType::None);
}

TEST(Easing, FadeMultipliers) {
    struct Case {
        Easing::FadeType fade;
        float time;
        float expected;
    };
    // Over 4 s, time 1 gives 1 / 4 when fading in and 1 - 1 / 4 when fading out. InOut climbs to 1
    // at the middle and falls again, so 1 and 3 both give 0.5. A value outside the enum acts like
    // None.
    const Case cases[] = {
        {Easing::FadeType::None, 3, 1},           {Easing::FadeType::In, 1, 0.25f}, {Easing::FadeType::Out, 1, 0.75f},
        {Easing::FadeType::InOut, 1, 0.5f},       {Easing::FadeType::InOut, 2, 1},  {Easing::FadeType::InOut, 3, 0.5f},
        {static_cast<Easing::FadeType>(7), 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Easing::FadeMultiplier(c.fade, c.time, 4), c.expected)
            << static_cast<int>(c.fade) << " " << c.time;
}

}  // namespace
