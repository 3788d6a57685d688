/*
 * Passes the game's calls on to the sound facade, the scene loader and the one installed screen
 * service. Callers learn from a null or false result that nothing was done.
 */
#include "game/game_services.h"

#include "framework/audio/sound_facade.h"
#include "framework/startup/default_scene_loader.h"

namespace GameServices {
namespace {
// Process-wide, like the facade it stands for; it removes itself when it goes.
IScreenService* g_screens = nullptr;
}  // namespace

// The pointer is not owned and a later call replaces it, so a service must be removed before it is
// destroyed.
void SetScreenService(IScreenService* service) { g_screens = service; }

bool SoundFacadeExists() { return SoundFacade::_pExists(); }

platform::AudioSource* PlayOneShotSFX(std::string_view soundGroupId) {
    if (!SoundFacade::_pExists()) return nullptr;
    return SoundFacade::_pInstance()->PlayOneShotSFX(soundGroupId, 0, nullptr, {}, "SoundSpawnBehaviourBase");
}

bool ScreenFacadeExists() { return g_screens != nullptr; }

// False means either no service or a screen the service could not show.
bool ShowScreen(GameScreen screen) { return g_screens && g_screens->ShowScreen(screen); }

bool ShowNoScreen() {
    if (!g_screens) return false;
    g_screens->ShowNoScreen();
    return true;
}

bool ShowPickupFeedback(const platform::Vector3& worldPosition, int amount) {
    return g_screens && g_screens->ShowPickupFeedback(worldPosition, amount);
}

// True says only that the service was asked. On false, GameController falls back to ReloadScene.
bool ReloadGameSceneBehindLoadingScreen(std::string_view gameScene) {
    if (!g_screens) return false;
    g_screens->ReloadGameSceneBehindLoadingScreen(gameScene);
    return true;
}

bool ReloadScene(std::string_view scene, bool isAsync) {
    return DefaultSceneLoader::LoadLevel(std::string(scene), isAsync, false, true);
}

}  // namespace GameServices
