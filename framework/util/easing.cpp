#include "framework/util/easing.h"

#include <cmath>

using platform::Mathf;

namespace {
constexpr float kBack = 1.70158f;            // the usual 10% overshoot
constexpr float kBackInOut = kBack * 1.525f;  // 2.5949095
constexpr float kTwoPi = 2.0f * Mathf::PI;

template <class V>
V EaseValue(Easing::EaseType easing, float time, float duration, V start, V end) {
    return start + (end - start) * Easing::CalculateTime(easing, time, duration);
}
}  // namespace

float Easing::EaseOutBounce(float time, float duration) {
    float t = time / duration;
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float Easing::EaseInBounce(float time, float duration) { return 1.0f - EaseOutBounce(duration - time, duration); }

float Easing::CalculateTime(EaseType easing, float time, float duration) {
    const float t = time / duration;
    const float u = time / (duration * 0.5f);
    switch (easing) {
        case EaseType::EaseIn:
            return t * t;
        case EaseType::EaseOut:
            return -t * (t - 2.0f);
        case EaseType::EaseInOut:
            if (u < 1.0f) return 0.5f * u * u;
            return -0.5f * ((u - 1.0f) * (u - 3.0f) - 1.0f);
        case EaseType::EaseInSine:
            return 1.0f - std::cos(t * (Mathf::PI * 0.5f));
        case EaseType::EaseOutSine:
            return std::sin(t * (Mathf::PI * 0.5f));
        case EaseType::EaseInOutSine:
            return -0.5f * (std::cos(Mathf::PI * t) - 1.0f);
        case EaseType::EaseInExpo:
            if (Mathf::Approximately(time, 0.0f)) return 0.0f;
            return std::pow(2.0f, 10.0f * (t - 1.0f));
        case EaseType::EaseOutExpo:
            if (Mathf::Approximately(time, duration)) return 1.0f;
            return 1.0f - std::pow(2.0f, -10.0f * t);
        case EaseType::EaseInOutExpo:
            if (Mathf::Approximately(time, 0.0f)) return 0.0f;
            if (Mathf::Approximately(time, duration)) return 1.0f;
            if (u < 1.0f) return 0.5f * std::pow(2.0f, 10.0f * (u - 1.0f));
            return 0.5f * (2.0f - std::pow(2.0f, -10.0f * (u - 1.0f)));
        case EaseType::EaseInCircle:
            return -(std::sqrt(1.0f - t * t) - 1.0f);
        case EaseType::EaseOutCircle:
            return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case EaseType::EaseInOutCircle:
            if (u < 1.0f) return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
            return 0.5f * (std::sqrt(1.0f - (u - 2.0f) * (u - 2.0f)) + 1.0f);
        case EaseType::EaseInElastic: {
            if (Mathf::Approximately(time, 0.0f)) return 0.0f;
            if (Mathf::Approximately(t, 1.0f)) return 1.0f;
            const float p = 0.3f * duration;
            const float s = p / 4.0f;
            const float v = t - 1.0f;
            return -(std::pow(2.0f, 10.0f * v) * std::sin((v * duration - s) * kTwoPi / p));
        }
        case EaseType::EaseOutElastic: {
            if (Mathf::Approximately(time, 0.0f)) return 0.0f;
            if (Mathf::Approximately(t, 1.0f)) return 1.0f;
            const float p = 0.3f * duration;
            const float s = p / 4.0f;
            return std::pow(2.0f, -10.0f * t) * std::sin((t * duration - s) * kTwoPi / p) + 1.0f;
        }
        case EaseType::EaseInOutElastic: {
            if (Mathf::Approximately(time, 0.0f)) return 0.0f;
            if (Mathf::Approximately(u, 2.0f)) return 1.0f;
            const float p = 0.45f * duration;
            const float s = p / 4.0f;
            const float v = u - 1.0f;
            if (v < 0.0f) return -0.5f * (std::pow(2.0f, 10.0f * v) * std::sin((v * duration - s) * kTwoPi / p));
            return 0.5f * std::pow(2.0f, -10.0f * v) * std::sin((v * duration - s) * kTwoPi / p) + 1.0f;
        }
        case EaseType::EaseInBack:
            return t * t * ((kBack + 1.0f) * t - kBack);
        case EaseType::EaseOutBack: {
            const float v = t - 1.0f;
            return v * v * ((kBack + 1.0f) * v + kBack) + 1.0f;
        }
        case EaseType::EaseInOutBack: {
            if (u < 1.0f) return 0.5f * (u * u * ((kBackInOut + 1.0f) * u - kBackInOut));
            const float v = u - 2.0f;
            return 0.5f * (v * v * ((kBackInOut + 1.0f) * v + kBackInOut) + 2.0f);
        }
        case EaseType::EaseInBounce:
            return EaseInBounce(time, duration);
        case EaseType::EaseOutBounce:
            return EaseOutBounce(time, duration);
        case EaseType::EaseInOutBounce:
            if (time < duration * 0.5f) return 0.5f * (1.0f - EaseOutBounce(duration - 2.0f * time, duration));
            return 0.5f * EaseOutBounce(2.0f * time - duration, duration) + 0.5f;
        case EaseType::Linear:
        default:
            return t;
    }
}

float Easing::FadeMultiplier(FadeType fade, float time, float duration) {
    switch (fade) {
        case FadeType::In:
            return time / duration;
        case FadeType::Out:
            return 1.0f - time / duration;
        case FadeType::InOut: {
            const float w = 2.0f * time;
            return w < duration ? w / duration : 2.0f - w / duration;
        }
        case FadeType::None:
        default:
            return 1.0f;
    }
}

void Easing::WaveTransformTime(float& time, float& duration, float cycles, FadeType fade) {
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
platform::Color Easing::Ease(EaseType easing, float time, float duration, platform::Color start,
                             platform::Color end) {
    return platform::Color::Lerp(start, end, CalculateTime(easing, time, duration));
}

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
