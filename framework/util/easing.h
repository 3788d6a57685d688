#pragma once
// The standard easing curves (Penner's equations) for floats, vectors and colours, and a
// repeating wave built on them. The curves are the engine's (platform/tween/ease.h) under
// the framework's names.
//
// CalculateTime maps time within a duration to an eased factor; the value overloads are
// unclamped (the back and elastic curves overshoot the ends), except colours, which use
// clamped colour interpolation.

#include <cstdint>

#include "platform/data/fields.h"
#include "platform/math/math.h"

class Easing {
public:
#define EVOLVE_EASING_EASE_TYPE_MEMBERS(X) \
    X(Linear, 0)                           \
    X(EaseIn, 1)                           \
    X(EaseOut, 2)                          \
    X(EaseInOut, 3)                        \
    X(EaseInSine, 4)                       \
    X(EaseOutSine, 5)                      \
    X(EaseInOutSine, 6)                    \
    X(EaseInExpo, 7)                       \
    X(EaseOutExpo, 8)                      \
    X(EaseInOutExpo, 9)                    \
    X(EaseInCircle, 10)                    \
    X(EaseOutCircle, 11)                   \
    X(EaseInOutCircle, 12)                 \
    X(EaseInElastic, 13)                   \
    X(EaseOutElastic, 14)                  \
    X(EaseInOutElastic, 15)                \
    X(EaseInBack, 16)                      \
    X(EaseOutBack, 17)                     \
    X(EaseInOutBack, 18)                   \
    X(EaseInBounce, 19)                    \
    X(EaseOutBounce, 20)                   \
    X(EaseInOutBounce, 21)
    EVOLVE_MEMBER_ENUM(EaseType, int32_t, EVOLVE_EASING_EASE_TYPE_MEMBERS)

#define EVOLVE_EASING_FADE_TYPE_MEMBERS(X) X(None, 0) X(In, 1) X(Out, 2) X(InOut, 3)
    EVOLVE_MEMBER_ENUM(FadeType, int32_t, EVOLVE_EASING_FADE_TYPE_MEMBERS)

    static float Ease(EaseType easing, float time, float duration, float start, float end);
    static platform::Vector2 Ease(EaseType easing, float time, float duration, platform::Vector2 start,
                                  platform::Vector2 end);
    static platform::Vector3 Ease(EaseType easing, float time, float duration, platform::Vector3 start,
                                  platform::Vector3 end);
    static platform::Vector4 Ease(EaseType easing, float time, float duration, platform::Vector4 start,
                                  platform::Vector4 end);
    static platform::Color Ease(EaseType easing, float time, float duration, platform::Color start,
                                platform::Color end);

    // Rises from start towards max and back `cycles` times within duration, its swing
    // scaled by the fade.
    static float Wave(EaseType easing, float time, float duration, float start, float max, float cycles, FadeType fade);
    static platform::Vector2 Wave(EaseType easing, float time, float duration, platform::Vector2 start,
                                  platform::Vector2 max, float cycles, FadeType fade);
    static platform::Vector3 Wave(EaseType easing, float time, float duration, platform::Vector3 start,
                                  platform::Vector3 max, float cycles, FadeType fade);
    static platform::Vector4 Wave(EaseType easing, float time, float duration, platform::Vector4 start,
                                  platform::Vector4 max, float cycles, FadeType fade);
    static platform::Color Wave(EaseType easing, float time, float duration, platform::Color start, platform::Color max,
                                float cycles, FadeType fade);

    static float CalculateTime(EaseType easing, float time, float duration);
    static float FadeMultiplier(FadeType fade, float time, float duration);
    static void WaveTransformTime(float& time, float& duration, float cycles, FadeType fade);
    static float EaseInBounce(float time, float duration);
    static float EaseOutBounce(float time, float duration);
};
