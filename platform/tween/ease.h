#pragma once
// Ease curves: how a tween's progress (0..1 of its duration) maps to progress of its value.
//
// Every curve gives exactly 0 at 0 and exactly 1 at 1; Back and Elastic leave 0..1 in
// between (overshoot). Times outside 0..1 are clamped. Tweens default to OutQuad.

#include "platform/data/fields.h"

namespace platform {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased progress at time t (0..1).
float EaseValue(Ease ease, float t);

EVOLVE_ENUM_NAMES(Ease, {"Linear", Ease::Linear}, {"InSine", Ease::InSine}, {"OutSine", Ease::OutSine},
                  {"InOutSine", Ease::InOutSine}, {"InQuad", Ease::InQuad}, {"OutQuad", Ease::OutQuad},
                  {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic}, {"OutCubic", Ease::OutCubic},
                  {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart}, {"OutQuart", Ease::OutQuart},
                  {"InOutQuart", Ease::InOutQuart}, {"InQuint", Ease::InQuint}, {"OutQuint", Ease::OutQuint},
                  {"InOutQuint", Ease::InOutQuint}, {"InExpo", Ease::InExpo}, {"OutExpo", Ease::OutExpo},
                  {"InOutExpo", Ease::InOutExpo}, {"InCirc", Ease::InCirc}, {"OutCirc", Ease::OutCirc},
                  {"InOutCirc", Ease::InOutCirc}, {"InBack", Ease::InBack}, {"OutBack", Ease::OutBack},
                  {"InOutBack", Ease::InOutBack}, {"InElastic", Ease::InElastic},
                  {"OutElastic", Ease::OutElastic}, {"InOutElastic", Ease::InOutElastic},
                  {"InBounce", Ease::InBounce}, {"OutBounce", Ease::OutBounce},
                  {"InOutBounce", Ease::InOutBounce})

}  // namespace platform
