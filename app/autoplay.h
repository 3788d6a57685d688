#pragma once
// A built-in player for the runner, the benchmarks and the scene tests. It plays the way a
// finger does: it only queues pointer input (press, drag, release), and it presses the
// buttons of the front end and the result screens by tapping inside their rectangles on the
// screen; it never steers or presses through the game's own methods. (The one exception is
// a run that never ends: no screen offers a way out of it, so it is given up by reloading.)
//
//   Good      waits a moment on the front end, taps start, reads the track ahead (good and
//             bad pickups, kill zones, walls) and drags the vehicle towards the best line,
//             taps the ramp about eight times a second, waits on the result screen and taps
//             its button (claim on a win, replay on a loss).
//   Reckless  the same, but it never drags: the vehicle runs down the middle.
//   Watch     plays nothing; it only reports the state changes and results of whoever
//             plays (a person at the window).
//
// Call Update once per frame before the engine steps: the input it queues is seen in that
// frame. Everything it needs per scene is gathered (and its lists reserved) once when a
// new game controller appears, so a frame allocates nothing.

#include <cstdint>
#include <vector>

#include "framework/screens/screen_base.h"
#include "game/game_controller.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/scene/scene_object.h"

class Player;

class Autoplay {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[Autoplay] ";

    enum class Mode : std::int32_t { Watch = 0, Good = 1, Reckless = 2 };

    struct Settings {
        float frontEndPause = 1.2f;       // seconds on the front end before "start"
        float resultPause = 3.0f;         // seconds on the result screen before its button
        float tapsPerSecond = 8.0f;       // ramp taps
        float lookAheadSeconds = 2.5f;    // how far ahead the track is read, in running time
        float maxPixelsPerFrame = 24.0f;  // fastest drag
        float settleSeconds = 0.25f;      // time constant of the drag towards the chosen line
        float stuckSeconds = 60.0f;       // a run that has not ended by then is given up
    };

    // One game-state change (the level is the one being played, also on a win).
    struct StateChange {
        std::int32_t level = 0;
        EGameState state = EGameState::FRONT_END;
        std::int32_t taps = 0;
        std::int32_t vehicle = 0;
    };

    // One finished run, reported when its result screen has been left: the claim paid on a
    // win, replay pressed on a loss (or, while watching, when the next run's scene appears).
    struct RunResult {
        std::int32_t level = 0;
        bool won = false;
        std::int32_t reward = 0;
        double runSeconds = 0;
        bool gaveUp = false;  // the run never ended and was abandoned
    };

    platform::Event<const StateChange&> onStateChange;
    platform::Event<const RunResult&> onRunFinished;

    explicit Autoplay(Mode mode);
    Autoplay(Mode mode, const Settings& settings);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    void Update();

    Mode mode() const { return _mode; }
    // Whether the result screen's button is pressed on a loss (off: the game-over screen
    // stays up and the run is reported after the result pause). A win's claim is always
    // pressed: that is how its gems are paid.
    bool replay() const { return _replay; }
    void replay(bool value) { _replay = value; }

    std::int32_t runsFinished() const { return _runsFinished; }
    std::int32_t wins() const { return _wins; }
    std::int32_t losses() const { return _losses; }
    // The rewards of the runs won; what the win screen's claim would pay into the wallet.
    std::int64_t rewardsWon() const { return _rewardsWon; }
    // The line the vehicle is being steered to (the visual holder's local x).
    float targetOffset() const { return _targetOffset; }
    // World units of sideways travel per pixel of drag per frame, as measured.
    float dragGain() const { return _gain; }
    std::int32_t trackObjectCount() const { return static_cast<std::int32_t>(_objects.size()); }

private:
    enum class EKind : std::uint8_t { EVOLVE, DEVOLVE, KILL, WALL };
    struct TrackObject {
        platform::Ref<platform::SceneObject> _object;
        float _distance = 0;    // along the track
        float _offset = 0;      // sideways from the centre line, along the track's right
        float _halfWidth = 0;   // sideways half extent
        float _halfLength = 0;  // half extent along the track
        EKind _kind = EKind::EVOLVE;
    };

    void OnGameStateChanged(EGameState state);
    void OnNewController(GameController& controller);
    void GatherTrackObjects(GameController& controller);
    void AddTrackObject(platform::SceneObject& object, EKind kind, const platform::VertexPath& path,
                        float maxLeftRight);
    void EstimateDragModel(Player& player);

    void PlayFrontEnd(GameController& controller, double now);
    void PlayFollow(GameController& controller);
    void PlayRamp(double now);
    void PlayResult(double now);
    // Taps the first button of `screen` once it is up and still; whether a tap was started.
    bool TapButtonOf(ScreenBase<>* screen);
    void OnGemValueChanged(std::int32_t gems);

    float ChooseLine(const Player& player, float offset, float vehicleHalfWidth, float frameSeconds);
    float VehicleHalfWidth(const Player& player) const;

    void Press(platform::Vector2 position);
    void Drag(float pixels);
    void Release();
    // Reports the run (once); a run given up is reloaded, as no screen can leave it.
    void FinishRun(bool gaveUp);
    void ReportRun(bool won, std::int32_t reward, bool gaveUp);

    Mode _mode;
    Settings _settings;
    bool _replay = true;

    // The scene being played.
    platform::Ref<GameController> _controller;
    bool _needGather = false;
    std::vector<TrackObject> _objects;  // sorted by distance along the track
    std::size_t _cursor = 0;            // first object not yet behind the vehicle
    float _trackLength = 0;

    // The run.
    EGameState _state = EGameState::FRONT_END;
    double _stateSince = 0;
    double _runStart = 0;
    bool _runStarted = false;
    bool _runOver = false;
    double _runOverAt = 0;
    bool _resultReported = false;
    bool _reloadRequested = false;
    bool _resultButtonTapped = false;
    bool _claimPaid = false;
    std::int32_t _runLevel = 0;
    bool _lastRunWon = false;
    std::int32_t _lastReward = 0;

    // The finger.
    bool _pressed = false;
    bool _wantRelease = false;
    platform::Vector2 _pointer;
    double _nextTapAt = 0;
    bool _tapDown = false;
    bool _buttonTapDown = false;

    // Steering.
    float _targetOffset = 0;
    float _lastOffset = 0;
    bool _hasLastOffset = false;
    float _gain = 0.05f;  // world units per frame per pixel per frame
    float _initialGain = 0.05f;
    float _lastPixels = 0;
    float _lastMotion = 0;
    float _filteredPixels = 0;
    float _filteredMotion = 0;

    // The session.
    std::int32_t _runsFinished = 0;
    std::int32_t _wins = 0;
    std::int32_t _losses = 0;
    std::int64_t _rewardsWon = 0;
};
