#pragma once
// The standard easing curves (Penner's equations) for floats, vectors and colours, and a
// repeating wave built on them.
//
// CalculateTime maps time within a duration to an eased factor; the value overloads are
// unclamped (the back and elastic curves overshoot the ends), except colours, which use
// clamped colour interpolation.

#include <cstdint>

#include "platform/data/fields.h"
#include "platform/math/math.h"

class Easing {
public:
    enum class EaseType : int32_t {
        Linear = 0,
        EaseIn = 1,
        EaseOut = 2,
        EaseInOut = 3,
        EaseInSine = 4,
        EaseOutSine = 5,
        EaseInOutSine = 6,
        EaseInExpo = 7,
        EaseOutExpo = 8,
        EaseInOutExpo = 9,
        EaseInCircle = 10,
        EaseOutCircle = 11,
        EaseInOutCircle = 12,
        EaseInElastic = 13,
        EaseOutElastic = 14,
        EaseInOutElastic = 15,
        EaseInBack = 16,
        EaseOutBack = 17,
        EaseInOutBack = 18,
        EaseInBounce = 19,
        EaseOutBounce = 20,
        EaseInOutBounce = 21,
    };

    enum class FadeType : int32_t { None = 0, In = 1, Out = 2, InOut = 3 };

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
    static float Wave(EaseType easing, float time, float duration, float start, float max, float cycles,
                      FadeType fade);
    static platform::Vector2 Wave(EaseType easing, float time, float duration, platform::Vector2 start,
                                  platform::Vector2 max, float cycles, FadeType fade);
    static platform::Vector3 Wave(EaseType easing, float time, float duration, platform::Vector3 start,
                                  platform::Vector3 max, float cycles, FadeType fade);
    static platform::Vector4 Wave(EaseType easing, float time, float duration, platform::Vector4 start,
                                  platform::Vector4 max, float cycles, FadeType fade);
    static platform::Color Wave(EaseType easing, float time, float duration, platform::Color start,
                                platform::Color max, float cycles, FadeType fade);

    static float CalculateTime(EaseType easing, float time, float duration);
    static float FadeMultiplier(FadeType fade, float time, float duration);
    static void WaveTransformTime(float& time, float& duration, float cycles, FadeType fade);
    static float EaseInBounce(float time, float duration);
    static float EaseOutBounce(float time, float duration);
};

EVOLVE_ENUM_NAMES(Easing::EaseType, {"Linear", Easing::EaseType::Linear}, {"EaseIn", Easing::EaseType::EaseIn},
                  {"EaseOut", Easing::EaseType::EaseOut}, {"EaseInOut", Easing::EaseType::EaseInOut},
                  {"EaseInSine", Easing::EaseType::EaseInSine}, {"EaseOutSine", Easing::EaseType::EaseOutSine},
                  {"EaseInOutSine", Easing::EaseType::EaseInOutSine}, {"EaseInExpo", Easing::EaseType::EaseInExpo},
                  {"EaseOutExpo", Easing::EaseType::EaseOutExpo}, {"EaseInOutExpo", Easing::EaseType::EaseInOutExpo},
                  {"EaseInCircle", Easing::EaseType::EaseInCircle},
                  {"EaseOutCircle", Easing::EaseType::EaseOutCircle},
                  {"EaseInOutCircle", Easing::EaseType::EaseInOutCircle},
                  {"EaseInElastic", Easing::EaseType::EaseInElastic},
                  {"EaseOutElastic", Easing::EaseType::EaseOutElastic},
                  {"EaseInOutElastic", Easing::EaseType::EaseInOutElastic},
                  {"EaseInBack", Easing::EaseType::EaseInBack}, {"EaseOutBack", Easing::EaseType::EaseOutBack},
                  {"EaseInOutBack", Easing::EaseType::EaseInOutBack},
                  {"EaseInBounce", Easing::EaseType::EaseInBounce},
                  {"EaseOutBounce", Easing::EaseType::EaseOutBounce},
                  {"EaseInOutBounce", Easing::EaseType::EaseInOutBounce})
EVOLVE_ENUM_NAMES(Easing::FadeType, {"None", Easing::FadeType::None}, {"In", Easing::FadeType::In},
                  {"Out", Easing::FadeType::Out}, {"InOut", Easing::FadeType::InOut})
