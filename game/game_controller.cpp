#include "game/game_controller.h"

#include <string>
#include <vector>

#include "framework/pools/prefab_pool.h"
#include "framework/savedata/save_data_facade.h"
#include "framework/startup/app_open_close_events.h"
#include "game/camera_manager.h"
#include "game/end_zone.h"
#include "game/game_services.h"
#include "game/global_defines.h"
#include "game/haptic_manager.h"
#include "game/level.h"
#include "game/player.h"
#include "platform/audio/audio_components.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene.h"
#include "platform/services/analytics.h"

namespace {

using QuarroEngine::SaveData::SaveDataFacade;

// Effects switched on mid-run (the power tap's, the speed lines, pooled bursts) get their
// storage while the scene is built, not in the frame they first play. The levels not being
// played stay switched off until a reload builds the scene anew, so their effects (most of
// the scene's objects) are not visited.
void PrewarmEffectsOutsideIdleLevels(const platform::SceneObject& object,
                                     std::vector<platform::ParticleSystem*>& scratch) {
    if (!object.activeSelf() && object.GetComponent<Level>()) return;
    scratch.clear();
    object.GetComponents<platform::ParticleSystem>(scratch);
    for (platform::ParticleSystem* system : scratch) system->PrewarmPool();
    for (platform::Transform* child : object.transform().children())
        PrewarmEffectsOutsideIdleLevels(child->sceneObject(), scratch);
}

}  // namespace

void GameController::OnCreate() {
    if (!_instance) _instance = this;

    if (!_isAnalyticsInitialised) {
        platform::Analytics::Initialise();
        _isAnalyticsInitialised = true;
    }

    AppOpenCloseEvents::_pOnAppOpen().Add(this, &GameController::Load);
    SaveDataFacade::_pOnPreSave().Add(this, &GameController::Save);
    _listening = true;

    Load();
    EnableLevelAndSetTrackPath();

    if (platform::Scene* scene = sceneObject().scene()) {
        std::vector<platform::ParticleSystem*> scratch;
        for (const platform::SceneObject* root : scene->rootObjects())
            if (root) PrewarmEffectsOutsideIdleLevels(*root, scratch);
    }

    _player = platform::FindObjectOfType<Player>();
    if (_player) _player->Initialise(_trackPath.get());

    SwitchGameState(EGameState::FRONT_END);
}

void GameController::OnDestroy() {
    // Both events outlive the scene: a listener left behind would run on a dead controller.
    if (_listening) {
        AppOpenCloseEvents::_pOnAppOpen().Remove(this, &GameController::Load);
        SaveDataFacade::_pOnPreSave().Remove(this, &GameController::Save);
        _listening = false;
    }
    if (_instance.get() == this) _instance = nullptr;
}

void GameController::Load() {
    _levelIndex = SaveDataFacade::GetInt(LEVEL_SAVE_KEY, 0);
    const auto count = static_cast<std::int32_t>(_levels.size());
    if (count == 0 || (_levelIndex >= 0 && _levelIndex < count)) return;
    // A level removed by an update, or a damaged value: left alone it would activate no
    // level, and every run would be lost for good. Wrapped as a win's advance wraps.
    const std::int32_t repaired = _levelIndex < 0 ? 0 : _levelIndex % count;
    platform::Log::Warning(std::string(DEBUG_LOG_PREFIX) + "The saved level index " + std::to_string(_levelIndex) +
                           " names none of the " + std::to_string(count) + " levels: playing level " +
                           std::to_string(repaired + 1) + " and saving it");
    _levelIndex = repaired;
    SaveDataFacade::SetInt(LEVEL_SAVE_KEY, _levelIndex);
}

void GameController::Save() {
    // An index that names no level (a test level outside the list, or a saved index the
    // levels no longer reach) is not written over the player's progress.
    if (_levelIndex < 0 || static_cast<std::size_t>(_levelIndex) >= _levels.size()) return;
    SaveDataFacade::SetInt(LEVEL_SAVE_KEY, _levelIndex);
}

void GameController::EnableLevelAndSetTrackPath() {
    if (_useTestLevel && _testLevel) {
        _levelIndex = -1;
        for (std::size_t i = 0; i < _levels.size(); ++i) {
            if (_levels[i] == _testLevel) {
                _levelIndex = static_cast<std::int32_t>(i);
                break;
            }
        }
    }

    for (std::size_t i = 0; i < _levels.size(); ++i) {
        platform::SceneObject* root = _levels[i].get();
        if (!root) continue;
        const bool isActive = static_cast<std::int32_t>(i) == _levelIndex;
        root->SetActive(isActive);
        if (!isActive) continue;
        _endZone = root->GetComponentInChildren<EndZone>(true);
        _level = root->GetComponent<Level>();
        if (_level) _trackPath = _level->_pTrackPath();
    }

    if (!_level) platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + " Level is null!!");
    if (!_trackPath) platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + " Track Route is null!!");
}

void GameController::SwitchGameState(EGameState state) {
    _state = state;

    switch (state) {
        case EGameState::FRONT_END: {
            if (_trackPath && _endZone) {
                const platform::VertexPath& path = _trackPath->path();
                if (path.NumPoints() > 0) {
                    _endZone->Setup(path.GetPoint(path.NumPoints() - 1));
                } else {
                    platform::Log::Error(std::string(DEBUG_LOG_PREFIX) +
                                         "The track path has no points: the end zone stays where it is");
                }
            }
            GameServices::ShowScreen(GameServices::GameScreen::FrontEnd);
            break;
        }
        case EGameState::FOLLOW_PLAYER: GameServices::ShowScreen(GameServices::GameScreen::Game); break;
        case EGameState::RAMP:
            GameServices::ShowScreen(GameServices::GameScreen::PowerUp);
            _powerUpAudioSource = GameServices::PlayOneShotSFX(GlobalDefines::AUDIOGROUP_SFX_POWER_UP);
            break;
        case EGameState::LAUNCH:
            GameServices::ShowNoScreen();
            if (_powerUpAudioSource) _powerUpAudioSource->Stop();
            GameServices::PlayOneShotSFX(GlobalDefines::AUDIOGROUP_SFX_LAUNCH);
            break;
        case EGameState::GAME_OVER:
            GameServices::ShowScreen(GameServices::GameScreen::GameOver);
            GameServices::PlayOneShotSFX(GlobalDefines::AUDIOGROUP_SFX_EXPLODE);
            CameraManager::ShakeCamera(50, 0.5f);
            HapticManager::DoHaptic(eHapticType::FAILURE);
            break;
        case EGameState::GAME_WIN: {
            StartRoutine(ShowWinScreenAfterDelay());
            if (_player) {
                const platform::Vector3 at = _player->transform().position();
                if (_endZoneConfettiPool) _endZoneConfettiPool->Instantiate(at, platform::Quaternion::identity());
                else if (_endZoneConfettiPrefab)
                    platform::Instantiate(*_endZoneConfettiPrefab, at, platform::Quaternion::identity());
            }
            HapticManager::DoHaptic(eHapticType::SUCCESS);
            GameServices::PlayOneShotSFX(GlobalDefines::AUDIOGROUP_SFX_CROWD_CHEER);
            if (_levels.empty()) {
                // Nothing to advance to; a modulo by zero would be undefined.
                platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "No levels: the level index stays at 0");
                _levelIndex = 0;
            } else {
                _levelIndex = (_levelIndex + 1) % static_cast<std::int32_t>(_levels.size());
            }
            Save();
            break;
        }
    }

    _OnGameStateChanged.Raise(state);
}

void GameController::OnUpdate() {
    if (_state != EGameState::RAMP || !platform::Input::GetMouseButtonDown(0)) return;
    ++_powerTapCount;
    _OnPowerTap.Raise();
    HapticManager::DoHaptic(eHapticType::MEDIUM_IMPACT);
}

platform::Routine GameController::ShowWinScreenAfterDelay() {
    co_await platform::WaitForSeconds{2.0};
    GameServices::ShowScreen(GameServices::GameScreen::GameWin);
}

void GameController::ReloadGameScene() {
    if (GameServices::ReloadGameSceneBehindLoadingScreen(GAME_SCENE)) return;
    // No screen facade: reload whatever scene is playing, at once (the loader replaces it at
    // the next frame boundary, so that the caller is not torn down mid-call).
    platform::Scene* active = platform::SceneManager::GetActiveScene();
    if (!active) {
        platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "ReloadGameScene: no active scene to reload");
        return;
    }
    GameServices::ReloadScene(active->name(), false);
}

platform::SceneObject* GameController::GetVehicle(int index) const {
    if (!_gameData) return nullptr;
    if (!_level) return nullptr;
    return _gameData->GetVehicle(_level->_pEvolutionType(), index);
}

void GameController::Describe(platform::TypeBuilder<GameController>& t) {
    t.Field("_gameData", &GameController::_gameData)
        .Field("_endZoneConfettiPrefab", &GameController::_endZoneConfettiPrefab)
        .Field("_endZoneConfettiPool", &GameController::_endZoneConfettiPool)
        .Field("_levels", &GameController::_levels)
        .Field("_useTestLevel", &GameController::_useTestLevel)
        .Field("_testLevel", &GameController::_testLevel)
        // Late, so that the player, vehicles, cameras and screens have subscribed to the state
        // event before the first broadcast at creation.
        .ExecutionOrder(EXECUTION_ORDER);
}
