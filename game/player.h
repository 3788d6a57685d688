#pragma once
// The player's root object: runs along the active level's track by itself, slides sideways
// with the finger, gains and loses evolve points, swaps the vehicle model at the thresholds
// (with the "Slice" dissolve), and carries the vehicle over the ramp into a physics launch.
//
// The root carries the rigid body and follows the track's centre line; the vehicle model is
// a child of the visual holder, which carries the sideways offset.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/game_controller.h"
#include "platform/core/event.h"
#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/time/routine.h"
#include "platform/tween/tween.h"

namespace platform {
class AudioSource;
class ParticleSystem;
class Rigidbody;
class Transform;
class TrackPath;
}  // namespace platform
class PlayerInput;
class Vehicle;

class Player : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[Player] ";
    static constexpr float SPEED_CHANGE_DURATION = 1;
    static constexpr int MAX_EVOLVE_INDEX = 2;
    static constexpr float MIN_VELOCITY_GAME_WIN = 10;
    static constexpr const char* EVOLVE_SLICE_SHADER_PARAM = "Slice";
    static constexpr float EVOLVE_SLICE_AMOUNT = 20;
    // Reach of the downward ray that finds the ramp under the vehicle.
    static constexpr float RAMP_RAY_LENGTH = 5;
    // How far below its solid box a launched vehicle may find the ground and count as landed.
    static constexpr float GROUND_RAY_MARGIN = 1.5f;
    // Shortest time between two impact sounds.
    static constexpr float IMPACT_SOUND_INTERVAL = 0.5f;

#define EVOLVE_PLAYER_STATE_MEMBERS(X) X(NULL_, 0) X(FOLLOW_PATH, 1) X(ON_RAMP, 2) X(LAUNCH, 3) X(DEAD, 4)
    EVOLVE_MEMBER_ENUM(EState, std::int32_t, EVOLVE_PLAYER_STATE_MEMBERS)

    // Raised after every evolve or devolve with the new vehicle index.
    static inline platform::Event<std::int32_t> _OnEvolve;
    // Raised after every point gained or lost.
    static inline platform::Event<> _OnAddOrRemovePoint;

    Player();
    ~Player() override;

    // Hands the level's track to the player and creates the first vehicle.
    void Initialise(platform::TrackPath* trackPath);
    void AddEvolvePoint();
    void RemoveEvolvePoint();
    // Tweens the forward speed to `targetSpeed` over SPEED_CHANGE_DURATION.
    void SetSpeed(float targetSpeed);

    // Pointer delta X of this frame in pixels; 0 before Initialise.
    float _pDeltaTouchX() const;
    bool _pIsMaxEvolved() const { return _vehicleIndex == MAX_EVOLVE_INDEX; }
    platform::Rigidbody* _pBody() const { return _body.get(); }
    Vehicle* _pVehicle() const { return _vehicle.get(); }
    float _pNormalisedEvolutionProgress() const;
    float _pNormalisedPathProgress() const;
    // Readings for tests, tools and the autoplay.
    EState _pState() const { return _state; }
    std::int32_t _pVehicleIndex() const { return _vehicleIndex; }
    std::int32_t _pNumEvolvePoints() const { return _numEvolvePoints; }
    std::int32_t _pNumOfPointsForEvolve() const { return _numOfPointsForEvolve; }
    std::int32_t _pPreviousPointsToEvolve() const { return _previousPointsToEvolve; }
    float _pMoveSpeed() const { return _moveSpeed; }
    float _pDistanceTravelled() const { return _distanceTravelled; }
    float _pMaxLeftRight() const { return _maxLeftRight; }
    platform::Transform* _pVisualHolder() const { return _visualHolder.get(); }
    static float _pEvolveSlice() { return _evolveSlice; }

    void OnCreate() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;
    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<Player>& t);

private:
    void OnGameStateChanged(EGameState state);
    void Evolve();
    void Devolve();
    void OnEvolve();
    void SetVehicle();
    void SetScale();
    void SwitchState(EState state);
    void UpdateFollowPath();
    void UpdateLaunchFromRamp();
    // Whether the launched vehicle is down on something (the landing, a block, the ground).
    bool IsOnGround() const;
    platform::Routine SetVehicleRoutine();
    // A tween of the swap's slice value to `to` over 0.5 s, writing the shader value as it goes.
    static platform::TweenHandle TweenSlice(float to);
    // Where the floating +1 / -1 of a pickup appears: the vehicle, else the visual holder.
    platform::Vector3 FeedbackPosition() const;

    platform::Ref<platform::Rigidbody> _body;
    platform::Ref<platform::Transform> _visualHolder;
    float _speed = 0;
    float _sidewaysSpeed = 0;
    float _rotateSpeed = 0;
    float _cameraMovementCoef = 1;
    float _maxLeftRight = 0;
    platform::Ref<platform::ParticleSystem> _evolvePfx;
    platform::Ref<platform::ParticleSystem> _startPfx;
    platform::Ref<platform::ParticleSystem> _deathPfx;
    platform::Ref<platform::AudioSource> _pickupAudioSource;

    EState _state = EState::NULL_;
    float _distanceTravelled = 0;
    float _screenMoveDeltaToWorldCord = 0;
    std::unique_ptr<PlayerInput> _playerInput;
    platform::Vector3 _targetVeloctyX;
    float _deltaTouchX = 0;
    float _cameraDeltaMovement = 0;
    platform::Vector3 _velocityX;
    platform::Ref<platform::TrackPath> _trackPath;
    std::int32_t _vehicleIndex = -1;
    std::int32_t _numEvolvePoints = 0;
    platform::Ref<Vehicle> _vehicle;
    std::int32_t _numOfPointsForEvolve = 0;
    float _moveSpeed = 0;
    std::int32_t _previousPointsToEvolve = 0;
    float _lastPickupTime = 0;
    std::vector<std::int32_t> _evolvePoints;
    float _lastCollisionTime = 0;
    bool _listening = false;

    // One swap at a time in the whole program: a new swap stops the old one.
    static inline float _evolveSlice = 0;
    static inline platform::RoutineHandle _setVechicleCo;
    static inline platform::TweenHandle _evolveTweener;
    static inline platform::Sequence _evolveSequence;
};
