#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/destructable.h"
#include "game/gem_controller.h"
#include "game/kill_zone.h"
#include "game/level.h"
#include "game/pickup.h"
#include "game/player.h"
#include "game/screens/game_screens.h"
#include "game/vehicle.h"
#include "platform/app/screen.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/input_simulator.h"
#include "platform/path/track_path.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/scene/transform.h"
#include "platform/time/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace {

using platform::Vector2;
using platform::Vector3;

// The finger the player steers and taps with.
constexpr int FINGER_ID = 0;
// Candidate lines across the road, evenly spaced from the left limit to the right one.
constexpr int LINE_COUNT = 33;
// How much a track object matters to the choice of line (per object the vehicle touches).
constexpr float VALUE_EVOLVE = 10;
constexpr float VALUE_DEVOLVE = -25;
constexpr float VALUE_KILL = -1000;
// Sideways room kept from bad objects, and overlap wanted with good ones (world units).
constexpr float MARGIN_DEVOLVE = 1.0f;
constexpr float MARGIN_KILL = 2.0f;
constexpr float OVERLAP_EVOLVE = 0.5f;
// Objects this many seconds away count half as much as one right ahead.
constexpr float HALF_WEIGHT_SECONDS = 0.6f;
// Frames between a drag and the sideways motion it causes (input, the smoothed step, physics).
constexpr float MOTION_LAG_FRAMES = 3.0f;
// Closer to the chosen line than this, the finger rests.
constexpr float REST_DISTANCE = 0.15f;
// The finger stays this far from the screen's sides; beyond, it lifts and lands again.
constexpr float SCREEN_MARGIN = 0.1f;
// The measured drag model follows over about this many frames.
constexpr float GAIN_FILTER = 0.05f;

float ProjectedHalfExtent(const Vector3& halfX, const Vector3& halfY, const Vector3& halfZ, const Vector3& axis) {
    return std::fabs(Vector3::Dot(halfX, axis)) + std::fabs(Vector3::Dot(halfY, axis)) +
           std::fabs(Vector3::Dot(halfZ, axis));
}

}  // namespace

Autoplay::Autoplay(Mode mode) : Autoplay(mode, Settings{}) {}

Autoplay::Autoplay(Mode mode, const Settings& settings) : _mode(mode), _settings(settings) {
    // A setting out of range falls back to its default, with a message.
    const Settings defaults;
    const auto check = [](float& value, float fallback, bool zeroAllowed, const char* name) {
        if (std::isfinite(value) && (value > 0 || (zeroAllowed && value == 0))) return;
        platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "Setting " + name + " = " + std::to_string(value) +
                             " is out of range; using " + std::to_string(fallback));
        value = fallback;
    };
    check(_settings.frontEndPause, defaults.frontEndPause, true, "frontEndPause");
    check(_settings.resultPause, defaults.resultPause, true, "resultPause");
    check(_settings.tapsPerSecond, defaults.tapsPerSecond, false, "tapsPerSecond");
    check(_settings.lookAheadSeconds, defaults.lookAheadSeconds, false, "lookAheadSeconds");
    check(_settings.maxPixelsPerFrame, defaults.maxPixelsPerFrame, false, "maxPixelsPerFrame");
    check(_settings.settleSeconds, defaults.settleSeconds, false, "settleSeconds");
    check(_settings.stuckSeconds, defaults.stuckSeconds, false, "stuckSeconds");
    // Room for the busiest level, so that gathering a new scene rarely grows the list.
    _objects.reserve(512);
    GameController::_OnGameStateChanged.Add(this, &Autoplay::OnGameStateChanged);
    GemController::_OnGemValueChanged().Add(this, &Autoplay::OnGemValueChanged);
}

Autoplay::~Autoplay() {
    GameController::_OnGameStateChanged.Remove(this, &Autoplay::OnGameStateChanged);
    GemController::_OnGemValueChanged().Remove(this, &Autoplay::OnGemValueChanged);
    if (_pressed) Release();
}

// ---- following the game ----------------------------------------------------------------

void Autoplay::OnNewController(GameController& controller) {
    // A watched run is only known to be over for good when the next one begins.
    if (_mode == Mode::Watch && _runOver && !_resultReported) {
        _resultReported = true;
        ReportRun(_lastRunWon, _lastRunWon ? _lastReward : 0, false);
    }
    _controller = &controller;
    _needGather = true;
    _objects.clear();
    _cursor = 0;
    _trackLength = 0;

    _state = controller._pState();
    _stateSince = platform::Time::time();
    _runStart = _stateSince;
    _runStarted = false;
    _runOver = false;
    _runOverAt = 0;
    _resultReported = false;
    _reloadRequested = false;
    _resultButtonTapped = false;
    _claimPaid = false;
    _runLevel = controller._pLevel();
    _lastRunWon = false;
    _lastReward = 0;

    // A new scene starts with the finger up.
    if (_pressed) Release();
    _wantRelease = false;
    _tapDown = false;
    _buttonTapDown = false;
    _nextTapAt = 0;

    _targetOffset = 0;
    _lastOffset = 0;
    _hasLastOffset = false;
    _lastPixels = 0;
    _lastMotion = 0;
    _filteredPixels = 0;
    _filteredMotion = 0;
}

void Autoplay::OnGameStateChanged(EGameState state) {
    GameController* controller = GameController::_pInstance();
    if (!controller) return;
    if (controller != _controller.get()) OnNewController(*controller);

    const double now = platform::Time::time();
    _state = state;
    _stateSince = now;
    if (state == EGameState::FOLLOW_PLAYER && !_runStarted) {
        _runStarted = true;
        _runStart = now;
    }
    if ((state == EGameState::GAME_WIN || state == EGameState::GAME_OVER) && !_resultReported) {
        // The last end state decides: a kill zone met after landing still ends the run on
        // the game-over screen.
        if (!_runOver) _runOverAt = now;
        _runOver = true;
        _lastRunWon = state == EGameState::GAME_WIN;
        _lastReward = controller->_pPoints();
    }
    if (state != EGameState::FOLLOW_PLAYER && _pressed) _wantRelease = true;

    const Player* player = controller->_pPlayer();
    onStateChange.Raise(StateChange{_runLevel, state, controller->_pPowerTapCount(),
                                    player ? std::max(0, player->_pVehicleIndex()) : 0});
}

void Autoplay::Update() {
    GameController* controller = GameController::_pInstance();
    if (!controller) {
        _controller = nullptr;
        return;
    }
    if (controller != _controller.get()) {
        // The controller appeared without us hearing its first state: report it now.
        OnNewController(*controller);
        const Player* player = controller->_pPlayer();
        onStateChange.Raise(StateChange{_runLevel, _state, controller->_pPowerTapCount(),
                                        player ? std::max(0, player->_pVehicleIndex()) : 0});
    }
    if (_needGather) GatherTrackObjects(*controller);

    const double now = platform::Time::time();
    // The end-zone block touched last may still change while the vehicle settles.
    if (_runOver && !_resultReported && _lastRunWon) _lastReward = controller->_pPoints();

    if (_reloadRequested || _mode == Mode::Watch) return;

    if (_buttonTapDown) {
        // A button's tap: down in one frame, up over the same spot in the next.
        _buttonTapDown = false;
        Release();
        return;
    }

    if (_wantRelease) {
        _wantRelease = false;
        if (_pressed) {
            Release();
            return;  // the release takes this frame; taps start with the next
        }
    }

    switch (_state) {
        case EGameState::FRONT_END: PlayFrontEnd(*controller, now); break;
        case EGameState::FOLLOW_PLAYER: PlayFollow(*controller); break;
        case EGameState::RAMP: PlayRamp(now); break;
        case EGameState::LAUNCH:
            if (_pressed) Release();
            break;
        case EGameState::GAME_OVER:
        case EGameState::GAME_WIN: PlayResult(now); break;
    }

    if (_runStarted && !_runOver && now - _runStart > _settings.stuckSeconds) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(_settings.stuckSeconds));
        platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "The run on level " + std::to_string(_runLevel) +
                             " has not ended after " + seconds + " s (state " + platform::EnumName(_state) +
                             "): given up");
        _runOver = true;
        _runOverAt = now;
        _lastRunWon = false;
        FinishRun(true);
    }
}

// ---- reading the track -----------------------------------------------------------------

void Autoplay::GatherTrackObjects(GameController& controller) {
    _needGather = false;
    _objects.clear();
    _cursor = 0;
    Level* level = controller._pLevelComponent();
    platform::TrackPath* track = controller._pTrackPath();
    Player* player = controller._pPlayer();
    if (!level || !track || !player) {
        platform::Log::Warning(std::string(DEBUG_LOG_PREFIX) +
                               "No level, track or player to read: the vehicle will run down the middle");
        return;
    }
    const platform::VertexPath& path = track->path();
    _trackLength = path.length();
    const float maxLeftRight = player->_pMaxLeftRight();
    platform::SceneObject& root = level->sceneObject();

    std::vector<Pickup*> pickups;
    root.GetComponentsInChildren(pickups);
    for (Pickup* p : pickups)
        AddTrackObject(p->sceneObject(), p->_type == Pickup::EPickupType::EVOLVE ? EKind::EVOLVE : EKind::DEVOLVE, path,
                       maxLeftRight);
    std::vector<KillZone*> kills;
    root.GetComponentsInChildren(kills);
    for (KillZone* k : kills) AddTrackObject(k->sceneObject(), EKind::KILL, path, maxLeftRight);
    std::vector<Destructable*> walls;
    root.GetComponentsInChildren(walls);
    for (Destructable* w : walls) AddTrackObject(w->sceneObject(), EKind::WALL, path, maxLeftRight);

    std::sort(_objects.begin(), _objects.end(),
              [](const TrackObject& a, const TrackObject& b) { return a._distance < b._distance; });
    EstimateDragModel(*player);
}

void Autoplay::AddTrackObject(platform::SceneObject& object, EKind kind, const platform::VertexPath& path,
                              float maxLeftRight) {
    const platform::Transform& t = object.transform();
    Vector3 centre = t.position();
    Vector3 halfX(1, 0, 0), halfY(0, 1, 0), halfZ(0, 0, 1);
    if (const auto* box = object.GetComponent<platform::BoxCollider>()) {
        centre = t.TransformPoint(box->center());
        const Vector3 half = box->size() * 0.5f;
        halfX = t.TransformVector(Vector3(half.x, 0, 0));
        halfY = t.TransformVector(Vector3(0, half.y, 0));
        halfZ = t.TransformVector(Vector3(0, 0, half.z));
    }
    TrackObject o;
    o._object = &object;
    o._kind = kind;
    o._distance = path.GetClosestDistanceAlongPath(centre);
    const platform::Quaternion rotation = path.GetRotationAtDistance(o._distance);
    const Vector3 right = rotation * Vector3::right();
    const Vector3 forward = rotation * Vector3::forward();
    o._offset = Vector3::Dot(centre - path.GetPointAtDistance(o._distance), right);
    o._halfWidth = ProjectedHalfExtent(halfX, halfY, halfZ, right);
    o._halfLength = ProjectedHalfExtent(halfX, halfY, halfZ, forward);
    // Far off to the side: the vehicle can never touch it.
    if (std::fabs(o._offset) - o._halfWidth > maxLeftRight + 20) return;
    _objects.push_back(o);
}

void Autoplay::EstimateDragModel(Player& player) {
    // A first guess from the camera, as the player converts pixels to world units; the
    // measured ratio takes over once the finger has moved.
    float perPixelPerStep = 0.05f;
    if (platform::Camera* camera = platform::Camera::main()) {
        const int height = camera->pixelHeight();
        const float depth = player.transform().position().z - camera->transform().position().z;
        if (height > 0 && depth > 0)
            perPixelPerStep = depth * 2.0f * std::tan(camera->fieldOfView * platform::Mathf::PI / 360.0f) /
                                  static_cast<float>(height) +
                              1.0f / 60.0f;
    }
    const float frame = std::max(platform::Time::deltaTime(), 1.0f / 240.0f);
    const float step = std::max(platform::Time::fixedDeltaTime(), 1e-4f);
    _initialGain = std::max(perPixelPerStep * frame / step, 1e-4f);
    _gain = _initialGain;
}

float Autoplay::VehicleHalfWidth(const Player& player) const {
    const platform::Transform* holder = player._pVisualHolder();
    const Vehicle* vehicle = player._pVehicle();
    if (!vehicle || !holder) return 3.0f;
    // The widest box of the vehicle (its trigger box), across the track: a world bounding
    // box would grow with the track's heading.
    const Vector3 right = holder->right();
    float widest = 0;
    const auto measure = [&](const platform::BoxCollider& box) {
        const platform::Transform& t = box.transform();
        const Vector3 half = box.size() * 0.5f;
        widest = std::max(widest, ProjectedHalfExtent(t.TransformVector(Vector3(half.x, 0, 0)),
                                                      t.TransformVector(Vector3(0, half.y, 0)),
                                                      t.TransformVector(Vector3(0, 0, half.z)), right));
    };
    for (const platform::Component* c : vehicle->sceneObject().components())
        if (const auto* box = dynamic_cast<const platform::BoxCollider*>(c)) measure(*box);
    if (widest <= 0)
        if (const auto* box = vehicle->sceneObject().GetComponentInChildren<platform::BoxCollider>()) measure(*box);
    return widest > 0.1f ? widest : 3.0f;
}

float Autoplay::ChooseLine(const Player& player, float offset, float vehicleHalfWidth, float frameSeconds) {
    const float maxLeftRight = std::max(player._pMaxLeftRight(), 0.0f);
    if (_objects.empty() || maxLeftRight <= 0) return 0;
    const float distance = player._pDistanceTravelled();
    const float speed = std::max(player._pMoveSpeed(), 1.0f);
    const float horizon = distance + speed * _settings.lookAheadSeconds;
    // The fastest sideways travel of the finger, with some to spare.
    const float sidewaysSpeed = 0.8f * _gain * _settings.maxPixelsPerFrame / frameSeconds;

    while (_cursor < _objects.size() &&
           _objects[_cursor]._distance + _objects[_cursor]._halfLength + vehicleHalfWidth < distance)
        ++_cursor;

    float score[LINE_COUNT] = {};
    float line[LINE_COUNT];
    for (int i = 0; i < LINE_COUNT; ++i)
        line[i] = -maxLeftRight + 2.0f * maxLeftRight * static_cast<float>(i) / static_cast<float>(LINE_COUNT - 1);

    for (std::size_t k = _cursor; k < _objects.size(); ++k) {
        const TrackObject& o = _objects[k];
        if (o._distance - o._halfLength > horizon) break;
        const platform::SceneObject* object = o._object.get();
        if (!object || !object->activeInHierarchy() || o._kind == EKind::WALL) continue;
        const float ahead = std::max(0.0f, o._distance - o._halfLength - distance);
        const float seconds = ahead / speed;
        const float weight = 1.0f / (1.0f + seconds / HALF_WEIGHT_SECONDS);
        const float reach = sidewaysSpeed * seconds;
        for (int i = 0; i < LINE_COUNT; ++i) {
            const float gap = std::fabs(line[i] - o._offset) - o._halfWidth - vehicleHalfWidth;
            switch (o._kind) {
                case EKind::EVOLVE:
                    // Only worth it when the vehicle can get there in time.
                    if (gap < -OVERLAP_EVOLVE && std::fabs(line[i] - offset) + gap <= reach)
                        score[i] += VALUE_EVOLVE * weight;
                    break;
                case EKind::DEVOLVE:
                    if (gap < MARGIN_DEVOLVE) score[i] += VALUE_DEVOLVE * weight;
                    break;
                case EKind::KILL:
                    if (gap < MARGIN_KILL) score[i] += VALUE_KILL * weight;
                    else if (gap < 2 * MARGIN_KILL) score[i] += 0.05f * VALUE_KILL * weight;
                    break;
                case EKind::WALL: break;
            }
        }
    }

    // Keep to the chosen line unless another is clearly better, and to the middle when
    // nothing matters.
    int best = 0;
    float bestScore = -1e30f;
    for (int i = 0; i < LINE_COUNT; ++i) {
        const float s = score[i] - 0.5f * std::fabs(line[i] - _targetOffset) / maxLeftRight -
                        0.2f * std::fabs(line[i]) / maxLeftRight;
        if (s > bestScore) {
            bestScore = s;
            best = i;
        }
    }
    return line[best];
}

// ---- playing ---------------------------------------------------------------------------

void Autoplay::PlayFrontEnd(GameController&, double now) {
    if (_pressed) Release();
    if (now - _stateSince < _settings.frontEndPause) return;
    TapButtonOf(ScreenFrontEnd::_pInstance());
}

bool Autoplay::TapButtonOf(ScreenBase<>* screen) {
    // Up, and done coming in: a tap while it tweens could land where the button is not yet.
    if (!screen || !screen->_pIsShowing() || screen->_pIsTweening()) return false;
    platform::Button* button = screen->sceneObject().GetComponentInChildren<platform::Button>();
    if (!button || !button->IsInteractable()) return false;
    const auto* rect = dynamic_cast<const platform::RectTransform*>(&button->transform());
    platform::Canvas* canvas = screen->_pCanvas() ? screen->_pCanvas()->rootCanvas() : nullptr;
    if (!rect || !canvas) return false;
    Vector3 corners[4];
    rect->GetWorldCorners(corners);
    const Vector2 a = canvas->WorldToScreen(corners[0]);
    const Vector2 b = canvas->WorldToScreen(corners[2]);
    Press(Vector2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f));
    _buttonTapDown = true;
    return true;
}

void Autoplay::OnGemValueChanged(std::int32_t) {
    if (_resultButtonTapped && _state == EGameState::GAME_WIN) _claimPaid = true;
}

void Autoplay::PlayFollow(GameController& controller) {
    Player* player = controller._pPlayer();
    if (!player || player->_pState() != Player::EState::FOLLOW_PATH || !player->_pVisualHolder()) return;
    const float offset = player->_pVisualHolder()->localPosition().x;
    const float maxLeftRight = player->_pMaxLeftRight();

    // Measure how far the vehicle moves per pixel of drag, away from the clamp at the sides.
    if (_hasLastOffset) {
        _lastMotion = offset - _lastOffset;
        _filteredPixels += (_lastPixels - _filteredPixels) * GAIN_FILTER;
        _filteredMotion += (_lastMotion - _filteredMotion) * GAIN_FILTER;
        if (std::fabs(_filteredPixels) > 2.0f && std::fabs(offset) < maxLeftRight - 0.5f) {
            const float measured = _filteredMotion / _filteredPixels;
            if (measured > 0) _gain = std::clamp(measured, 0.25f * _initialGain, 4.0f * _initialGain);
        }
    }
    _lastOffset = offset;
    _hasLastOffset = true;

    if (_mode == Mode::Reckless) {
        _lastPixels = 0;
        return;
    }

    const float frameSeconds = std::max(platform::Time::deltaTime(), 1.0f / 240.0f);
    _targetOffset = ChooseLine(*player, offset, VehicleHalfWidth(*player), frameSeconds);

    // Drag towards the line, allowing for the motion already on its way.
    const float predicted = offset + _lastMotion * MOTION_LAG_FRAMES;
    const float error = _targetOffset - predicted;
    float pixels = 0;
    if (std::fabs(_targetOffset - offset) > REST_DISTANCE || std::fabs(_lastMotion) > REST_DISTANCE) {
        const float frames = std::max(_settings.settleSeconds / frameSeconds, 1.0f);
        pixels = std::clamp(error / frames / _gain, -_settings.maxPixelsPerFrame, _settings.maxPixelsPerFrame);
    }
    Drag(pixels);
}

void Autoplay::PlayRamp(double now) {
    if (_tapDown) {
        Release();
        _tapDown = false;
        return;
    }
    if (_pressed) {
        Release();  // the finger still down from steering is no tap
        return;
    }
    if (now < _nextTapAt) return;
    const float width = static_cast<float>(platform::Screen::width());
    const float height = static_cast<float>(platform::Screen::height());
    Press(Vector2(width * 0.5f, height * 0.35f));
    _tapDown = true;
    const double interval = 1.0 / _settings.tapsPerSecond;
    _nextTapAt = std::max(_nextTapAt + interval, now + 0.5 * interval);
}

void Autoplay::PlayResult(double now) {
    if (_pressed) Release();
    if (!_runOver || _resultReported || now - _runOverAt < _settings.resultPause) return;
    if (_state == EGameState::GAME_WIN) {
        ScreenGameWin* win = ScreenGameWin::_pInstance();
        if (!_resultButtonTapped) {
            _resultButtonTapped = TapButtonOf(win);
        } else if (_claimPaid) {
            FinishRun(false);
        } else if (win && !win->_pIsClaimPressed() && !_buttonTapDown) {
            // The tap missed (the button moved, or something covered it): tap again.
            _resultButtonTapped = TapButtonOf(win);
        }
        return;
    }
    ScreenGameOver* over = ScreenGameOver::_pInstance();
    if (!_replay) {
        FinishRun(false);
        return;
    }
    if (!_resultButtonTapped) {
        _resultButtonTapped = TapButtonOf(over);
    } else if (!_buttonTapDown) {
        // Replay pressed: the screen is on its way out and the reload behind it has begun.
        if (over && over->_pIsShowing() && !over->_pIsTweening()) _resultButtonTapped = TapButtonOf(over);
        else FinishRun(false);
    }
}

void Autoplay::FinishRun(bool gaveUp) {
    if (_resultReported) return;
    _resultReported = true;
    const bool won = !gaveUp && _lastRunWon;
    ReportRun(won, won ? _lastReward : 0, gaveUp);
    if (gaveUp && _replay) {
        GameController::ReloadGameScene();
        _reloadRequested = true;
    }
}

void Autoplay::ReportRun(bool won, std::int32_t reward, bool gaveUp) {
    ++_runsFinished;
    if (won) {
        ++_wins;
        _rewardsWon += reward;
    } else {
        ++_losses;
    }
    const double end = _runOver ? _runOverAt : platform::Time::time();
    const double seconds = _runStarted ? std::max(0.0, end - _runStart) : 0;
    onRunFinished.Raise(RunResult{_runLevel, won, reward, seconds, gaveUp});
}

// ---- the finger ------------------------------------------------------------------------

void Autoplay::Press(Vector2 position) {
    _pointer = position;
    _pressed = true;
    platform::InputSimulator::TouchDown(FINGER_ID, position);
}

void Autoplay::Drag(float pixels) {
    const float width = static_cast<float>(platform::Screen::width());
    if (!_pressed) {
        // The first frame of a press moves nothing.
        Press(Vector2(width * 0.5f, static_cast<float>(platform::Screen::height()) * 0.3f));
        _lastPixels = 0;
        return;
    }
    const float x = _pointer.x + pixels;
    if (x < width * SCREEN_MARGIN || x > width * (1.0f - SCREEN_MARGIN)) {
        // Out of room: lift the finger and land it again in the middle.
        Release();
        _lastPixels = 0;
        return;
    }
    _lastPixels = pixels;
    if (pixels == 0) return;
    _pointer.x = x;
    platform::InputSimulator::TouchMove(FINGER_ID, _pointer);
}

void Autoplay::Release() {
    _pressed = false;
    platform::InputSimulator::TouchUp(FINGER_ID, _pointer);
}
