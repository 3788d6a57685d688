#pragma once
// Tweens: values and transforms moved over time with an ease curve, and sequences of them.
//
//     TweenHandle h = Tween::To([this] { return _speed; }, [this](float v) { _speed = v; }, 12.0f, 1.0f);
//     Tween::PunchScale(transform(), transform().localScale() * 0.5f, 0.25f).OnComplete([this] { ... });
//     Sequence s = Sequence::Create();
//     s.AppendInterval(0.25f).Append(Tween::To(...)).OnComplete([this] { ... });
//
// Timing. Every tween advances once per frame, after the frame's update steps and
// routines, by the frame's game (scaled) time, or by unscaled time after SetUpdate(true).
// A tween created before the tween step of a frame (in an update step, a routine, or
// between frames) takes its first step in that frame; one created by a tween callback
// starts in the next frame. Its start values are read at its first step (after its
// delay), not when it is created. Completion happens in the step where its time reaches
// its duration: the value is then written exactly (the end value; a punch's start value),
// OnUpdate runs, then OnComplete. A tween ends after it completes or is killed, and its
// pooled slot is reused: a TweenHandle to it then reads as inactive, and every call on it
// is harmless.
//
// Ease: OutQuad unless set, except punches, which run linearly in time (their decaying
// oscillation is their shape). A sequence's timeline runs linearly; ease its tweens.
//
// Targets. A transform tween's target is its transform. Tweens::Kill(target) kills every
// tween on that target (value tweens have none unless SetTarget gives one). A tween whose
// transform or target has been destroyed ends silently at its next step: no value is
// written and no callback runs — so a callback may capture `this` of the target safely.
//
// Sequences. A tween placed in a sequence belongs to it: its own delay comes before it
// on the timeline, its SetUpdate is ignored, and killing it (through its own
// handle) kills the whole sequence. A sequence containing a tween whose target has been
// destroyed ends silently as a whole. Only tweens that have not yet started can be placed.
//
// Callbacks and getters/setters are InlineFunctions: they never allocate, and a capture
// larger than 48 bytes does not compile — capture `this` and little else. Starting a tween
// takes a pooled slot; nothing is allocated unless more tweens run at once than ever
// before (Tweens::Reserve sizes the pool up front).
//
// Main thread only, like the rest of the engine.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/math/math.h"
#include "platform/tween/ease.h"
#include "platform/tween/inline_function.h"

namespace platform {

class Object;
class Transform;

using TweenCallback = InlineFunction<void()>;

// Identifies one use of a pooled tween slot.
struct TweenId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live tween
    friend bool operator==(TweenId a, TweenId b) { return a.index == b.index && a.generation == b.generation; }
};

namespace detail {
using TweenGetter = InlineFunction<void(float* out)>;
using TweenSetter = InlineFunction<void(const float* value)>;

TweenId StartValueTween(int channels, TweenGetter get, TweenSetter set, const float* end, float duration);
bool TweenActive(TweenId id);
void TweenKill(TweenId id, bool complete);
void TweenSetEase(TweenId id, Ease ease);
void TweenSetDelay(TweenId id, float seconds);
void TweenSetUpdate(TweenId id, bool unscaled);
void TweenSetTarget(TweenId id, Object* target);
void TweenOnUpdate(TweenId id, TweenCallback callback);
void TweenOnComplete(TweenId id, TweenCallback callback);
float TweenDuration(TweenId id);
float TweenElapsed(TweenId id);
bool TweenIsSequence(TweenId id);

TweenId SequenceCreate();
enum class SequencePlace { Append, Join, Insert };
void SequenceAdd(TweenId sequence, TweenId tween, SequencePlace place, float atTime);
void SequenceAppendInterval(TweenId sequence, float seconds);
void SequenceAppendCallback(TweenId sequence, TweenCallback callback);
}  // namespace detail

// Controls shared by tweens and sequences; each returns the handle for chaining.
template <class Self>
class TweenControls {
public:
    // Whether the tween still runs or waits to start (false once it has completed or been killed).
    bool active() const { return detail::TweenActive(_id); }
    // Ends the tween now. With `complete`, it jumps to its end first: the end values are
    // written and its (and, for a sequence, its remaining tweens') callbacks run. Without,
    // nothing more is written and no completion runs. Harmless on an ended tween.
    void Kill(bool complete = false) const { detail::TweenKill(_id, complete); }

    Self& SetEase(Ease ease) { return Do(&detail::TweenSetEase, ease); }
    // Seconds to wait before starting (counts only before the first step).
    Self& SetDelay(float seconds) { return Do(&detail::TweenSetDelay, seconds); }
    // true: advance on unscaled time (runs while the game is paused at time scale 0).
    Self& SetUpdate(bool unscaledTime) { return Do(&detail::TweenSetUpdate, unscaledTime); }
    // The object Tweens::Kill(target) finds this tween by; if it is destroyed the tween ends.
    Self& SetTarget(Object* target) { return Do(&detail::TweenSetTarget, target); }
    // Runs after every step that wrote a value (the completing step too).
    Self& OnUpdate(TweenCallback callback) { return Do(&detail::TweenOnUpdate, std::move(callback)); }
    // Runs once, when the tween completes (never when it is killed without completing).
    Self& OnComplete(TweenCallback callback) { return Do(&detail::TweenOnComplete, std::move(callback)); }

    // Seconds, without the delay (a sequence: its whole timeline). 0 once ended.
    float duration() const { return detail::TweenDuration(_id); }
    // Seconds run so far, the delay included. 0 once ended.
    float elapsed() const { return detail::TweenElapsed(_id); }
    TweenId id() const { return _id; }

    // Handles to the same use of a slot are equal; all ended handles are not active.
    friend bool operator==(const TweenControls& a, const TweenControls& b) { return a._id == b._id; }

protected:
    TweenControls() = default;
    explicit TweenControls(TweenId id) : _id(id) {}

    template <class A>
    Self& Do(void (*op)(TweenId, A), A arg) {
        op(_id, std::move(arg));
        return static_cast<Self&>(*this);
    }

    TweenId _id;
};

// A handle to a tween or a sequence. Default-constructed handles are inactive.
class TweenHandle : public TweenControls<TweenHandle> {
public:
    TweenHandle() = default;
    explicit TweenHandle(TweenId id) : TweenControls(id) {}
    bool isSequence() const { return detail::TweenIsSequence(_id); }
};

// Tweens and callbacks on one timeline. Append places at the end; Join at the start of
// what was appended last (tween, interval or callback); Insert at a time. A sequence is
// built before its first step; placing things later is refused with an error.
class Sequence : public TweenControls<Sequence> {
public:
    Sequence() = default;
    static Sequence Create() { return Sequence(detail::SequenceCreate()); }

    Sequence& Append(const TweenHandle& tween) { return Place(tween.id(), detail::SequencePlace::Append, 0.0f); }
    Sequence& Join(const TweenHandle& tween) { return Place(tween.id(), detail::SequencePlace::Join, 0.0f); }
    Sequence& Insert(float atTime, const TweenHandle& tween) {
        return Place(tween.id(), detail::SequencePlace::Insert, atTime);
    }
    Sequence& AppendInterval(float seconds) {
        detail::SequenceAppendInterval(_id, seconds);
        return *this;
    }
    Sequence& AppendCallback(TweenCallback callback) {
        detail::SequenceAppendCallback(_id, std::move(callback));
        return *this;
    }

    operator TweenHandle() const { return TweenHandle(_id); }

private:
    explicit Sequence(TweenId id) : TweenControls(id) {}
    Sequence& Place(TweenId tween, detail::SequencePlace place, float at) {
        detail::SequenceAdd(_id, tween, place, at);
        return *this;
    }
};

// Creating tweens. Every function starts the tween (it takes its first step this frame).
class Tween {
public:
    // A value moved through a getter (read when the tween starts) and a setter (every step).
    template <class G, class S>
    requires std::is_invocable_r_v<float, G&> && std::is_invocable_v<S&, float>
    static TweenHandle To(G getter, S setter, float endValue, float duration) {
        const float end[1] = {endValue};
        return Start(
            1, [g = std::move(getter)](float* out) mutable { out[0] = g(); },
            [s = std::move(setter)](const float* v) mutable { s(v[0]); }, end, duration);
    }
    template <class G, class S>
    requires std::is_invocable_r_v<Vector2, G&> && std::is_invocable_v<S&, Vector2>
    static TweenHandle To(G getter, S setter, Vector2 endValue, float duration) {
        const float end[2] = {endValue.x, endValue.y};
        return Start(
            2,
            [g = std::move(getter)](float* out) mutable {
                const Vector2 v = g();
                out[0] = v.x;
                out[1] = v.y;
            },
            [s = std::move(setter)](const float* v) mutable { s(Vector2(v[0], v[1])); }, end, duration);
    }
    template <class G, class S>
    requires std::is_invocable_r_v<Vector3, G&> && std::is_invocable_v<S&, Vector3>
    static TweenHandle To(G getter, S setter, Vector3 endValue, float duration) {
        const float end[3] = {endValue.x, endValue.y, endValue.z};
        return Start(
            3,
            [g = std::move(getter)](float* out) mutable {
                const Vector3 v = g();
                out[0] = v.x;
                out[1] = v.y;
                out[2] = v.z;
            },
            [s = std::move(setter)](const float* v) mutable { s(Vector3(v[0], v[1], v[2])); }, end, duration);
    }
    template <class G, class S>
    requires std::is_invocable_r_v<Color, G&> && std::is_invocable_v<S&, Color>
    static TweenHandle To(G getter, S setter, Color endValue, float duration) {
        const float end[4] = {endValue.r, endValue.g, endValue.b, endValue.a};
        return Start(
            4,
            [g = std::move(getter)](float* out) mutable {
                const Color c = g();
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
                out[3] = c.a;
            },
            [s = std::move(setter)](const float* v) mutable { s(Color(v[0], v[1], v[2], v[3])); }, end, duration);
    }

    // Transform moves. Any Transform works, a UI rectangle's too (its world position); a
    // UI anchored position is a Vector2 To() through its getter and setter.
    static TweenHandle Move(Transform& transform, Vector3 worldPosition, float duration);
    static TweenHandle LocalMove(Transform& transform, Vector3 localPosition, float duration);
    // The world y only; x and z stay whatever they are at each step.
    static TweenHandle MoveY(Transform& transform, float worldY, float duration);
    static TweenHandle Scale(Transform& transform, Vector3 localScale, float duration);
    static TweenHandle Scale(Transform& transform, float uniformScale, float duration) {
        return Scale(transform, Vector3(uniformScale, uniformScale, uniformScale), duration);
    }
    // Along the shorter arc to the local rotation.
    static TweenHandle LocalRotate(Transform& transform, Quaternion localRotation, float duration);
    static TweenHandle LocalRotate(Transform& transform, Vector3 localEulerDegrees, float duration) {
        return LocalRotate(transform, Quaternion::Euler(localEulerDegrees), duration);
    }

    // Punches: the value swings out by `punch` and back around its start value in a
    // decaying sine, ending exactly at the start. `vibrato` is about the number of
    // oscillations over the duration (at least 1); `elasticity` (0..1) scales the back
    // swings: 1 swings back as far as forward, 0 never passes the start value.
    static TweenHandle PunchPosition(Transform& transform, Vector3 punch, float duration, int vibrato = 10,
                                     float elasticity = 1.0f);
    static TweenHandle PunchScale(Transform& transform, Vector3 punch, float duration, int vibrato = 10,
                                  float elasticity = 1.0f);
    // `punch` is Euler degrees, applied about the transform's own axes on top of its start
    // local rotation.
    static TweenHandle PunchRotation(Transform& transform, Vector3 punch, float duration, int vibrato = 10,
                                     float elasticity = 1.0f);

    // The punch curve itself: offset fraction at time t (0..1) of the duration.
    static float PunchShape(float t, int vibrato, float elasticity);

private:
    static TweenHandle Start(int channels, detail::TweenGetter get, detail::TweenSetter set, const float* end,
                             float duration) {
        return TweenHandle(detail::StartValueTween(channels, std::move(get), std::move(set), end, duration));
    }
};

// The service that runs every tween.
class Tweens {
public:
    // Takes its slot in the frame (engine/engine.h); the layer's registration calls it.
    static void JoinFrameLoop();
    // Kills every tween on `target` (a transform's tweens also by its scene object).
    // Returns how many tweens or sequences were killed.
    static int Kill(const Object* target, bool complete = false);
    // Kills every tween without completing (the engine reset does this too).
    static void KillAll();
    // Whether a running tween has this target.
    static bool IsTweening(const Object* target);
    // Running or waiting tweens and sequences (not counting the tweens inside sequences).
    static int ActiveCount();
    // Makes room for this many tweens at once, so that starting them allocates nothing.
    static void Reserve(int tweens);
    // Slots in the pool (for diagnostics and tests).
    static int PoolSize();

    // The frame loop calls this once per frame (tests may call it directly).
    static void Update(float scaledDeltaTime, float unscaledDeltaTime);
};

}  // namespace platform
