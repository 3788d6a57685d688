#pragma once
// Ease curves: how a tween's progress (0..1 of its duration) maps to progress of its value.
//
// Every curve gives exactly 0 at 0 and exactly 1 at 1; Back and Elastic leave 0..1 in
// between (overshoot). Times outside 0..1 are clamped. Tweens default to OutQuad.

#include "platform/data/fields.h"

namespace platform {

#define EVOLVE_EASE_MEMBERS(X) \
    X(Linear)                  \
    X(InSine)                  \
    X(OutSine)                 \
    X(InOutSine)               \
    X(InQuad)                  \
    X(OutQuad)                 \
    X(InOutQuad)               \
    X(InCubic)                 \
    X(OutCubic)                \
    X(InOutCubic)              \
    X(InQuart)                 \
    X(OutQuart)                \
    X(InOutQuart)              \
    X(InQuint)                 \
    X(OutQuint)                \
    X(InOutQuint)              \
    X(InExpo)                  \
    X(OutExpo)                 \
    X(InOutExpo)               \
    X(InCirc)                  \
    X(OutCirc)                 \
    X(InOutCirc)               \
    X(InBack)                  \
    X(OutBack)                 \
    X(InOutBack)               \
    X(InElastic)               \
    X(OutElastic)              \
    X(InOutElastic)            \
    X(InBounce)                \
    X(OutBounce)               \
    X(InOutBounce)
EVOLVE_ENUM(Ease, int, EVOLVE_EASE_MEMBERS)

inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased progress at time t (0..1).
float EaseValue(Ease ease, float t);

// The curve's own formula at t, ends not pinned and t not clamped: past 0..1 it carries
// on (Linear keeps rising, Back and Elastic swing further). EaseValue is this within
// 0..1. An unknown curve is Linear.
float EaseCurve(Ease ease, float t);

}  // namespace platform
