#include "game/game_services.h"

namespace GameServices {
namespace {
// Services are process-wide, like the facades they stand for; each removes itself when it goes.
ISoundService* g_sound = nullptr;
IScreenService* g_screens = nullptr;
}  // namespace

void SetSoundService(ISoundService* service) { g_sound = service; }
void SetScreenService(IScreenService* service) { g_screens = service; }

bool SoundFacadeExists() { return g_sound != nullptr; }

platform::AudioSource* PlayOneShotSFX(std::string_view soundGroupId) {
    return g_sound ? g_sound->PlayOneShotSFX(soundGroupId) : nullptr;
}

bool ScreenFacadeExists() { return g_screens != nullptr; }

bool ShowScreen(GameScreen screen) { return g_screens && g_screens->ShowScreen(screen); }

bool ShowNoScreen() {
    if (!g_screens) return false;
    g_screens->ShowNoScreen();
    return true;
}

bool ShowPickupFeedback(const platform::Vector3& worldPosition, int amount) {
    return g_screens && g_screens->ShowPickupFeedback(worldPosition, amount);
}

bool ReloadGameSceneBehindLoadingScreen(std::string_view gameScene) {
    if (!g_screens) return false;
    g_screens->ReloadGameSceneBehindLoadingScreen(gameScene);
    return true;
}

}  // namespace GameServices
