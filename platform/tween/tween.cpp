/*
 * Runs tweens and sequences out of a pool of reusable slots addressed by index and generation.
 * Starting one acquires a slot and adds it to the running list; Tweens::Update then moves each
 * live root forward through Seek, which reads start values on the first step, applies the eased
 * value, runs callbacks and, for sequences, recurses into the children. User code runs inside
 * Guarded, and while the pool's depth is above zero ended slots are only queued for release, so
 * references to them hold. The one Pool is shared without locking, so calls must not overlap
 * across threads.
 */
#include "platform/tween/tween.h"

#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/time/time.h"

namespace platform {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kBlockSize = 64;
constexpr int kInitialSlots = 256;
// Accumulated frame times fall a hair short of round durations (30 x 1/60 s in floats);
// a tween that close to its end has reached it.
constexpr double kTimeTolerance = 1e-5;
// Seeking here completes a tween whatever its delay and duration, because infinity minus a finite
// offset is still infinity. A sequence passes it on to its children the same way.
constexpr double kForever = std::numeric_limits<double>::infinity();

enum class Kind : std::uint8_t {
    Value,
    Move,
    LocalMove,
    MoveY,
    Scale,
    LocalRotate,
    PunchPosition,
    PunchScale,
    PunchRotation,
    Sequence,
    Callback,
};

enum class State : std::uint8_t {
    Free,     // in the pool
    Waiting,  // created, first step not taken yet (or still in its delay)
    Running,
    Ended,  // completed or killed; the slot is released at the next safe point
};

// What a step of a tween came to.
enum class Step { Running, Completed, Stopped };

bool IsTransformKind(Kind k) { return k != Kind::Value && k != Kind::Sequence && k != Kind::Callback; }
bool IsPunch(Kind k) { return k == Kind::PunchPosition || k == Kind::PunchScale || k == Kind::PunchRotation; }

struct Slot {
    // Goes up at each release, so a TweenId kept from an earlier use no longer matches. It skips
    // 0, which Live takes as no tween.
    std::uint32_t generation = 1;
    State state = State::Free;
    Kind kind = Kind::Value;
    Ease ease = kDefaultEase;
    bool unscaled = false;
    bool started = false;
    bool targetSet = false;  // SetTarget was given an object (a null Ref then means destroyed)
    // How many floats of end are filled in, at most 4. PunchRotation has 3 (Euler angles) although
    // its start holds a four-part quaternion.
    std::uint8_t channels = 0;
    int vibrato = 10;
    float elasticity = 1.0f;
    float duration = 0.0f;
    float delay = 0.0f;
    double elapsed = 0.0;
    float start[4] = {};
    // For punches this is the offset at full swing, not a final value; a punch ends back at start.
    float end[4] = {};
    Ref<Transform> transform;
    Ref<Object> target;
    detail::TweenGetter get;
    detail::TweenSetter set;
    TweenCallback onUpdate;
    TweenCallback onComplete;
    // Sequences: children in placing order, each with its place on the parent's timeline.
    std::uint32_t parent = kNone;
    std::uint32_t firstChild = kNone;
    std::uint32_t lastChild = kNone;
    std::uint32_t nextSibling = kNone;
    double placedAt = 0.0;
    double lastPlacedAt = 0.0;  // sequences: where the last appended thing starts (for Join)
};

struct Pool {
    // Slots live in fixed blocks that never move, so a callback may start tweens (and grow
    // the pool) while the slot whose callback runs stays where it is.
    std::vector<std::unique_ptr<Slot[]>> blocks;
    std::uint32_t size = 0;
    std::vector<std::uint32_t> free;       // LIFO
    std::vector<TweenId> running;          // top-level tweens and sequences, in start order
    std::vector<std::uint32_t> toRelease;  // ended while callbacks could still be on the stack
    int depth = 0;                         // > 0 while stepping or running user code
};

Pool& P() {
    // Never destroyed: at exit its slots may still hold handles into engine objects that
    // static destruction tears down in an order of its own.
    static Pool* pool = new Pool();
    return *pool;
}

Slot& S(std::uint32_t index) { return P().blocks[index / kBlockSize][index % kBlockSize]; }

void Grow(Pool& p, std::uint32_t atLeast) {
    const std::uint32_t oldSize = p.size;
    while (p.size < atLeast) {
        p.blocks.push_back(std::make_unique<Slot[]>(kBlockSize));
        p.size += kBlockSize;
    }
    p.free.reserve(p.size);
    p.running.reserve(p.size);
    p.toRelease.reserve(2 * static_cast<std::size_t>(p.size));
    // The new slots go under the free ones already there (which are warm in the cache).
    p.free.insert(p.free.begin(), p.size - oldSize, 0);
    // Written high to low because Acquire pops from the back: growing from 0 to 256 puts 255 first
    // and 0 last, so slot 0 is handed out first.
    for (std::uint32_t i = 0; i < p.size - oldSize; ++i) p.free[i] = p.size - 1 - i;
}

void EnsurePool() {
    Pool& p = P();
    if (p.size == 0) Grow(p, kInitialSlots);
}

// Resolves a handle, or gives null when it is stale. An Ended slot counts as gone even before its
// release, so code in onComplete sees its own tween as inactive.
Slot* Live(TweenId id) {
    Pool& p = P();
    if (id.generation == 0 || id.index >= p.size) return nullptr;
    Slot& s = S(id.index);
    if (s.generation != id.generation) return nullptr;
    if (s.state != State::Waiting && s.state != State::Running) return nullptr;
    return &s;
}

TweenId IdOf(std::uint32_t index) { return TweenId{index, S(index).generation}; }

// Drops ended and placed tweens from the running list, keeping the order of the rest.
void CompactRunning() {
    Pool& p = P();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < p.running.size(); ++i) {
        const TweenId id = p.running[i];
        const Slot* s = Live(id);
        if (s && s->parent == kNone) p.running[kept++] = id;
    }
    p.running.resize(kept);
}

void PushRunning(std::uint32_t index) {
    Pool& p = P();
    // Tweens started and killed between steps leave stale entries; make room from those
    // first (not while a step walks the list).
    if (p.running.size() == p.running.capacity() && p.depth == 0) CompactRunning();
    p.running.push_back(IdOf(index));
}

// Takes a slot and resets its settings. Callables and refs are already empty, since ReleaseNow
// cleared them, and start and end keep old numbers until they are written. The generation is left
// alone because ReleaseNow has moved it on.
std::uint32_t Acquire(Kind kind) {
    Pool& p = P();
    EnsurePool();
    if (p.free.empty()) Grow(p, p.size * 2);
    const std::uint32_t index = p.free.back();
    p.free.pop_back();
    Slot& s = S(index);
    s.state = State::Waiting;
    s.kind = kind;
    s.ease = IsPunch(kind) || kind == Kind::Sequence ? Ease::Linear : kDefaultEase;
    s.unscaled = false;
    s.started = false;
    s.targetSet = false;
    s.channels = 0;
    s.vibrato = 10;
    s.elasticity = 1.0f;
    s.duration = 0.0f;
    s.delay = 0.0f;
    s.elapsed = 0.0;
    s.parent = s.firstChild = s.lastChild = s.nextSibling = kNone;
    s.placedAt = s.lastPlacedAt = 0.0;
    return index;
}

// Returns a slot (and everything placed in it) to the pool. Handles to it go stale.
void ReleaseNow(std::uint32_t index) {
    Slot& s = S(index);
    // A slot queued twice is released by the first pass and skipped here on the second.
    if (s.state == State::Free) return;
    for (std::uint32_t c = s.firstChild; c != kNone;) {
        const std::uint32_t next = S(c).nextSibling;
        ReleaseNow(c);
        c = next;
    }
    s.state = State::Free;
    s.get.Reset();
    s.set.Reset();
    s.onUpdate.Reset();
    s.onComplete.Reset();
    s.transform.Reset();
    s.target.Reset();
    s.parent = s.firstChild = s.lastChild = s.nextSibling = kNone;
    // Wrapping past the largest value lands on 0, which Live rejects, so it moves on to 1.
    if (++s.generation == 0) s.generation = 1;
    P().free.push_back(index);
}

void FlushReleases() {
    Pool& p = P();
    if (p.depth > 0) return;
    for (std::size_t i = 0; i < p.toRelease.size(); ++i) ReleaseNow(p.toRelease[i]);
    p.toRelease.clear();
}

// Puts off the release while user code or a walk is in progress, as a callable must not be
// destroyed while it runs. FlushReleases empties the queue once depth is back at zero.
void Release(std::uint32_t index) {
    Pool& p = P();
    if (p.depth > 0) p.toRelease.push_back(index);
    else ReleaseNow(index);
}

// Makes the whole subtree dead to Live at once, while its callables stay until the release. Seeks
// further up the stack notice it through EndedSince.
void MarkEnded(std::uint32_t index) {
    Slot& s = S(index);
    if (s.state == State::Free) return;
    s.state = State::Ended;
    for (std::uint32_t c = s.firstChild; c != kNone; c = S(c).nextSibling) MarkEnded(c);
}

std::uint32_t RootOf(std::uint32_t index) {
    while (S(index).parent != kNone) index = S(index).parent;
    return index;
}

// Runs user code (a getter, setter or callback of tween `index`) with releases held back,
// so the running callback's own slot stays. Code that throws ends the tween's whole tree,
// and the message is logged; the frame goes on.
template <class F>
void Guarded(std::uint32_t index, F&& f) {
    Pool& p = P();
    ++p.depth;
    try {
        f();
    } catch (const std::exception& e) {
        Log::Exception(std::string("Tween: a callback threw: ") + e.what());
        // Ending from the root, not just this child, stops the sequence: the SeekChildren further
        // up finds itself ended and returns Stopped.
        MarkEnded(RootOf(index));
    } catch (...) {
        Log::Exception("Tween: a callback threw");
        MarkEnded(RootOf(index));
    }
    --p.depth;
    FlushReleases();
}

void Call(std::uint32_t index, const TweenCallback& callback) {
    if (!callback) return;
    Guarded(index, [&] { callback(); });
}

// The tween was killed (or its tree ended) while its user code ran.
bool EndedSince(std::uint32_t index, std::uint32_t generation) {
    const Slot& s = S(index);
    // The generation differs if the slot was released and handed out again, in which case its
    // state says nothing about the tween that was asked about.
    return s.generation != generation || s.state == State::Ended || s.state == State::Free;
}

bool TargetsAlive(const Slot& s) {
    if (IsTransformKind(s.kind) && !s.transform) return false;
    if (s.targetSet && !s.target) return false;
    return true;
}

void ReadTransform(Slot& s, float* out) {
    Transform& t = *s.transform;
    switch (s.kind) {
        case Kind::Move: {
            const Vector3 v = t.position();
            out[0] = v.x, out[1] = v.y, out[2] = v.z;
            break;
        }
        case Kind::LocalMove:
        case Kind::PunchPosition: {
            const Vector3& v = t.localPosition();
            out[0] = v.x, out[1] = v.y, out[2] = v.z;
            break;
        }
        case Kind::MoveY: out[0] = t.position().y; break;
        case Kind::Scale:
        case Kind::PunchScale: {
            const Vector3& v = t.localScale();
            out[0] = v.x, out[1] = v.y, out[2] = v.z;
            break;
        }
        case Kind::LocalRotate:
        case Kind::PunchRotation: {
            const Quaternion& q = t.localRotation();
            out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            break;
        }
        default: break;
    }
}

void WriteTransform(Slot& s, const float* v) {
    Transform& t = *s.transform;
    switch (s.kind) {
        case Kind::Move: t.position(Vector3(v[0], v[1], v[2])); break;
        case Kind::LocalMove:
        case Kind::PunchPosition: t.localPosition(Vector3(v[0], v[1], v[2])); break;
        // Reads the position afresh on each write, so other code can move x and z while y is
        // tweened.
        case Kind::MoveY: {
            Vector3 p = t.position();
            p.y = v[0];
            t.position(p);
            break;
        }
        case Kind::Scale:
        case Kind::PunchScale: t.localScale(Vector3(v[0], v[1], v[2])); break;
        case Kind::LocalRotate:
        case Kind::PunchRotation: t.localRotation(Quaternion(v[0], v[1], v[2], v[3])); break;
        default: break;
    }
}

// Reads the start values. False when the tween cannot start (its target is gone).
bool Begin(std::uint32_t index) {
    // Start values are read now rather than at creation, so a delayed or placed tween picks up
    // from where the value stands when its turn comes.
    Slot& s = S(index);
    if (!TargetsAlive(s)) return false;
    if (s.kind == Kind::Value) {
        const std::uint32_t generation = s.generation;
        Guarded(index, [&] { s.get(s.start); });
        if (EndedSince(index, generation)) return false;
    } else if (IsTransformKind(s.kind)) {
        ReadTransform(s, s.start);
    }
    return true;
}

// Writes the value at progress t (0..1); at the end, exactly the end (or start) value.
void Apply(std::uint32_t index, float t, bool atEnd) {
    Slot& s = S(index);
    float v[4] = {};
    // Near the end t may still be a hair under 1 because of kTimeTolerance, so the end value is
    // written directly instead of computed.
    const float e = atEnd ? 1.0f : EaseValue(s.ease, t);
    switch (s.kind) {
        case Kind::LocalRotate: {
            const Quaternion a(s.start[0], s.start[1], s.start[2], s.start[3]);
            const Quaternion b(s.end[0], s.end[1], s.end[2], s.end[3]);
            // Unclamped, so the curves that overshoot turn past the end rotation and come back.
            const Quaternion q = atEnd ? b : Quaternion::SlerpUnclamped(a, b, e);
            v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
            break;
        }
        case Kind::PunchRotation: {
            const Quaternion a(s.start[0], s.start[1], s.start[2], s.start[3]);
            const float k = atEnd ? 0.0f : Tween::PunchShape(e, s.vibrato, s.elasticity);
            const Quaternion q =
                atEnd ? a : (a * Quaternion::Euler(s.end[0] * k, s.end[1] * k, s.end[2] * k)).normalized();
            v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
            break;
        }
        case Kind::PunchPosition:
        case Kind::PunchScale: {
            const float k = atEnd ? 0.0f : Tween::PunchShape(e, s.vibrato, s.elasticity);
            for (int i = 0; i < 3; ++i) v[i] = s.start[i] + s.end[i] * k;
            break;
        }
        default:
            // From 2 to 10 at eased progress 0.75 gives 2 + 8 * 0.75 = 8. Unused channels stay 0.
            for (int i = 0; i < s.channels; ++i) v[i] = atEnd ? s.end[i] : s.start[i] + (s.end[i] - s.start[i]) * e;
            break;
    }
    if (s.kind == Kind::Value) {
        Guarded(index, [&] { s.set(v); });
    } else {
        WriteTransform(s, v);
    }
}

Step Seek(std::uint32_t index, double elapsed);

// Moves a sequence's timeline to `local` seconds: starts, steps and completes its tweens.
Step SeekChildren(std::uint32_t index, double local) {
    const std::uint32_t generation = S(index).generation;
    // A step that spans several children runs them in placing order. With two appended 0.5 s
    // tweens and local at 0.7, the first is completed and then the second goes to 0.2, so it reads
    // its start values after the first wrote its end.
    for (std::uint32_t c = S(index).firstChild; c != kNone; c = S(c).nextSibling) {
        if (EndedSince(index, generation)) return Step::Stopped;
        Slot& child = S(c);
        if (child.state == State::Ended) continue;  // completed earlier
        const double at = local - child.placedAt;
        // Skips rather than stops, since an inserted child later in the list may be due sooner.
        if (at < -kTimeTolerance) continue;
        // A Stopped child, say one whose transform is gone, stops the whole sequence, and the
        // sequence's onComplete does not run.
        if (Seek(c, at < 0 ? 0.0 : at) == Step::Stopped) return Step::Stopped;
    }
    return EndedSince(index, generation) ? Step::Stopped : Step::Running;
}

// Moves a tween to `elapsed` seconds of its own time (delay included).
Step Seek(std::uint32_t index, double elapsed) {
    Slot& s = S(index);
    const std::uint32_t generation = s.generation;
    s.elapsed = elapsed;
    if (elapsed + kTimeTolerance < s.delay) return Step::Running;
    // Time is absolute here, not a step size. With delay 0.5 and duration 2, elapsed 1.5 gives
    // local 1 and progress 0.5.
    const double local = elapsed - s.delay;
    // Begin runs once, on the first step past the delay; later steps only check that the targets
    // still exist before writing to them.
    if (!s.started) {
        if (!Begin(index)) return Step::Stopped;
        s.started = true;
        s.state = State::Running;
    } else if (!TargetsAlive(s)) {
        return Step::Stopped;
    }
    const bool atEnd = local + kTimeTolerance >= s.duration;
    if (s.kind == Kind::Sequence) {
        // On the end step the children get infinity rather than local, so rounding cannot leave
        // the last one a hair short of its end.
        if (SeekChildren(index, atEnd ? kForever : local) == Step::Stopped) return Step::Stopped;
    } else if (s.kind != Kind::Callback) {
        // A zero duration would divide by zero; such a tween goes straight to its end on its first
        // step.
        const float t = s.duration > 0 ? static_cast<float>(local / s.duration) : 1.0f;
        Apply(index, t, atEnd);
        if (EndedSince(index, generation)) return Step::Stopped;
    }
    Call(index, s.onUpdate);
    if (EndedSince(index, generation)) return Step::Stopped;
    if (!atEnd) return Step::Running;
    // Set before onComplete runs, so a kill from inside it finds this tween no longer live and
    // cannot complete it twice.
    s.state = State::Ended;
    // A Callback entry has no duration, so it gets here on its first step and its function runs as
    // onComplete.
    Call(index, s.onComplete);
    return Step::Completed;
}

// Kills the tree that `index` belongs to; with `complete`, runs it to its end first.
void KillTree(std::uint32_t index, bool complete) {
    // Killing a child kills its whole sequence, because a tree is released as one.
    const std::uint32_t root = RootOf(index);
    if (complete) {
        Pool& p = P();
        ++p.depth;
        // Runs each child not yet completed to its end, with its callbacks. If a target is gone
        // the seek stops early and the tree is then just killed. The raised depth holds back
        // releases, so root's state can still be read afterwards.
        Seek(root, kForever);
        --p.depth;
    }
    if (S(root).state != State::Free) {
        // Without complete, values stay where the last step put them and onComplete does not run.
        MarkEnded(root);
        Release(root);
    }
    FlushReleases();
}

bool Matches(const Slot& s, const Object* target, const Object* targetTransform) {
    // A scene object also matches tweens on its transform. One matching child is enough to match
    // the whole sequence, so Kill ends the other children with it.
    const Object* t = s.target.get();
    const Object* tr = s.transform.get();
    if (t && (t == target || t == targetTransform)) return true;
    if (tr && (tr == target || tr == targetTransform)) return true;
    for (std::uint32_t c = s.firstChild; c != kNone; c = S(c).nextSibling)
        if (Matches(S(c), target, targetTransform)) return true;
    return false;
}

const Object* TransformOf(const Object* target) {
    if (const auto* o = dynamic_cast<const SceneObject*>(target)) return &o->transform();
    return nullptr;
}

std::uint32_t StartTransformTween(Kind kind, Transform& transform, const float* end, int channels, float duration) {
    const std::uint32_t index = Acquire(kind);
    Slot& s = S(index);
    s.transform = &transform;
    s.channels = static_cast<std::uint8_t>(channels);
    for (int i = 0; i < channels; ++i) s.end[i] = end[i];
    // NaN, infinite and negative durations become 0, so the tween completes on the first step
    // after its delay.
    s.duration = std::isfinite(duration) && duration > 0 ? duration : 0.0f;
    PushRunning(index);
    return index;
}

TweenHandle StartPunch(Kind kind, Transform& transform, Vector3 punch, float duration, int vibrato, float elasticity) {
    const float end[3] = {punch.x, punch.y, punch.z};
    const std::uint32_t index = StartTransformTween(kind, transform, end, 3, duration);
    Slot& s = S(index);
    s.vibrato = vibrato < 1 ? 1 : vibrato;
    s.elasticity = std::isfinite(elasticity) ? Mathf::Clamp01(elasticity) : 1.0f;
    return TweenHandle(IdOf(index));
}

// The initializer hooks KillAll to the engine's resetting event during static initialization; the
// bool only gives it something to initialize.
[[maybe_unused]] const bool g_tweensReset = [] {
    Engine::resetting().Add([] { Tweens::KillAll(); });
    return true;
}();

}  // namespace

// ---- handles --------------------------------------------------------------------------

namespace detail {

TweenId StartValueTween(int channels, TweenGetter get, TweenSetter set, const float* end, float duration) {
    const std::uint32_t index = Acquire(Kind::Value);
    Slot& s = S(index);
    s.channels = static_cast<std::uint8_t>(channels);
    for (int i = 0; i < channels; ++i) s.end[i] = end[i];
    s.get = std::move(get);
    s.set = std::move(set);
    s.duration = std::isfinite(duration) && duration > 0 ? duration : 0.0f;
    PushRunning(index);
    return IdOf(index);
}

bool TweenActive(TweenId id) { return Live(id) != nullptr; }

void TweenKill(TweenId id, bool complete) {
    if (Live(id)) KillTree(id.index, complete);
}

void TweenSetEase(TweenId id, Ease ease) {
    if (Slot* s = Live(id)) s->ease = ease;
}

void TweenSetDelay(TweenId id, float seconds) {
    Slot* s = Live(id);
    if (!s) return;
    // Link has already counted the delay in the sequence's length, so changing it after placing
    // would leave that length wrong.
    if (s->started || s->parent != kNone) {
        Log::Warning("Tween: a delay must be set before the tween starts or is placed in a sequence");
        return;
    }
    s->delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
}

void TweenSetUpdate(TweenId id, bool unscaled) {
    // Takes effect only on a root, since Update reads the flag there and children follow their
    // sequence's clock.
    if (Slot* s = Live(id)) s->unscaled = unscaled;
}

void TweenSetTarget(TweenId id, Object* target) {
    if (Slot* s = Live(id)) {
        s->target = target;
        s->targetSet = target != nullptr;
    }
}

void TweenOnUpdate(TweenId id, TweenCallback callback) {
    if (Slot* s = Live(id)) s->onUpdate = std::move(callback);
}

void TweenOnComplete(TweenId id, TweenCallback callback) {
    if (Slot* s = Live(id)) s->onComplete = std::move(callback);
}

float TweenDuration(TweenId id) {
    const Slot* s = Live(id);
    return s ? s->duration : 0.0f;
}

float TweenElapsed(TweenId id) {
    const Slot* s = Live(id);
    // Counts the delay, which TweenDuration leaves out, so it can exceed the duration while the
    // tween still runs.
    return s ? static_cast<float>(s->elapsed) : 0.0f;
}

bool TweenIsSequence(TweenId id) {
    const Slot* s = Live(id);
    return s && s->kind == Kind::Sequence;
}

TweenId SequenceCreate() {
    const std::uint32_t index = Acquire(Kind::Sequence);
    PushRunning(index);
    return IdOf(index);
}

namespace {
Slot* EditableSequence(TweenId id, const char* what) {
    Slot* s = Live(id);
    if (!s || s->kind != Kind::Sequence) {
        Log::Error(std::string("Sequence: ") + what + " on a sequence that has ended (or is not one)");
        return nullptr;
    }
    if (s->started) {
        Log::Error(std::string("Sequence: ") + what + " after the sequence started; it is ignored");
        return nullptr;
    }
    return s;
}

void Link(std::uint32_t sequence, std::uint32_t child, double at) {
    Slot& q = S(sequence);
    Slot& c = S(child);
    c.parent = sequence;
    c.placedAt = at;
    c.nextSibling = kNone;
    if (q.lastChild == kNone) q.firstChild = child;
    else S(q.lastChild).nextSibling = child;
    q.lastChild = child;
    const double end = at + c.delay + c.duration;
    // A child placed at 1 with delay 0.5 and duration 2 ends at 3.5, so the sequence grows to at
    // least 3.5. A child that ends earlier changes nothing.
    if (end > q.duration) q.duration = static_cast<float>(end);
}
}  // namespace

void SequenceAdd(TweenId sequence, TweenId tween, SequencePlace place, float atTime) {
    Slot* q = EditableSequence(sequence, "placing a tween");
    if (!q) return;
    Slot* t = Live(tween);
    if (!t) {
        Log::Error("Sequence: the tween to place has ended");
        return;
    }
    if (tween == sequence || t->started || t->parent != kNone) {
        Log::Error("Sequence: only a tween that has not started and is in no sequence can be placed");
        return;
    }
    // A sequence cannot be placed inside itself (through one of its own children).
    for (std::uint32_t up = sequence.index; up != kNone; up = S(up).parent) {
        if (up == tween.index) {
            Log::Error("Sequence: a sequence cannot contain itself");
            return;
        }
    }
    // Append goes to the current end, Join to the start of the last appended item. After appending
    // A (1 s) and B (2 s), a Join lands at 1 and an Append at 3. Insert leaves the Join point
    // alone but can lengthen the sequence, which moves the next Append.
    double at = q->duration;
    if (place == SequencePlace::Join) at = q->lastPlacedAt;
    else if (place == SequencePlace::Insert) at = std::isfinite(atTime) && atTime > 0 ? atTime : 0.0;
    if (place != SequencePlace::Insert) q->lastPlacedAt = at;
    Link(sequence.index, tween.index, at);
}

void SequenceAppendInterval(TweenId sequence, float seconds) {
    Slot* q = EditableSequence(sequence, "appending an interval");
    if (!q) return;
    // A Join after this starts together with the interval, not after it.
    q->lastPlacedAt = q->duration;
    if (std::isfinite(seconds) && seconds > 0) q->duration += seconds;
}

void SequenceAppendCallback(TweenId sequence, TweenCallback callback) {
    if (!EditableSequence(sequence, "appending a callback")) return;
    // Not pushed on the running list, as only the sequence steps it. With zero duration it is due
    // once the timeline reaches its place, and it adds nothing to the length.
    const std::uint32_t index = Acquire(Kind::Callback);
    S(index).onComplete = std::move(callback);
    Slot& q = S(sequence.index);  // the pool may have grown, but slots never move
    q.lastPlacedAt = q.duration;
    Link(sequence.index, index, q.duration);
}

}  // namespace detail

// ---- creating ---------------------------------------------------------------------------

TweenHandle Tween::Move(Transform& transform, Vector3 p, float duration) {
    const float end[3] = {p.x, p.y, p.z};
    return TweenHandle(IdOf(StartTransformTween(Kind::Move, transform, end, 3, duration)));
}

TweenHandle Tween::LocalMove(Transform& transform, Vector3 p, float duration) {
    const float end[3] = {p.x, p.y, p.z};
    return TweenHandle(IdOf(StartTransformTween(Kind::LocalMove, transform, end, 3, duration)));
}

TweenHandle Tween::MoveY(Transform& transform, float y, float duration) {
    const float end[1] = {y};
    return TweenHandle(IdOf(StartTransformTween(Kind::MoveY, transform, end, 1, duration)));
}

TweenHandle Tween::Scale(Transform& transform, Vector3 scale, float duration) {
    const float end[3] = {scale.x, scale.y, scale.z};
    return TweenHandle(IdOf(StartTransformTween(Kind::Scale, transform, end, 3, duration)));
}

TweenHandle Tween::LocalRotate(Transform& transform, Quaternion q, float duration) {
    // The end rotation is written as it is on the last step, so it has to be unit length
    // beforehand.
    q.Normalize();
    const float end[4] = {q.x, q.y, q.z, q.w};
    return TweenHandle(IdOf(StartTransformTween(Kind::LocalRotate, transform, end, 4, duration)));
}

TweenHandle Tween::PunchPosition(Transform& transform, Vector3 punch, float duration, int vibrato, float elasticity) {
    return StartPunch(Kind::PunchPosition, transform, punch, duration, vibrato, elasticity);
}

TweenHandle Tween::PunchScale(Transform& transform, Vector3 punch, float duration, int vibrato, float elasticity) {
    return StartPunch(Kind::PunchScale, transform, punch, duration, vibrato, elasticity);
}

TweenHandle Tween::PunchRotation(Transform& transform, Vector3 punch, float duration, int vibrato, float elasticity) {
    return StartPunch(Kind::PunchRotation, transform, punch, duration, vibrato, elasticity);
}

float Tween::PunchShape(float t, int vibrato, float elasticity) {
    if (!(t > 0.0f) || t >= 1.0f) return 0.0f;
    const float cycles = static_cast<float>(vibrato < 1 ? 1 : vibrato);
    float wave = std::sin(2.0f * Mathf::PI * cycles * t);
    // Elasticity scales the swings against the punch: with vibrato 1 and elasticity 0.5, t 0.25
    // gives 0.75 and t 0.75 gives -0.125. At 0 the value does not swing back past the start.
    if (wave < 0.0f) wave *= Mathf::Clamp01(elasticity);
    return wave * (1.0f - t);  // the swing decays to nothing at the end
}

// ---- the service ------------------------------------------------------------------------

void Tweens::Update(float scaledDeltaTime, float unscaledDeltaTime) {
    Pool& p = P();
    if (p.size == 0) return;
    ++p.depth;
    // Tweens started by callbacks during this step are appended and wait for the next one.
    const std::size_t count = p.running.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TweenId id = p.running[i];
        Slot* s = Live(id);
        if (!s || s->parent != kNone) continue;
        const double dt = s->unscaled ? unscaledDeltaTime : scaledDeltaTime;
        const Step step = Seek(id.index, s->elapsed + (dt > 0 ? dt : 0.0));
        // A completed or stopped root is queued even if a kill inside a callback queued it
        // already; ReleaseNow skips the repeat.
        if (step != Step::Running && S(id.index).generation == id.generation && S(id.index).state != State::Free) {
            MarkEnded(id.index);
            p.toRelease.push_back(id.index);
        }
    }
    --p.depth;
    FlushReleases();
    CompactRunning();
}

void Tweens::JoinFrameLoop() {
    // At time scale 0 the scaled step is 0, so ordinary tweens stand still while unscaled ones go
    // on.
    Engine::Join(FrameSlot::Tweens, [] { Tweens::Update(Time::deltaTime(), Time::unscaledDeltaTime()); });
}

int Tweens::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    Pool& p = P();
    const Object* targetTransform = TransformOf(target);
    int killed = 0;
    ++p.depth;  // the list stays as it is while it is walked
    // The size is read anew each round, so tweens that completion callbacks start are visited too
    // and killed if they match.
    for (std::size_t i = 0; i < p.running.size(); ++i) {
        const TweenId id = p.running[i];
        const Slot* s = Live(id);
        if (!s || s->parent != kNone || !Matches(*s, target, targetTransform)) continue;
        KillTree(id.index, complete);
        // Counts trees: a sequence with three matching children adds 1.
        ++killed;
    }
    --p.depth;
    FlushReleases();
    return killed;
}

void Tweens::KillAll() {
    Pool& p = P();
    for (std::uint32_t i = 0; i < p.size; ++i) {
        // Goes over the slots rather than the running list. Children are passed over, since ending
        // the root ends and releases them with it.
        if (S(i).state == State::Free || S(i).parent != kNone) continue;
        if (S(i).state != State::Ended) {
            MarkEnded(i);
            Release(i);
        }
    }
    // During a step Update is walking the list, so the stale ids stay for CompactRunning to drop.
    if (p.depth == 0) p.running.clear();
    FlushReleases();
}

bool Tweens::IsTweening(const Object* target) {
    if (!target) return false;
    const Object* targetTransform = TransformOf(target);
    for (const TweenId id : P().running) {
        const Slot* s = Live(id);
        if (s && s->parent == kNone && Matches(*s, target, targetTransform)) return true;
    }
    return false;
}

int Tweens::ActiveCount() {
    int n = 0;
    for (const TweenId id : P().running) {
        const Slot* s = Live(id);
        if (s && s->parent == kNone) ++n;
    }
    return n;
}

void Tweens::Reserve(int tweens) {
    if (tweens <= 0) return;
    EnsurePool();
    Pool& p = P();
    // Grow adds whole blocks: asking for 300 with the initial 256 makes 320.
    if (static_cast<std::uint32_t>(tweens) > p.size) Grow(p, static_cast<std::uint32_t>(tweens));
}

int Tweens::PoolSize() { return static_cast<int>(P().size); }

}  // namespace platform
