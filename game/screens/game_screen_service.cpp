/*
 * Turns requests for a screen into calls on the screen facade. A GameScreen value is mapped to
 * that screen's current instance, and the facade does the switching, while pickup labels go
 * straight to the run's screen. Facade and screens are looked up on every call and not kept, so a
 * missing one shows up as false, as no action, or, for a reload, as loading at once.
 */
#include "game/screens/game_screen_service.h"

#include "framework/screens/screen_facade.h"
#include "framework/startup/facades.h"
#include "game/screens/game_screens.h"
#include "game/screens/screen_loading.h"
#include "platform/core/log.h"

namespace {

ScreenBase<>* RegisteredScreen(GameServices::GameScreen screen) {
    using GameServices::GameScreen;
    switch (screen) {
        case GameScreen::FrontEnd: return ScreenFrontEnd::_pInstance();
        case GameScreen::Game: return ScreenGame::_pInstance();
        case GameScreen::PowerUp: return ScreenPowerUp::_pInstance();
        case GameScreen::GameOver: return ScreenGameOver::_pInstance();
        case GameScreen::GameWin: return ScreenGameWin::_pInstance();
        case GameScreen::Loading: return ScreenLoading::_pInstance();
    }
    // Reached only by a value outside the cases above. With no default case, a compiler can warn
    // when an enumerator is added without a screen.
    return nullptr;
}

}  // namespace

void GameScreenService::OnCreate() {
    GameServices::SetScreenService(this);
    _installed = true;
}

void GameScreenService::OnDestroy() {
    // Without the flag, a component that never installed itself could clear a service installed by
    // another object.
    if (_installed) GameServices::SetScreenService(nullptr);
    _installed = false;
}

bool GameScreenService::ShowScreen(GameServices::GameScreen screen) {
    ScreenFacade* facade = Facades<ScreenFacade>::Instance();
    ScreenBase<>* target = RegisteredScreen(screen);
    if (!facade || !target) return false;
    facade->ShowScreen(target, false, true);
    return true;
}

void GameScreenService::ShowNoScreen() {
    if (ScreenFacade* facade = Facades<ScreenFacade>::Instance()) facade->ShowNoScreen(false, true);
}

bool GameScreenService::ShowPickupFeedback(const platform::Vector3& worldPosition, int amount) {
    ScreenGame* screen = ScreenGame::_pInstance();
    if (!screen) return false;
    screen->ShowPickupFeedback(worldPosition, amount);
    return true;
}

void GameScreenService::ReloadGameSceneBehindLoadingScreen(std::string_view gameScene) {
    // The view belongs to the caller, and the callback below may run after this call has returned,
    // so the name is copied.
    const std::string scene(gameScene);
    ScreenFacade* facade = Facades<ScreenFacade>::Instance();
    ScreenLoading* loading = ScreenLoading::_pInstance();
    if (!facade || !loading) {
        // Without a loading screen to wait for, the reload would never start: the player
        // would be left on the result screen for good.
        platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "No loading screen registered: reloading \"" + scene +
                             "\" at once");
        LoadScene(scene);
        return;
    }
    // The name is captured by value, and LoadScene is static, so the callback holds no pointer to
    // this component.
    facade->ShowScreen(loading, true, true, [scene] { LoadScene(scene); });
}

void GameScreenService::LoadScene(const std::string& scene) {
    // Over several frames, through the app's shared loader: the loading screen stays up
    // until the new scene replaces the old.
    if (!GameServices::ReloadScene(scene, true))
        platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "The reload of \"" + scene + "\" could not be started");
}
