#pragma once
// The framework services the game calls: the sound facade, the shared scene loader, and the
// screen facade with the game's screens, which arrives after them.
// The game reaches them only through the functions below. Sound goes straight to the sound
// facade; a screen service joins by installing itself (SetScreenService) when it starts and
// removing itself when it goes. While a service is missing every call answers "not there"
// and the game skips it, as it skips any missing collaborator.

#include <string_view>

#include "platform/math/math.h"

namespace platform {
class AudioSource;
}

namespace GameServices {

enum class GameScreen { FrontEnd, Game, PowerUp, GameOver, GameWin, Loading };

class IScreenService {
public:
    virtual ~IScreenService() = default;
    // Shows the screen's registered instance (keeping history); false when it has not registered.
    virtual bool ShowScreen(GameScreen screen) = 0;
    virtual void ShowNoScreen() = 0;
    // The game screen's floating "+1"/"-1" at a world position; false when it has not registered.
    virtual bool ShowPickupFeedback(const platform::Vector3& worldPosition, int amount) = 0;
    // Shows the loading screen (clearing history) and, once it is in, loads `gameScene` again.
    virtual void ReloadGameSceneBehindLoadingScreen(std::string_view gameScene) = 0;
};

// The installed service, or null. Installing null removes it.
void SetScreenService(IScreenService* service);

// ---- sound facade
bool SoundFacadeExists();
// A one-shot of a sound group at the world origin (no delay, no completion, no tag, the
// default spawn behaviour); the source playing it, or null. Skipped (null) when there is no
// sound facade, so callers need no check of their own.
platform::AudioSource* PlayOneShotSFX(std::string_view soundGroupId);

// ---- screens
bool ScreenFacadeExists();
bool ShowScreen(GameScreen screen);
// False when there is no screen facade.
bool ShowNoScreen();
bool ShowPickupFeedback(const platform::Vector3& worldPosition, int amount);
// False (nothing done) when there is no screen facade.
bool ReloadGameSceneBehindLoadingScreen(std::string_view gameScene);

// ---- scene loading
// Loads `scene` again through the app's shared scene loader, replacing the loaded scenes:
// over several frames (`isAsync`) or at the next frame boundary. Whatever is on screen stays
// until the new scene replaces it. False when the load could not be started.
bool ReloadScene(std::string_view scene, bool isAsync);

}  // namespace GameServices
