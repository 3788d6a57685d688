/*
 * Drives small interface and scene components from frame updates and game events. The flying
 * element is armed by Setup and then advanced by its update until it arrives, where it gives
 * control to a completion or a pool. The emoji picks its face once and listens for the game state
 * until it is destroyed. The billboard and the vehicle follower find their targets through global
 * accessors and skip the frame while one is missing.
 */
#include "game/ui_behaviours.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "framework/pools/prefab_pool.h"
#include "game/cosmetic_random.h"
#include "game/game_controller.h"
#include "game/player.h"
#include "game/vehicle.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/transform.h"
#include "platform/time/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

// ---- UIFromToMover --------------------------------------------------------------------

void UIFromToMover::OnCreate() { _rect = dynamic_cast<platform::RectTransform*>(&transform()); }

// Arms a new flight, also on an element that has flown before: progress restarts at 0 and a pool
// left from an earlier flight is dropped. A speed of 0.5 makes the flight last two seconds.
void UIFromToMover::Setup(const platform::Vector3& origin, const platform::Vector3& destination, float delay,
                          float speed, float moveXOffset, Action onComplete) {
    _origin = origin;
    _destination = destination;
    _delay = delay;
    _speed = speed;
    _moveXOffset = moveXOffset;
    _onComplete = std::move(onComplete);
    _returnTo = nullptr;
    // A pooled icon may be handed out before its first activation has found its rectangle.
    if (!_rect) _rect = dynamic_cast<platform::RectTransform*>(&transform());
    transform().position(origin);
    _moveDuration = 0;
}

void UIFromToMover::Setup(const platform::Vector3& origin, const platform::Vector3& destination, float delay,
                          float speed, float moveXOffset, PrefabPool& returnTo) {
    // Must run before the pool is stored, because it clears _returnTo.
    Setup(origin, destination, delay, speed, moveXOffset, Action());
    _returnTo = &returnTo;
}

void UIFromToMover::OnUpdate() {
    if (!_rect) return;
    const float dt = platform::Time::deltaTime();
    // The frame that uses up the delay still only waits, and the excess is not carried over: a
    // delay of 0.01 with dt 0.016 becomes -0.006 and progress stays 0.
    if (_delay > 0) {
        _delay -= dt;
        return;
    }
    // Clamped so a long frame cannot overshoot: progress 0.95 with dt 0.1 and speed 1 gives 1, not
    // 1.05.
    _moveDuration = std::clamp(_moveDuration + dt * _speed, 0.0f, 1.0f);
    platform::Vector3 position = platform::Vector3::Lerp(_origin, _destination, _moveDuration);
    // With an offset of 40, progress 0.5 adds 40 to x, while progress 1 adds practically nothing,
    // so the arrival test below can succeed.
    position.x += std::sin(platform::Mathf::PI * _moveDuration) * _moveXOffset;
    _rect->position(position);
    // Both sides are squared, so 0.0001 means within 0.01 units of the destination.
    if ((position - _destination).sqrMagnitude() <= DEST_DIST_SQRD) {
        // Taken first: the completion may hand this element out again with a new one.
        Action done = std::move(_onComplete);
        // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
        _onComplete = nullptr;
        const platform::Ref<PrefabPool> pool = std::move(_returnTo);
        _returnTo = nullptr;
        if (done) done();
        if (pool) pool->ReturnToPool(&sceneObject());
        sceneObject().SetActive(false);
    }
}

// ---- Emoji ----------------------------------------------------------------------------

void Emoji::Describe(platform::TypeBuilder<Emoji>& t) {
    t.Field("_iconRenderer", &Emoji::_iconRenderer)
        .Field("_bubble", &Emoji::_bubble)
        .Field("_shocked", &Emoji::_shocked)
        .Field("_smiley", &Emoji::_smiley)
        .Field("_cool", &Emoji::_cool)
        .Field("_bored", &Emoji::_bored);
}

void Emoji::OnCreate() {
    // The first instance keeps the static slot; a later one still shows its face but is not the
    // one _pInstance returns.
    if (!_instance) _instance = this;
    GameController::_OnGameStateChanged.Add(this, &Emoji::OnGameStateChanged);
    _listening = true;
    if (!_iconRenderer) return;
    _emoji = static_cast<EEmoji>(CosmeticRandom::Range(0, 4));
    // The order must follow the EEmoji values, since the value is used as the index: COOL is 2 and
    // picks _cool.
    platform::Texture2D* sprites[] = {_shocked.get(), _smiley.get(), _cool.get(), _bored.get()};
    _iconRenderer->sprite(sprites[static_cast<int>(_emoji)]);
}

void Emoji::OnDestroy() {
    if (_listening) GameController::_OnGameStateChanged.Remove(this, &Emoji::OnGameStateChanged);
    _listening = false;
    // Destroying a second emoji must not clear the slot that the first one holds.
    if (_instance.get() == this) _instance = nullptr;
}

void Emoji::OnGameStateChanged(EGameState state) {
    if (state == EGameState::FOLLOW_PLAYER && _bubble) _bubble->SetActive(false);
}

// ---- WorldSpaceUI, UILookAtCamera, LookAtPlayer ------------------------------------------

void WorldSpaceUI::OnCreate() {
    if (_canvas) _canvas->worldCamera(platform::Camera::main());
}

void UILookAtCamera::OnEnable() {
    if (platform::Camera* camera = platform::Camera::main()) _cameraTrans = &camera->transform();
}

void UILookAtCamera::OnUpdate() {
    // Looks again while no camera is held, for example when none existed on enable.
    if (!_cameraTrans) {
        if (platform::Camera* camera = platform::Camera::main()) _cameraTrans = &camera->transform();
    }
    if (!_cameraTrans) return;
    const platform::Quaternion rotation = _cameraTrans->rotation();
    // Aims one unit ahead along the camera's view direction rather than at the camera itself, so
    // the billboard stays parallel to the screen wherever it stands. Passing the camera's up
    // vector makes it roll with the camera.
    transform().LookAt(transform().position() + rotation * platform::Vector3::forward(),
                       rotation * platform::Vector3::up());
}

void LookAtPlayer::OnUpdate() {
    GameController* controller = GameController::_pInstance();
    if (!controller || !controller->_pPlayer() || !controller->_pPlayer()->_pVehicle()) return;
    transform().LookAt(controller->_pPlayer()->_pVehicle()->transform());
}

// ---- RotateObject, RotateY ------------------------------------------------------------

void RotateObject::Describe(platform::TypeBuilder<RotateObject>& t) {
    t.Field("_UpAndDownPosition", &RotateObject::_UpAndDownPosition)
        .Field("_ScaleCurve", &RotateObject::_ScaleCurve)
        .Field("_RotateXSpeed", &RotateObject::_RotateXSpeed)
        .Field("_RotateYSpeed", &RotateObject::_RotateYSpeed)
        .Field("_RotateZSpeed", &RotateObject::_RotateZSpeed);
}

// Keeps the resting height and scale that the curves are applied to. Computing from them each
// frame avoids drift: a start of 2 and a curve value of 0.5 give 2.5 however often it runs.
void RotateObject::OnStart() {
    _StartingPosition_Y = transform().position().y;
    _StartingScale = transform().localScale();
}

void RotateObject::OnUpdate() {
    const float time = static_cast<float>(platform::Time::time());
    const float dt = platform::Time::deltaTime();
    platform::Vector3 position = transform().position();
    // Only y is replaced; x and z were just read back, so movement along them by other code
    // survives.
    position.y = _StartingPosition_Y + _UpAndDownPosition.Evaluate(time);
    transform().position(position);
    transform().Rotate(platform::Vector3(_RotateXSpeed, _RotateYSpeed, _RotateZSpeed) * dt);
    // A curve left without keys would read 0 and shrink the object out of sight.
    if (_ScaleCurve.length() > 0) transform().localScale(_StartingScale * _ScaleCurve.Evaluate(time));
}

void RotateY::OnUpdate() {
    platform::Vector3 euler = transform().localEulerAngles();
    euler.y += platform::Time::deltaTime();
    transform().localEulerAngles(euler);
}
