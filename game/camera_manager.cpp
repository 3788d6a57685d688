/*
 * Maps game states to virtual cameras by raising one priority and lowering the rest, and runs the
 * per-frame effects around them. State and tap events arrive through the controller's events,
 * while OnUpdate advances the shake, the finish orbit, the speed lines and the follow camera's
 * lens. The shake's countdown, noise and brain are static, shared by all managers, and belong to
 * the one held in `_instance`. OnCreate must therefore have run before ShakeCamera can do
 * anything.
 */
#include "game/camera_manager.h"

#include <algorithm>
#include <string>

#include "game/global_defines.h"
#include "game/player.h"
#include "game/vehicle.h"
#include "platform/core/log.h"
#include "platform/math/math.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/rig/camera_brain.h"
#include "platform/rig/camera_noise.h"
#include "platform/rig/virtual_camera.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/time/time.h"

using platform::Log;
using platform::Mathf;
using platform::Quaternion;
using platform::Time;
using platform::Vector3;

namespace {

// The player of the live controller, or null.
Player* CurrentPlayer() {
    GameController* controller = GameController::_pInstance();
    return controller ? controller->_pPlayer() : nullptr;
}

}  // namespace

void CameraManager::Describe(platform::TypeBuilder<CameraManager>& t) {
    t.Field("_maxFOV", &CameraManager::_maxFOV)
        .Field("_fovMultiplier", &CameraManager::_fovMultiplier)
        .Field("_speedLineParticleStep", &CameraManager::_speedLineParticleStep)
        .Field("_frontEndCamera", &CameraManager::_frontEndCamera)
        .Field("_followCamera", &CameraManager::_followCamera)
        .Field("_rampCamera", &CameraManager::_rampCamera)
        .Field("_launchCamera", &CameraManager::_launchCamera)
        .Field("_finishCamera", &CameraManager::_finishCamera)
        .Field("_speedLinesLaunch", &CameraManager::_speedLinesLaunch)
        .Field("_speedLinesFollow", &CameraManager::_speedLinesFollow)
        .Field("_speedLinesFollowPs", &CameraManager::_speedLinesFollowPs)
        .Field("_noFogCamera", &CameraManager::_noFogCamera);
}

void CameraManager::OnCreate() {
    if (_instance && _instance.get() != this)
        Log::Warning(std::string(DEBUG_LOG_PREFIX) + "A second camera manager replaces the first.");
    // The newest manager takes over the shared state. An earlier one stays subscribed to the
    // events, but no longer counts the shake down.
    _instance = this;

    _mainCamera = platform::Camera::main();
    _brain = _mainCamera ? platform::CameraBrain::Get(_mainCamera.get()) : nullptr;
    if (!_mainCamera)
        Log::Warning(std::string(DEBUG_LOG_PREFIX) + "No main camera: the cameras will not switch or shake.");
    else if (!_brain)
        Log::Warning(std::string(DEBUG_LOG_PREFIX) +
                     "The main camera has no camera brain: the cameras will not switch or shake.");

    GameController::_OnGameStateChanged.Add(this, &CameraManager::OnGameStateChanged);
    GameController::_OnPowerTap.Add(this, &CameraManager::OnPowerTap);
    _listening = true;
}

void CameraManager::OnDestroy() {
    // Handlers are removed only if OnCreate added them, and only once.
    if (_listening) {
        GameController::_OnGameStateChanged.Remove(this, &CameraManager::OnGameStateChanged);
        GameController::_OnPowerTap.Remove(this, &CameraManager::OnPowerTap);
        _listening = false;
    }
    // A manager that has been replaced must leave the shared state alone, or its destruction would
    // cut off a shake its successor is counting down.
    if (_instance.get() == this) {
        // Nothing would count a running shake down any more: stop it rather than let the
        // camera shake for ever.
        if (_channelPerlin) _channelPerlin->amplitudeGain(0);
        _channelPerlin = nullptr;
        _shakeDuration = 0;
        _brain = nullptr;
        _instance = nullptr;
    }
}

platform::VirtualCamera* CameraManager::GetCamera(ECamera camera) const {
    switch (camera) {
        case ECamera::FRONT_END: return _frontEndCamera.get();
        case ECamera::FOLLOW: return _followCamera.get();
        case ECamera::RAMP: return _rampCamera.get();
        case ECamera::LAUNCH: return _launchCamera.get();
        case ECamera::FINISH: return _finishCamera.get();
    }
    return nullptr;
}

void CameraManager::SwitchCamera(ECamera camera) {
    static constexpr ECamera kAll[] = {ECamera::FRONT_END, ECamera::FOLLOW, ECamera::RAMP, ECamera::LAUNCH,
                                       ECamera::FINISH};
    for (ECamera each : kAll) {
        // Unset cameras are skipped. If the chosen one is unset, the others still drop to 0, so
        // none of them stands out by priority.
        if (platform::VirtualCamera* virtualCamera = GetCamera(each)) virtualCamera->priority(each == camera ? 1 : 0);
    }
    // The brain picks the new highest priority in its own late step and blends to it.
}

void CameraManager::SetActive(const platform::Ref<platform::SceneObject>& object, bool active) {
    // Callers may ask for the same state every frame, as UpdateLaunchSpeedLines does; the object
    // is touched only on a real change.
    if (object && object->activeSelf() != active) object->SetActive(active);
}

void CameraManager::OnGameStateChanged(EGameState state) {
    switch (state) {
        case EGameState::FRONT_END: SwitchCamera(ECamera::FRONT_END); break;
        case EGameState::FOLLOW_PLAYER: SwitchCamera(ECamera::FOLLOW); break;
        case EGameState::RAMP:
            // Nothing in this class switches the follow lines back on.
            SetActive(_speedLinesFollow, false);
            SwitchCamera(ECamera::RAMP);
            break;
        case EGameState::LAUNCH:
            SwitchCamera(ECamera::LAUNCH);
            // A wait still pending from an earlier launch is stopped first, so that two routines
            // cannot both show the lines.
            StopRoutine(_launchSpeedLinesRoutine);
            _launchSpeedLinesRoutine = StartRoutine(ShowLaunchSpeedLinesAfterDelay());
            break;
        case EGameState::GAME_WIN:
            SetActive(_speedLinesLaunch, false);
            // Placed before the priorities change, so the finish camera is already in position
            // when it is chosen.
            PlaceFinishCamera();
            SwitchCamera(ECamera::FINISH);
            break;
        // Losing leaves the priorities as they were, so no camera change is asked for.
        case EGameState::GAME_OVER: break;
    }
}

void CameraManager::PlaceFinishCamera() {
    if (!_finishCamera) return;
    Player* player = CurrentPlayer();
    if (!player) return;
    // The offsets follow fixed axes, not the player's heading: 30 along back() and 30 along up()
    // put the camera about 42 units away.
    _finishCamera->transform().position(player->transform().position() + Vector3::back() * FINISH_CAM_OFFSET_Z +
                                        Vector3::up() * FINISH_CAM_OFFSET_Y);
    KeepFinishCameraInSight(*player);
    // The rig cuts to this camera: it faces the vehicle from its first frame.
    platform::Transform& camera = _finishCamera->transform();
    const Vector3 toTarget =
        player->transform().position() + Vector3::up() * FINISH_CAM_HEIGHT_LOOKAT_OFFSET - camera.position();
    // Aimed after the pull-in above, because that step may move the camera. A nearly zero vector
    // has no direction, so the old rotation is kept then.
    if (toTarget.sqrMagnitude() > 1e-8f) camera.rotation(Quaternion::LookRotation(toTarget));
}

void CameraManager::KeepFinishCameraInSight(const Player& player) {
    // The circle round the vehicle passes beside the end zone's rails, behind its backstop
    // and under the ramp: filmed from there the vehicle is hidden for seconds. Pulled in
    // front of whatever is in the way, the camera goes on circling from nearer.
    const platform::BoxCollider* box = player._pVehicle() ? player._pVehicle()->_pSolidBox() : nullptr;
    // The ray starts at the centre of the vehicle's solid box when there is one, otherwise at a
    // point 1.5 above the player's position.
    const Vector3 lookAt =
        box ? box->bounds().center : player.transform().position() + Vector3::up() * FINISH_CAM_HEIGHT_LOOKAT_OFFSET;
    platform::Transform& camera = _finishCamera->transform();
    const Vector3 away = camera.position() - lookAt;
    const float distance = away.magnitude();
    // Closer than the clearance there is no room to pull in, and returning here also keeps the
    // division below away from zero.
    if (distance <= FINISH_CAM_CLEARANCE) return;
    const Vector3 direction = away / distance;
    platform::RaycastHit hit;
    // Every layer bit is set except the vehicle's; otherwise the ray, which starts inside the
    // vehicle's own box, could report the vehicle as the obstacle.
    constexpr int everythingButVehicles = ~(1 << GlobalDefines::LAYER_VEHICLE);
    if (!platform::Physics::Raycast(lookAt, direction, distance, hit, everythingButVehicles)) return;
    // A wall hit at 20 puts the camera at 18. A hit at 1 would give -1, which is raised to 0 so
    // that the camera never lands on the far side of the look-at point.
    camera.position(lookAt + direction * std::max(hit.distance - FINISH_CAM_CLEARANCE, 0.0f));
}

platform::Routine CameraManager::ShowLaunchSpeedLinesAfterDelay() {
    co_await platform::WaitForSeconds{LAUNCH_SPEED_LINES_DELAY};
    // Looked up after the wait, since the player may have changed or gone in the meantime.
    Player* player = CurrentPlayer();
    if (player && player->_pIsMaxEvolved() && _speedLinesLaunch) SetActive(_speedLinesLaunch, true);
}

void CameraManager::OnPowerTap() {
    // Comes before the checks below, so a tap shakes the view even when no ramp camera is set.
    ShakeCamera(POWER_TAP_SHAKE_INTENSITY, POWER_TAP_SHAKE_DURATION);
    if (!_rampCamera) return;
    GameController* controller = GameController::_pInstance();
    if (!controller) return;
    platform::LensSettings& lens = _rampCamera->lens();
    // The whole tap count is added on each tap, on top of the previous result. If the count reads
    // 1, 2, 3 and 4 on successive taps, 70 grows to 71, 73, 76 and then 80, where the clamp holds
    // it.
    lens.fieldOfView = Mathf::Clamp(lens.fieldOfView + static_cast<float>(controller->_pPowerTapCount()),
                                    FOLLOW_CAM_BASE_FOV, RAMP_CAM_MAX_FOV);
}

void CameraManager::ShakeCamera(float intensity, float duration) {
    if (!_instance) {
        Log::Warning(std::string(DEBUG_LOG_PREFIX) + "ShakeCamera: no camera manager, no shake.");
        return;
    }
    if (!_brain) {
        Log::Warning(std::string(DEBUG_LOG_PREFIX) + "ShakeCamera: no camera brain, no shake.");
        return;
    }
    platform::VirtualCamera* active = _brain->activeVirtualCamera();
    if (!active) {
        Log::Warning(std::string(DEBUG_LOG_PREFIX) + "ShakeCamera: the brain has no active virtual camera, no shake.");
        return;
    }
    platform::CameraNoise* noise = active->noise();
    if (!noise) {
        Log::Warning(std::string(DEBUG_LOG_PREFIX) + "ShakeCamera: the active virtual camera '" +
                     active->sceneObject().name() + "' has no noise, no shake.");
        return;
    }
    // A shake left running on another camera would go on for ever once the countdown
    // moves to the new one: stop it.
    if (_channelPerlin && _channelPerlin.get() != noise) _channelPerlin->amplitudeGain(0);
    _channelPerlin = noise;
    noise->amplitudeGain(intensity);
    noise->frequencyGain(CAMERA_SHAKE_FREQUENCY());
    // The duration must be above 0: UpdateShake counts down positive values only, and zeroes the
    // gain when one runs out.
    _shakeDuration = duration;
}

void CameraManager::OnUpdate() {
    UpdateShake();
    UpdateFinishCamera();
    UpdateLaunchSpeedLines();
    if (_noFogCamera && _mainCamera) _noFogCamera->fieldOfView = _mainCamera->fieldOfView;
    UpdateFollowCamera();
}

void CameraManager::UpdateShake() {
    if (_instance.get() != this) return;  // one countdown, however many managers
    if (!_channelPerlin || !(_shakeDuration > 0)) return;
    // A tap's 0.2 seconds last about 12 frames at 60 a second. Once the value is no longer
    // positive, the check above returns early, so the gain is zeroed once per shake.
    _shakeDuration -= Time::unscaledDeltaTime();
    if (_shakeDuration <= 0) _channelPerlin->amplitudeGain(0);
}

void CameraManager::UpdateFinishCamera() {
    GameController* controller = GameController::_pInstance();
    if (!controller || !_finishCamera || controller->_pState() != EGameState::GAME_WIN) return;
    Player* player = controller->_pPlayer();
    platform::Transform& camera = _finishCamera->transform();
    const float dt = Time::deltaTime();
    // Sliding sideways and then turning back to the target, frame after frame, makes the orbit.
    // The slide covers 8 units a second, about 0.13 in a frame of 1/60 second.
    camera.position(camera.position() - camera.right() * (dt * FINISH_CAM_ROTATE_SPEED));
    if (!player) return;
    const Vector3 lookAt = player->transform().position() + Vector3::up() * FINISH_CAM_HEIGHT_LOOKAT_OFFSET;
    KeepFinishCameraInSight(*player);
    const Vector3 toTarget = lookAt - camera.position();
    if (toTarget.sqrMagnitude() < 1e-8f) return;  // standing on the target: no direction to face
    const Quaternion target = Quaternion::LookRotation(toTarget);
    // The slide's constant also sets the turn: a frame of 1/60 second closes about 13% of the
    // remaining angle. Changing it alters both.
    camera.rotation(Quaternion::Slerp(camera.rotation(), target, dt * FINISH_CAM_ROTATE_SPEED));
}

void CameraManager::UpdateLaunchSpeedLines() {
    if (!_speedLinesLaunch) return;
    Player* player = CurrentPlayer();
    platform::Rigidbody* body = player ? player->_pBody() : nullptr;
    // Once hidden, the lines stay off until the routine of another LAUNCH shows them. Without a
    // player or body they are left as they are.
    if (body && body->speed() < LAUNCH_SPEED_LINES_MIN_SPEED) SetActive(_speedLinesLaunch, false);
}

void CameraManager::UpdateFollowCamera() {
    if (!GameController::_pIsFollowPlayerState()) return;
    Player* player = GameController::_pInstance()->_pPlayer();
    if (!player) return;
    const float p = player->_pNormalisedPathProgress();
    if (_followCamera) _followCamera->lens().fieldOfView = FollowFieldOfView(p, _fovMultiplier, _maxFOV);
    if (_speedLinesFollowPs)
        _speedLinesFollowPs->emission.rateOverDistance = SpeedLineEmission(p, _speedLineParticleStep);
}

float CameraManager::FollowFieldOfView(float p, float fovMultiplier, float maxFOV) {
    // With the default multiplier 20 and maximum 85, p = 0.5 gives 80 and p = 0.75 gives 85; the
    // end of the track would give 90 and is held at 85.
    return Mathf::Clamp(p * fovMultiplier + FOLLOW_CAM_BASE_FOV, FOLLOW_CAM_BASE_FOV, maxFOV);
}

float CameraManager::SpeedLineEmission(float p, float speedLineParticleStep) {
    // The rate jumps at the thresholds instead of blending. With a step of 1, p = 0.4 gives 0.1,
    // 0.6 gives 0.6 and 0.8 gives 1.6; exactly 0.5 and 0.75 still belong to the lower band.
    if (p > 0.75f) return p * speedLineParticleStep * 2;
    if (p > 0.5f) return p * speedLineParticleStep;
    return p * speedLineParticleStep * 0.25f;
}
