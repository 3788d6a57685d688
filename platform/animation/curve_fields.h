#pragma once
// Curves and wrap modes as authored fields:
//
//     "_curve": {"keys": [[0, 0, 0, 2], [0.5, 1, 2, 0]], "preWrap": "Clamp", "postWrap": "Loop"}
//
// A key is [time, value], [time, value, inTangent, outTangent] or
// {"time", "value", "inTangent", "outTangent"}; missing tangents are flat (0). A tangent
// may be "inf" / "-inf" for a stepped segment. Keys may come in any order; two keys at
// the same time are an error. Wrap modes are optional (default Clamp).

#include "platform/animation/animation_curve.h"
#include "platform/data/fields.h"

namespace platform {

template <>
struct FieldTraits<AnimationCurve> {
    static const char* Name() { return "AnimationCurve"; }
    static void Read(AnimationCurve& v, const Json& j, LoadContext& ctx);
    static Json Write(const AnimationCurve& v);
    static void Copy(AnimationCurve& d, const AnimationCurve& s, CopyContext&) { d = s; }
};

}  // namespace platform
