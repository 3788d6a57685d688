#pragma once
// Small behaviours of the game's interface and of the world around it: a UI element flown
// along an arc (the win screen's gem icons), the emoji bubble over the vehicle on the front
// end, world-space canvases and billboards, and simple spinners.

#include <cstdint>
#include <functional>

#include "platform/animation/animation_curve.h"
#include "platform/animation/curve_fields.h"
#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"

enum class EGameState : std::int32_t;
class PrefabPool;

#include "platform/ui/rect_transform.h"

// Flies its UI element from an origin to a destination (world positions): after a delay it
// moves by `speed` of the way per second, bulging sideways by sin(pi * progress) * moveXOffset,
// and on arrival calls its completion and deactivates itself.
class UIFromToMover : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[UIFromToMover] ";
    static constexpr float DEST_DIST_SQRD = 0.0001f;

    using Action = std::function<void()>;

    void Setup(const platform::Vector3& origin, const platform::Vector3& destination, float delay, float speed,
               float moveXOffset, Action onComplete);
    // On arrival the element goes back to `pool` (when it still exists). Held here rather than
    // in a completion: a callback holding the pool would not fit the function's own storage,
    // and a flight would take from the heap.
    void Setup(const platform::Vector3& origin, const platform::Vector3& destination, float delay, float speed,
               float moveXOffset, PrefabPool& returnTo);

    float _pProgress() const { return _moveDuration; }

    void OnCreate() override;
    void OnUpdate() override;

    static void Describe(platform::TypeBuilder<UIFromToMover>&) {}

private:
    platform::Ref<platform::RectTransform> _rect;
    float _delay = 0;
    float _speed = 0;
    platform::Vector3 _origin;
    platform::Vector3 _destination;
    float _moveXOffset = 0;
    float _moveDuration = 0;
    Action _onComplete;
    platform::Ref<PrefabPool> _returnTo;
};

// A random face in a speech bubble; the bubble goes when the run starts.
class Emoji : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[Emoji] ";

#define EVOLVE_EMOJI_MEMBERS(X) X(SHOCKED, 0) X(SMILEY, 1) X(COOL, 2) X(BORED, 3)
    EVOLVE_MEMBER_ENUM(EEmoji, std::int32_t, EVOLVE_EMOJI_MEMBERS)

    static Emoji* _pInstance() { return _instance.get(); }
    EEmoji _pEmoji() const { return _emoji; }

    void OnCreate() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<Emoji>& t);

    platform::Ref<platform::SpriteRenderer> _iconRenderer;
    platform::Ref<platform::SceneObject> _bubble;
    platform::Ref<platform::Texture2D> _shocked;
    platform::Ref<platform::Texture2D> _smiley;
    platform::Ref<platform::Texture2D> _cool;
    platform::Ref<platform::Texture2D> _bored;

private:
    void OnGameStateChanged(EGameState state);

    static inline platform::Ref<Emoji> _instance;
    EEmoji _emoji = EEmoji::SMILEY;
    bool _listening = false;
};

// A world-space canvas reads its input through the main camera.
class WorldSpaceUI : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[WorldSpaceUI] ";

    void OnCreate() override;

    static void Describe(platform::TypeBuilder<WorldSpaceUI>& t) { t.Field("_canvas", &WorldSpaceUI::_canvas); }

    platform::Ref<platform::Canvas> _canvas;
};

// Faces the way the main camera faces (a billboard).
class UILookAtCamera : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[UILookAtCamera] ";

    void OnEnable() override;
    void OnUpdate() override;

    static void Describe(platform::TypeBuilder<UILookAtCamera>&) {}

private:
    platform::Ref<platform::Transform> _cameraTrans;
};

// Turns towards the player's vehicle.
class LookAtPlayer : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[LookAtPlayer] ";

    void OnUpdate() override;

    static void Describe(platform::TypeBuilder<LookAtPlayer>&) {}
};

// Bobs, spins and breathes: height and scale follow curves of the game time.
class RotateObject : public platform::Component {
public:
    void OnStart() override;
    void OnUpdate() override;

    static void Describe(platform::TypeBuilder<RotateObject>& t);

    platform::AnimationCurve _UpAndDownPosition;
    platform::AnimationCurve _ScaleCurve;
    float _RotateXSpeed = 0;
    float _RotateYSpeed = 0;
    float _RotateZSpeed = 0;

private:
    float _StartingPosition_Y = 0;
    platform::Vector3 _StartingScale{1, 1, 1};
};

// Turns about y by one degree per second.
class RotateY : public platform::Component {
public:
    void OnUpdate() override;

    static void Describe(platform::TypeBuilder<RotateY>&) {}
};
