/*
 * Turns a time within a duration into an eased factor and blends two values by it. CalculateTime
 * is the centre: it pins the ends of some curves and leaves the rest to the engine's curve picked
 * by CurveOf. The Ease overloads blend by that factor; the Wave overloads first let
 * WaveTransformTime rewrite their own copies of time and duration, then call Ease. Nothing is kept
 * between calls.
 */
#include "framework/util/easing.h"

#include <cmath>

#include "platform/tween/ease.h"

using platform::Mathf;

namespace {

// The engine's curve for each easing type (the plain In / Out / InOut ones are quadratic).
platform::Ease CurveOf(Easing::EaseType easing) {
    using E = Easing::EaseType;
    using platform::Ease;
    // With no default label, a compiler that warns about unhandled enumerators can point out a new
    // type left out here.
    switch (easing) {
        case E::Linear: return Ease::Linear;
        case E::EaseIn: return Ease::InQuad;
        case E::EaseOut: return Ease::OutQuad;
        case E::EaseInOut: return Ease::InOutQuad;
        case E::EaseInSine: return Ease::InSine;
        case E::EaseOutSine: return Ease::OutSine;
        case E::EaseInOutSine: return Ease::InOutSine;
        case E::EaseInExpo: return Ease::InExpo;
        case E::EaseOutExpo: return Ease::OutExpo;
        case E::EaseInOutExpo: return Ease::InOutExpo;
        case E::EaseInCircle: return Ease::InCirc;
        case E::EaseOutCircle: return Ease::OutCirc;
        case E::EaseInOutCircle: return Ease::InOutCirc;
        case E::EaseInElastic: return Ease::InElastic;
        case E::EaseOutElastic: return Ease::OutElastic;
        case E::EaseInOutElastic: return Ease::InOutElastic;
        case E::EaseInBack: return Ease::InBack;
        case E::EaseOutBack: return Ease::OutBack;
        case E::EaseInOutBack: return Ease::InOutBack;
        case E::EaseInBounce: return Ease::InBounce;
        case E::EaseOutBounce: return Ease::OutBounce;
        case E::EaseInOutBounce: return Ease::InOutBounce;
    }
    return Ease::Linear;  // unknown types are linear
}

// The factor is not limited to 0..1: from 10 to 20, a factor of 1.1 gives 21. At a factor of 1 the
// sum may miss end by float rounding.
template <class V>
V EaseValue(Easing::EaseType easing, float time, float duration, V start, V end) {
    return start + (end - start) * Easing::CalculateTime(easing, time, duration);
}

}  // namespace

float Easing::EaseOutBounce(float time, float duration) {
    return platform::EaseCurve(platform::Ease::OutBounce, time / duration);
}

// The out bounce mirrored in time and in value: at time 1 of 4 it is 1 minus EaseOutBounce at 3 of
// 4.
float Easing::EaseInBounce(float time, float duration) { return 1.0f - EaseOutBounce(duration - time, duration); }

// time and duration share one unit, and duration must not be zero, as the ratio is a plain
// division.
float Easing::CalculateTime(EaseType easing, float time, float duration) {
    // The exponential and elastic curves only come near their ends: at (about) the start
    // and end time they give exactly 0 and 1. Elsewhere, and past the duration, the curve
    // runs unclamped.
    const bool atStart = Mathf::Approximately(time, 0.0f);
    switch (easing) {
        case EaseType::EaseInExpo:
            if (atStart) return 0.0f;
            break;
        case EaseType::EaseOutExpo:
            if (Mathf::Approximately(time, duration)) return 1.0f;
            break;
        case EaseType::EaseInOutExpo:
            if (atStart) return 0.0f;
            if (Mathf::Approximately(time, duration)) return 1.0f;
            break;
        case EaseType::EaseInElastic:
        case EaseType::EaseOutElastic:
            if (atStart) return 0.0f;
            if (Mathf::Approximately(time / duration, 1.0f)) return 1.0f;
            break;
        case EaseType::EaseInOutElastic:
            if (atStart) return 0.0f;
            // The ratio to half the duration is 2 when time reaches the duration: 4 / (4 * 0.5) =
            // 2.
            if (Mathf::Approximately(time / (duration * 0.5f), 2.0f)) return 1.0f;
            break;
        default: break;
    }
    return platform::EaseCurve(CurveOf(easing), time / duration);
}

// Not clamped: past the duration In grows above 1, while Out and InOut fall below 0.
float Easing::FadeMultiplier(FadeType fade, float time, float duration) {
    switch (fade) {
        case FadeType::In: return time / duration;
        case FadeType::Out: return 1.0f - time / duration;
        case FadeType::InOut: {
            const float w = 2.0f * time;
            // With duration 4, time 1 gives 2 / 4 = 0.5 and time 3 gives 2 - 6 / 4 = 0.5, with the
            // peak of 1 at time 2.
            return w < duration ? w / duration : 2.0f - w / duration;
        }
        case FadeType::None:
        default: return 1.0f;
    }
}

// Folds time into one rise and fall, and cuts duration to the length of the rise. With time 3.5,
// duration 4, 2 cycles and no fade, the period is 2, time becomes 1.5, then 2 - 1.5 = 0.5, and
// duration becomes 1: halfway back down on a linear curve.
void Easing::WaveTransformTime(float& time, float& duration, float cycles, FadeType fade) {
    // Must come before time and duration are overwritten, since the fade runs over the whole
    // duration and not over one cycle.
    const float m = FadeMultiplier(fade, time, duration);
    const float period = duration / cycles;
    // Same result as taking the period off until time is inside it, but a huge time or a
    // zero, negative or non-finite period cannot make it spin for ever.
    if (period > 0.0f && std::isfinite(period) && std::isfinite(time) && time >= period) {
        time = std::fmod(time, period);
    }
    const float half = period * 0.5f;
    if (time > half) time = period - time;  // the second half runs back
    duration = half;
    // The fade shrinks the time fed to the curve, not the eased value: at a peak with a fade of
    // 0.5, the quadratic EaseIn reaches 0.25 of the swing.
    time = m * time;
}

float Easing::Ease(EaseType easing, float time, float duration, float start, float end) {
    return EaseValue(easing, time, duration, start, end);
}
platform::Vector2 Easing::Ease(EaseType easing, float time, float duration, platform::Vector2 start,
                               platform::Vector2 end) {
    return EaseValue(easing, time, duration, start, end);
}
platform::Vector3 Easing::Ease(EaseType easing, float time, float duration, platform::Vector3 start,
                               platform::Vector3 end) {
    return EaseValue(easing, time, duration, start, end);
}
platform::Vector4 Easing::Ease(EaseType easing, float time, float duration, platform::Vector4 start,
                               platform::Vector4 end) {
    return EaseValue(easing, time, duration, start, end);
}
// Does not go through EaseValue: at a factor of 1.1 the clamped Lerp gives end itself.
platform::Color Easing::Ease(EaseType easing, float time, float duration, platform::Color start, platform::Color end) {
    return platform::Color::Lerp(start, end, CalculateTime(easing, time, duration));
}

// The transform must run first, so that Ease sees half a cycle as its whole duration. With whole
// cycles, time equal to duration folds to about 0, back at the start.
float Easing::Wave(EaseType easing, float time, float duration, float start, float max, float cycles, FadeType fade) {
    WaveTransformTime(time, duration, cycles, fade);
    return Ease(easing, time, duration, start, max);
}
platform::Vector2 Easing::Wave(EaseType easing, float time, float duration, platform::Vector2 start,
                               platform::Vector2 max, float cycles, FadeType fade) {
    WaveTransformTime(time, duration, cycles, fade);
    return Ease(easing, time, duration, start, max);
}
platform::Vector3 Easing::Wave(EaseType easing, float time, float duration, platform::Vector3 start,
                               platform::Vector3 max, float cycles, FadeType fade) {
    WaveTransformTime(time, duration, cycles, fade);
    return Ease(easing, time, duration, start, max);
}
platform::Vector4 Easing::Wave(EaseType easing, float time, float duration, platform::Vector4 start,
                               platform::Vector4 max, float cycles, FadeType fade) {
    WaveTransformTime(time, duration, cycles, fade);
    return Ease(easing, time, duration, start, max);
}
platform::Color Easing::Wave(EaseType easing, float time, float duration, platform::Color start, platform::Color max,
                             float cycles, FadeType fade) {
    WaveTransformTime(time, duration, cycles, fade);
    return Ease(easing, time, duration, start, max);
}
