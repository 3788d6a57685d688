/*
 * Carries the player's vehicle through a run: along the track, up the ramp, through the air and to
 * a win or a death. Game states arrive by event and are mapped to the player's own state; OnUpdate
 * turns the drag into a sideways offset, and OnFixedUpdate does the movement for the current
 * state. Initialise must come first, as it supplies the track, the thresholds and the input
 * object. Points gained or lost move the vehicle index through Evolve and Devolve, and both end in
 * OnEvolve, where a routine swaps the model.
 */
#include "game/player.h"

#include <cmath>
#include <string>

#include "game/game_services.h"
#include "game/global_defines.h"
#include "game/player_input.h"
#include "game/vehicle.h"
#include "platform/audio/audio_components.h"
#include "platform/core/log.h"
#include "platform/engine/random.h"
#include "platform/path/track_path.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/render/shader.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/time/time.h"

namespace {

using platform::Vector3;

// The swap's tweens write the global value every frame: keep its name built once.
const std::string& SliceParam() {
    static const std::string name = Player::EVOLVE_SLICE_SHADER_PARAM;
    return name;
}

void Play(const platform::Ref<platform::ParticleSystem>& effect) {
    if (effect) effect->Play();
}

std::string Prefixed(const std::string& text) { return std::string(Player::DEBUG_LOG_PREFIX) + text; }

}  // namespace

Player::Player() = default;
Player::~Player() = default;

// ---- lifecycle ------------------------------------------------------------------------

void Player::OnCreate() {
    GameController::_OnGameStateChanged.Add(this, &Player::OnGameStateChanged);
    _listening = true;
    // The slice value is class-wide, so what an earlier player's swap left behind is overwritten
    // here, in the variable and in the shader.
    _evolveSlice = -EVOLVE_SLICE_AMOUNT;
    platform::Shader::SetGlobalFloat(SliceParam(), _evolveSlice);
}

void Player::OnDestroy() {
    // The event holds this object's address; without the removal a later state change would call a
    // destroyed player.
    if (_listening) {
        GameController::_OnGameStateChanged.Remove(this, &Player::OnGameStateChanged);
        _listening = false;
    }
}

// Game states not named here, GAME_WIN among them, leave the player's state as it is.
void Player::OnGameStateChanged(EGameState state) {
    switch (state) {
        case EGameState::FOLLOW_PLAYER: SwitchState(EState::FOLLOW_PATH); break;
        case EGameState::RAMP: SwitchState(EState::ON_RAMP); break;
        case EGameState::LAUNCH: SwitchState(EState::LAUNCH); break;
        case EGameState::GAME_OVER: SwitchState(EState::DEAD); break;
        default: break;
    }
}

void Player::Initialise(platform::TrackPath* trackPath) {
    _trackPath = trackPath;
    if (trackPath) {
        // Starts at the track point nearest to where the player stands, not at distance 0.
        _distanceTravelled = trackPath->path().GetClosestDistanceAlongPath(transform().position());
    } else {
        // Without a track the player stays where it is; the physics step leaves it alone.
        platform::Log::Error(Prefixed("Initialise: no track path, the player will not move"));
        _distanceTravelled = 0;
    }
    // _speed is the authored value and stays; _moveSpeed is the working copy that SetSpeed changes
    // during a run.
    _moveSpeed = _speed;

    _evolvePoints.clear();
    if (GameController* controller = GameController::_pInstance()) {
        if (GameData* data = controller->_pGameData()) _evolvePoints = data->_pEvolvePoints();
    }

    _screenMoveDeltaToWorldCord = 0;
    if (platform::Camera* camera = platform::Camera::main()) {
        const int height = camera->pixelHeight();
        if (height > 0) {
            const float depth = transform().position().z - camera->transform().position().z;
            // World units per screen pixel at the player's depth: the visible height there,
            // divided by the pixel height. Depth 10, a field of view of 60 degrees and 1000 pixels
            // give 20 * 0.577 / 1000, about 0.0115. Depth is taken along world z, so this fits a
            // camera looking that way.
            _screenMoveDeltaToWorldCord = depth * 2.0f *
                                          std::tan(camera->fieldOfView * platform::Mathf::PI / 180.0f * 0.5f) /
                                          static_cast<float>(height);
        } else {
            platform::Log::Error(Prefixed("Initialise: the main camera has no pixels; steering uses no screen scale"));
        }
    } else {
        platform::Log::Error(Prefixed("Initialise: no main camera; steering uses no screen scale"));
    }
    if (_cameraMovementCoef == 0)
        platform::Log::Error(Prefixed("_cameraMovementCoef is 0; the extra sideways term is left out"));

    _numEvolvePoints = 0;
    _playerInput = std::make_unique<PlayerInput>();

    // Comes last, since it needs the thresholds and the cleared point count; the first vehicle is
    // set up by the same path as later ones.
    Evolve();
}

float Player::_pDeltaTouchX() const { return _playerInput ? PlayerInput::_pDeltaTouchX() : 0.0f; }

// The share of the current band already filled: with bounds 5 and 15, 8 points give 3 / 10 = 0.3.
float Player::_pNormalisedEvolutionProgress() const {
    if (_pIsMaxEvolved()) return 1.0f;
    const std::int32_t band = _numOfPointsForEvolve - _previousPointsToEvolve;
    // Thresholds that do not rise (or a last vehicle below index 2) leave no band to fill.
    if (band <= 0) return 1.0f;
    return static_cast<float>(_numEvolvePoints - _previousPointsToEvolve) / static_cast<float>(band);
}

float Player::_pNormalisedPathProgress() const {
    if (!_trackPath) return 0.0f;
    const float length = _trackPath->path().length();
    // May end slightly above 1, because the last step on the track can carry the distance past its
    // length.
    return length > 0 ? _distanceTravelled / length : 0.0f;
}

// ---- every frame and every physics step ------------------------------------------------

void Player::OnUpdate() {
    if (_state != EState::FOLLOW_PATH || !_playerInput) return;
    _playerInput->Update();
    _deltaTouchX = PlayerInput::_pDeltaTouchX();
    // A zero coefficient would divide by zero; the drag then steers by the screen scale alone.
    _cameraDeltaMovement = _cameraMovementCoef != 0 ? _deltaTouchX / _cameraMovementCoef : 0.0f;
    // An offset per physics step, not per second: UpdateFollowPath adds its smoothed value without
    // multiplying by the step time.
    _velocityX = Vector3::right() * (_deltaTouchX * _screenMoveDeltaToWorldCord + _cameraDeltaMovement);
}

void Player::OnFixedUpdate() {
    // The per-state helpers below use the controller, body, track and holder without testing them
    // again and rely on this line.
    if (!GameController::_pInstance() || !_body || !_trackPath || !_visualHolder) return;
    switch (_state) {
        case EState::FOLLOW_PATH: UpdateFollowPath(); break;
        case EState::ON_RAMP: UpdateLaunchFromRamp(); break;
        case EState::LAUNCH:
            // Slow alone is not landed: a weak throw is slow at the top of its arc too.
            if (_body->speed() <= MIN_VELOCITY_GAME_WIN && IsOnGround()) {
                GameController::_pInstance()->SwitchGameState(EGameState::GAME_WIN);
                // Ends the landing check, so the win is announced once.
                _state = EState::NULL_;
            }
            break;
        case EState::NULL_:
        case EState::DEAD: break;
    }
}

void Player::UpdateFollowPath() {
    const float dt = platform::Time::fixedDeltaTime();
    const platform::VertexPath& path = _trackPath->path();

    // At speed 10 and a step of 0.02 s the player advances 0.2 along the track.
    _distanceTravelled += _moveSpeed * dt;

    // The root follows its transform as a kinematic body: moving the transform here, before
    // the world step, sweeps the body (and its triggers) along the way.
    platform::Transform& root = transform();
    root.position(path.GetPointAtDistance(_distanceTravelled));

    platform::Quaternion target = path.GetRotationAtDistance(_distanceTravelled);
    target.z = 0;  // keeps the body upright on banked stretches; not renormalised on purpose
    // Turns only part of the way each step, by the fraction dt * _rotateSpeed. Normalising is
    // needed because the target lost its z part above.
    root.rotation(
        platform::Quaternion::Normalize(platform::Quaternion::Slerp(_body->rotation(), target, dt * _rotateSpeed)));

    // Closes a fraction of the gap per step, so steering eases in and out: with a step of 0.02 and
    // _sidewaysSpeed 10 it is a fifth.
    _targetVeloctyX = Vector3::Lerp(_targetVeloctyX, _velocityX, dt * _sidewaysSpeed);
    Vector3 local = _visualHolder->localPosition() + _targetVeloctyX;
    // Limits the holder's offset from the track, not the root, which stays on the path.
    local.x = platform::Mathf::Clamp(local.x, -_maxLeftRight, _maxLeftRight);
    _visualHolder->localPosition(local);

    // Only asks for the ramp; the player's own state changes when the event comes back through
    // OnGameStateChanged.
    if (_distanceTravelled >= path.length()) GameController::_pInstance()->SwitchGameState(EGameState::RAMP);
}

void Player::UpdateLaunchFromRamp() {
    platform::Transform& root = transform();
    // Starts one unit higher, so that the ray begins above the road surface and not on it.
    const Vector3 from = (_vehicle ? _vehicle->transform().position() : root.position()) + Vector3::up();

    platform::RaycastHit hit;
    // The mask leaves only the road layer. No road within reach means the ramp has ended, and the
    // hit holds nothing usable, hence the return.
    if (!platform::Physics::Raycast(from, -root.up(), RAMP_RAY_LENGTH, hit, 1 << GlobalDefines::LAYER_ROAD)) {
        SwitchState(EState::LAUNCH);
        return;
    }

    // Tilts the root to the slope first, because the velocity below follows its forward direction.
    root.up(hit.normal);
    root.position(hit.point);
    GameController* controller = GameController::_pInstance();
    // Both +1 terms keep the first vehicle moving without taps. A step of 0.02, base 500,
    // multiplier 1.5, 3 taps and index 1 give 0.02 * 500 * 1.5 * 4 * 2 = 120. The step length is a
    // factor, so changing the physics rate changes the ramp speed.
    const float power = platform::Time::fixedDeltaTime() * controller->_pBaseRampPower() *
                        controller->_pTapMultiplier() * static_cast<float>(controller->_pPowerTapCount() + 1) *
                        static_cast<float>(_vehicleIndex + 1);
    _body->velocity(root.forward() * power);
}

bool Player::IsOnGround() const {
    // From the middle of the solid box straight down, a little past its lowest corner, so
    // that a vehicle resting on its side or roof counts as well as one on its wheels.
    Vector3 from = transform().position() + Vector3::up();
    // Without a box the ray starts one unit above the root, so this length ends at the root
    // itself.
    float reach = 1.0f;
    if (const platform::BoxCollider* box = _vehicle ? _vehicle->_pSolidBox() : nullptr) {
        const platform::Bounds bounds = box->bounds();
        from = bounds.center;
        // The bounds are aligned to the world axes, so this is half the height of the box as it is
        // tilted now.
        reach = bounds.extents.y;
    }
    // Leaves out the vehicle layer, or the ray would hit the vehicle it starts in.
    constexpr int everythingButVehicles = ~(1 << GlobalDefines::LAYER_VEHICLE);
    return platform::Physics::Raycast(from, Vector3::down(), reach + GROUND_RAY_MARGIN, everythingButVehicles);
}

// ---- states ---------------------------------------------------------------------------

void Player::SwitchState(EState state) {
    // Entering the current state again does nothing, so entry effects and impulses are not
    // repeated.
    if (state == _state) return;
    if (_state == EState::FOLLOW_PATH) {
        // Nobody reads the pointer off the track, so a release there goes unseen: the last
        // drag would steer the next run, and the next press would jump from where it was.
        PlayerInput::ResetReadings();
        _deltaTouchX = 0;
        _cameraDeltaMovement = 0;
        _velocityX = Vector3::zero();
        _targetVeloctyX = Vector3::zero();
    }
    // Set before the entry actions: LAUNCH tells the controller, whose event can lead back into
    // this method, and the test at the top then ends the loop.
    _state = state;

    switch (state) {
        case EState::FOLLOW_PATH:
            if (_body) {
                // On the track the transform is written directly each step, so forces and gravity
                // must not act on the body.
                _body->isKinematic(true);
                _body->useGravity(false);
            }
            Play(_startPfx);
            break;
        case EState::ON_RAMP:
            if (_visualHolder) {
                // The sideways offset moves into the root, which the ramp now carries.
                const Vector3 offsetPosition = _visualHolder->position();
                // The holder's world position was read before this move, which would shift the
                // holder too. Zeroing its local offset afterwards keeps the vehicle where it was.
                transform().position(offsetPosition);
                _visualHolder->localPosition(Vector3::zero());
            }
            // From here on the velocity set on the ramp moves the body; gravity waits for LAUNCH.
            if (_body) _body->isKinematic(false);
            break;
        case EState::LAUNCH: {
            if (_body) {
                // Added to the speed gained on the ramp, and almost entirely upward along the
                // world axes, not the vehicle's.
                _body->AddForce(Vector3::forward() * 20.0f + Vector3::up() * 2000.0f, platform::ForceMode::Impulse);
                _body->useGravity(true);
                const int a = platform::Random::Range(-200, 200);
                const int b = platform::Random::Range(-200, 200);
                // Torque about x and z only: a random tumble without a push around the vertical
                // axis.
                _body->AddTorque(Vector3(static_cast<float>(a), 0, static_cast<float>(b)),
                                 platform::ForceMode::Impulse);
            }
            if (GameController* controller = GameController::_pInstance())
                controller->SwitchGameState(EGameState::LAUNCH);
            break;
        }
        case EState::DEAD:
            Play(_deathPfx);
            if (_vehicle) platform::Destroy(&_vehicle->sceneObject());
            break;
        case EState::NULL_: break;
    }
}

// ---- evolve points ---------------------------------------------------------------------

Vector3 Player::FeedbackPosition() const {
    // Falls back from the vehicle to the holder and then to the root, so feedback has a place even
    // when no model could be made.
    if (_vehicle) return _vehicle->transform().position();
    return _visualHolder ? _visualHolder->position() : transform().position();
}

void Player::AddEvolvePoint() {
    _numEvolvePoints += 1;
    SetScale();

    if (_vehicle) {
        platform::Transform& node = _vehicle->transform();
        // SetScale has just written the resting size, so once a running punch is stopped, the
        // scale read next is that size and not a half-punched one.
        platform::Tweens::Kill(&node);
        const Vector3 scale = node.localScale();
        platform::Transform* target = &node;
        // The tween ends silently if the vehicle goes first, so the raw pointer is safe.
        platform::Tween::PunchScale(node, scale * 0.5f, 0.25f, 10, 1.0f).OnComplete([target, scale] {
            target->localScale(scale);
        });
    }

    // Index 2 is the last vehicle reached this way; further points still count there. With
    // thresholds 0, 10, 25 the tenth point at index 0 evolves to index 1, and the next threshold
    // becomes 25.
    if (_vehicleIndex <= 1 && _numEvolvePoints >= _numOfPointsForEvolve) Evolve();

    GameServices::ShowPickupFeedback(FeedbackPosition(), +1);

    const float now = static_cast<float>(platform::Time::time());
    if (_pickupAudioSource) {
        // Pickups less than a second apart climb in pitch: 1.0, 1.1, 1.2. A longer gap starts
        // again at 1.0.
        _pickupAudioSource->pitch(_lastPickupTime > now - 1.0f ? _pickupAudioSource->pitch() + 0.1f : 1.0f);
        _pickupAudioSource->Play();
    }
    _lastPickupTime = now;

    // Raised last, so listeners find the new point count and vehicle index in place.
    _OnAddOrRemovePoint.Raise();
}

void Player::RemoveEvolvePoint() {
    // Stops at zero, so losses at the start build up no debt.
    _numEvolvePoints = std::max(0, _numEvolvePoints - 1);
    SetScale();

    // Equality counts: with a lower bound of 10, dropping from 11 to 10 points already steps down.
    if (_previousPointsToEvolve >= _numEvolvePoints) Devolve();

    GameServices::ShowPickupFeedback(FeedbackPosition(), -1);
    GameServices::PlayOneShotSFX(GlobalDefines::AUDIOGROUP_SFX_REMOVE_POINT);

    _OnAddOrRemovePoint.Raise();
}

void Player::Evolve() {
    // Must run before OnEvolve, where SetVehicle overwrites the threshold just reached with the
    // next one.
    _previousPointsToEvolve = _numOfPointsForEvolve;
    _vehicleIndex += 1;
    OnEvolve();
    if (_state == EState::FOLLOW_PATH) GameServices::PlayOneShotSFX(GlobalDefines::AUDIOGROUP_SFX_EVOLVE);
}

void Player::Devolve() {
    // The lowest vehicle stays, however many points are lost.
    if (_vehicleIndex <= 0) return;
    _vehicleIndex -= 1;
    // One entry below what an evolve to this index gives: the band of the lower vehicle
    // then starts where the one below it was reached.
    const int below = _vehicleIndex - 1;
    // With thresholds 0, 10, 25 a drop from index 2 to 1 takes entry 0, so the band runs from 0 to
    // the 25 that SetVehicle sets.
    _previousPointsToEvolve = (below >= 0 && below < static_cast<int>(_evolvePoints.size()))
                                  ? _evolvePoints[static_cast<std::size_t>(below)]
                                  : 0;
    OnEvolve();
}

void Player::OnEvolve() {
    // Goes before SetScale, which divides by the threshold set here. During play the old model is
    // still on the holder at this point and is the one rescaled.
    SetVehicle();
    SetScale();
    if (_state == EState::FOLLOW_PATH) Play(_evolvePfx);
    // Raised for steps down as well as up, with the index reached; in play the new model follows
    // later.
    _OnEvolve.Raise(_vehicleIndex);
}

void Player::SetScale() {
    if (!_vehicle) return;
    // The share counts from zero points, not from the lower bound: 5 of 10 gives 0.5. The last
    // vehicle has a threshold of 0 and takes 1, which also avoids the division.
    const float step = _numOfPointsForEvolve == 0
                           ? 1.0f
                           : static_cast<float>(_numEvolvePoints) / static_cast<float>(_numOfPointsForEvolve);
    const float scale = _vehicle->GetScale(step);
    _vehicle->transform().localScale(Vector3(scale, scale, scale));
}

void Player::SetVehicle() {
    GameController* controller = GameController::_pInstance();
    // Past the end of the list nothing changes: model and threshold stay as they were.
    if (!controller || !controller->_pGameData() || _vehicleIndex >= static_cast<int>(_evolvePoints.size())) return;

    // Only one swap may run. If the earlier one is stopped during its wait, _vehicle still names
    // the old model, and the new routine removes it.
    if (_setVechicleCo.IsRunning()) _setVechicleCo.Stop();
    if (_evolveTweener.active()) _evolveTweener.Kill();
    if (_evolveSequence.active()) _evolveSequence.Kill();

    _setVechicleCo = StartRoutine(SetVehicleRoutine());

    const std::size_t next = static_cast<std::size_t>(_vehicleIndex + 1);
    // The entry after the current vehicle, or 0 when there is none.
    _numOfPointsForEvolve = next < _evolvePoints.size() ? _evolvePoints[next] : 0;
}

// In play the slice value sweeps up over the old model for half a second, the model is exchanged,
// and after a quarter second the value sweeps back over the new one. Outside play the exchange
// happens without the wait or the sweeps.
platform::Routine Player::SetVehicleRoutine() {
    if (_vehicle && GameController::_pIsGamePlayOrRampState()) {
        _evolveSlice = -EVOLVE_SLICE_AMOUNT;
        _evolveTweener = TweenSlice(EVOLVE_SLICE_AMOUNT);
        const platform::Ref<Vehicle> old = _vehicle;
        // As long as the sweep in TweenSlice, so the old model goes when the sweep is done; change
        // both together.
        co_await platform::WaitForSeconds{0.5};
        // Death can destroy the same vehicle during the wait, hence the second test.
        if (old) platform::Destroy(&old->sceneObject());
    } else if (_vehicle) {
        // Outside play the swap is not animated; the old model still has to go, or two
        // vehicles would ride the holder.
        platform::Destroy(&_vehicle->sceneObject());
    }

    GameController* controller = GameController::_pInstance();
    platform::SceneObject* vehicleTemplate = controller ? controller->GetVehicle(_vehicleIndex) : nullptr;
    if (!vehicleTemplate) {
        platform::Log::Error(Prefixed("No vehicle template for vehicle index " + std::to_string(_vehicleIndex) +
                                      "; going on without a vehicle"));
        _vehicle = nullptr;
    } else if (platform::SceneObject* copy = platform::Instantiate(*vehicleTemplate, _visualHolder.get())) {
        _vehicle = copy->GetComponent<Vehicle>();
        // The model's effects (the power tap's burst) start later, in frames that are not the swap's.
        platform::ParticleSystem::PrewarmPoolsIn(*copy);
        if (!_vehicle)
            platform::Log::Error(
                Prefixed("Vehicle template '" + vehicleTemplate->name() + "' has no Vehicle component"));
    }

    // Asked anew, because play may have ended during the wait.
    if (!GameController::_pIsGamePlayOrRampState()) co_return;

    // Puts the value exactly at the end of the first sweep, where the way back begins.
    _evolveSlice = EVOLVE_SLICE_AMOUNT;
    _evolveSequence = platform::Sequence::Create();
    _evolveSequence.AppendInterval(0.25f).Append(TweenSlice(-EVOLVE_SLICE_AMOUNT));

    if (_visualHolder) {
        // A punch still running would make the new one start (and end) tilted.
        platform::Tweens::Kill(_visualHolder.get(), true);
        platform::Tween::PunchRotation(*_visualHolder, Vector3(25, 0, 0), 0.5f, 10, 1.0f);
    }
}

platform::TweenHandle Player::TweenSlice(float to) {
    // The functions capture nothing, since the slice value is class-wide, so this tween holds no
    // pointer to the player.
    return platform::Tween::To([] { return _evolveSlice; }, [](float v) { _evolveSlice = v; }, to, 0.5f).OnUpdate([] {
        platform::Shader::SetGlobalFloat(SliceParam(), _evolveSlice);
    });
}

void Player::SetSpeed(float targetSpeed) {
    // Targeted at the player, so the tween ends (without writing) if the player goes first.
    platform::Tween::To([this] { return _moveSpeed; }, [this](float v) { _moveSpeed = v; }, targetSpeed,
                        SPEED_CHANGE_DURATION)
        .SetTarget(this);
}

// ---- collisions -----------------------------------------------------------------------

void Player::OnCollisionEnter(const platform::Collision& /*collision*/) {
    const float now = static_cast<float>(platform::Time::time());
    // The time is stored only when a sound plays, so a run of contacts gives one sound per
    // interval and ignored ones do not prolong the silence.
    if (now - _lastCollisionTime < IMPACT_SOUND_INTERVAL) return;
    GameServices::PlayOneShotSFX(GlobalDefines::AUDIOGROUP_SFX_IMPACT);
    _lastCollisionTime = now;
}

void Player::Describe(platform::TypeBuilder<Player>& t) {
    // The strings link authored values to the members; renaming one here without the content
    // breaks that link.
    t.Field("_body", &Player::_body)
        .Field("_visualHolder", &Player::_visualHolder)
        .Field("_speed", &Player::_speed)
        .Field("_sidewaysSpeed", &Player::_sidewaysSpeed)
        .Field("_rotateSpeed", &Player::_rotateSpeed)
        .Field("_cameraMovementCoef", &Player::_cameraMovementCoef)
        .Field("_maxLeftRight", &Player::_maxLeftRight)
        .Field("_evolvePfx", &Player::_evolvePfx)
        .Field("_startPfx", &Player::_startPfx)
        .Field("_deathPfx", &Player::_deathPfx)
        .Field("_pickupAudioSource", &Player::_pickupAudioSource);
}
