#pragma once
// The spine of the game: one controller in the "Game" scene picks the saved level, hands its
// track to the player and runs the game-state machine. Every state change shows its screen,
// plays its sound, may shake the camera or vibrate, and is broadcast on _OnGameStateChanged;
// power taps on the ramp are counted and broadcast on _OnPowerTap.

#include <cstdint>
#include <vector>

#include "game/game_data.h"
#include "platform/core/event.h"
#include "platform/data/fields.h"
#include "platform/path/track_path.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace platform {
class AudioSource;
}
class Player;
class PrefabPool;
class Level;
class EndZone;

enum class EGameState : std::int32_t { FRONT_END = 0, FOLLOW_PLAYER = 1, RAMP = 2, LAUNCH = 3, GAME_OVER = 4, GAME_WIN = 5 };
EVOLVE_ENUM_NAMES(EGameState, {"FRONT_END", EGameState::FRONT_END}, {"FOLLOW_PLAYER", EGameState::FOLLOW_PLAYER},
                  {"RAMP", EGameState::RAMP}, {"LAUNCH", EGameState::LAUNCH}, {"GAME_OVER", EGameState::GAME_OVER},
                  {"GAME_WIN", EGameState::GAME_WIN})

class GameController : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[GameController] ";
    static constexpr const char* LEVEL_SAVE_KEY = "level";
    static constexpr const char* GAME_SCENE = "Game";
    // Creation runs after every default-order component of the scene has been created.
    static constexpr int EXECUTION_ORDER = 1000;

    // Raised after every state switch (also a switch to the current state).
    static inline platform::Event<EGameState> _OnGameStateChanged;
    // Raised for every power tap on the ramp.
    static inline platform::Event<> _OnPowerTap;

    static GameController* _pInstance() { return _instance.get(); }
    static void _pInstance(GameController* value) { _instance = value; }
    // False when no controller exists.
    static bool _pIsGamePlayOrRampState() {
        return _instance && (_instance->_state == EGameState::FOLLOW_PLAYER || _instance->_state == EGameState::RAMP);
    }
    static bool _pIsFollowPlayerState() { return _instance && _instance->_state == EGameState::FOLLOW_PLAYER; }

    Player* _pPlayer() const { return _player.get(); }
    platform::TrackPath* _pTrackPath() const { return _trackPath.get(); }
    GameData* _pGameData() const { return _gameData.get(); }
    std::int32_t _pPowerTapCount() const { return _powerTapCount; }
    std::int32_t _pPoints() const { return _points; }
    void _pPoints(std::int32_t value) { _points = value; }
    EGameState _pState() const { return _state; }
    // One-based level number.
    std::int32_t _pLevel() const { return _levelIndex + 1; }
    float _pBaseRampPower() const { return _gameData ? _gameData->_pBaseRampPower() : 0.0f; }
    float _pTapMultiplier() const { return _gameData ? _gameData->_pTapMultiplier() : 0.0f; }
    Level* _pLevelComponent() const { return _level.get(); }
    EndZone* _pEndZone() const { return _endZone.get(); }
    const std::vector<platform::Ref<platform::SceneObject>>& _pLevels() const { return _levels; }

    void SwitchGameState(EGameState state);
    // Reloads the game scene (behind the loading screen when the screen facade exists).
    static void ReloadGameScene();
    // The vehicle template of `index` for the active level's evolution type; null without
    // game data or level.
    platform::SceneObject* GetVehicle(int index) const;

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<GameController>& t);

private:
    void Load();
    void Save();
    void EnableLevelAndSetTrackPath();
    platform::Routine ShowWinScreenAfterDelay();

    static inline platform::Ref<GameController> _instance;
    static inline bool _isAnalyticsInitialised = false;

    platform::Ref<GameData> _gameData;
    platform::Ref<platform::SceneObject> _endZoneConfettiPrefab;
    // Where the win's confetti comes from when the scene has a pool for it; the template
    // above is copied only without one.
    platform::Ref<PrefabPool> _endZoneConfettiPool;
    std::vector<platform::Ref<platform::SceneObject>> _levels;
    bool _useTestLevel = false;
    platform::Ref<platform::SceneObject> _testLevel;

    std::int32_t _levelIndex = 0;
    platform::Ref<Player> _player;
    EGameState _state = EGameState::FRONT_END;
    platform::Ref<Level> _level;
    platform::Ref<platform::TrackPath> _trackPath;
    platform::Ref<EndZone> _endZone;
    std::int32_t _powerTapCount = 0;
    std::int32_t _points = 0;
    platform::Ref<platform::AudioSource> _powerUpAudioSource;
    bool _listening = false;
};
