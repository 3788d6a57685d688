#pragma once
// Picks the virtual camera that films each game state, shakes the live one on impacts and
// taps, widens the follow camera's field of view along the track, drives the speed lines and
// circles the finish camera around the landed vehicle.

#include <cstdint>

#include "game/game_controller.h"
#include "platform/data/fields.h"
#include "platform/scene/component.h"
#include "platform/time/routine.h"

namespace platform {
class Camera;
class CameraBrain;
class CameraNoise;
class ParticleSystem;
class SceneObject;
class VirtualCamera;
}  // namespace platform

class CameraManager : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[CameraManager] ";
    static constexpr float FINISH_CAM_OFFSET_Z = 30;
    static constexpr float FINISH_CAM_OFFSET_Y = 30;
    static constexpr float FINISH_CAM_HEIGHT_LOOKAT_OFFSET = 1.5f;
    static constexpr float FINISH_CAM_ROTATE_SPEED = 8;
    // How far in front of a wall, rail or slope the finish camera stops when one would come
    // between it and the vehicle.
    static constexpr float FINISH_CAM_CLEARANCE = 2;
    static constexpr float FOLLOW_CAM_BASE_FOV = 70;
    static float CAMERA_SHAKE_FREQUENCY() { return 5; }

    // The ramp camera never opens wider than this, however many taps land.
    static constexpr float RAMP_CAM_MAX_FOV = 80;
    // The launch speed lines wait this long after lift-off, and vanish below this speed.
    static constexpr float LAUNCH_SPEED_LINES_DELAY = 1;
    static constexpr float LAUNCH_SPEED_LINES_MIN_SPEED = 100;
    static constexpr float POWER_TAP_SHAKE_INTENSITY = 10;
    static constexpr float POWER_TAP_SHAKE_DURATION = 0.2f;

#define EVOLVE_CAMERA_MANAGER_CAMERA_MEMBERS(X) X(FRONT_END, 0) X(FOLLOW, 1) X(RAMP, 2) X(LAUNCH, 3) X(FINISH, 4)
    EVOLVE_MEMBER_ENUM(ECamera, std::int32_t, EVOLVE_CAMERA_MANAGER_CAMERA_MEMBERS)

    // Shakes the brain's active virtual camera through its noise; a new shake replaces a
    // running one. The countdown runs on unscaled time. Without a camera manager, a brain,
    // an active virtual camera or its noise the call logs a warning and does nothing.
    static void ShakeCamera(float intensity, float duration);

    // Gives the chosen camera priority 1 and every other set camera 0; the brain blends to it.
    void SwitchCamera(ECamera camera);

    // The follow camera's field of view at progress p (0..1) along the track.
    static float FollowFieldOfView(float p, float fovMultiplier, float maxFOV);
    // The follow speed lines' emission per unit travelled at progress p: sparse early on,
    // denser past half way, densest on the last quarter.
    static float SpeedLineEmission(float p, float speedLineParticleStep);

    // The virtual camera of `camera`, or null when it is unset.
    platform::VirtualCamera* GetCamera(ECamera camera) const;

    // Readings for tests and tools.
    platform::Camera* _pMainCamera() const { return _mainCamera.get(); }
    static CameraManager* _pInstance() { return _instance.get(); }
    static float _pShakeDuration() { return _shakeDuration; }
    static platform::CameraNoise* _pChannelPerlin() { return _channelPerlin.get(); }
    static platform::CameraBrain* _pBrain() { return _brain.get(); }
    float _pMaxFOV() const { return _maxFOV; }
    float _pFovMultiplier() const { return _fovMultiplier; }
    float _pSpeedLineParticleStep() const { return _speedLineParticleStep; }

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<CameraManager>& t);

private:
    void OnGameStateChanged(EGameState state);
    void OnPowerTap();
    void PlaceFinishCamera();
    void UpdateShake();
    void UpdateFinishCamera();
    // Moves the finish camera towards the player's vehicle until nothing solid lies between.
    void KeepFinishCameraInSight(const Player& player);
    void UpdateLaunchSpeedLines();
    void UpdateFollowCamera();
    platform::Routine ShowLaunchSpeedLinesAfterDelay();

    static void SetActive(const platform::Ref<platform::SceneObject>& object, bool active);

    float _maxFOV = 85;
    float _fovMultiplier = 20;
    float _speedLineParticleStep = 1;
    platform::Ref<platform::VirtualCamera> _frontEndCamera;
    platform::Ref<platform::VirtualCamera> _followCamera;
    platform::Ref<platform::VirtualCamera> _rampCamera;
    platform::Ref<platform::VirtualCamera> _launchCamera;
    platform::Ref<platform::VirtualCamera> _finishCamera;
    platform::Ref<platform::SceneObject> _speedLinesLaunch;
    platform::Ref<platform::SceneObject> _speedLinesFollow;
    platform::Ref<platform::ParticleSystem> _speedLinesFollowPs;
    platform::Ref<platform::Camera> _noFogCamera;

    platform::Ref<platform::Camera> _mainCamera;
    platform::RoutineHandle _launchSpeedLinesRoutine;
    bool _listening = false;

    static inline float _shakeDuration = 0;
    static inline platform::Ref<platform::CameraNoise> _channelPerlin;
    static inline platform::Ref<platform::CameraBrain> _brain;
    // The manager whose frame loop runs the shake countdown; a shake without one would
    // never stop.
    static inline platform::Ref<CameraManager> _instance;
};
