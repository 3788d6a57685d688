#pragma once
// The game's screens as the game controller and the player reach them: on the screen
// facade's object, it installs itself as the game's screen service while it lives.
// Reloading the game scene behind the loading screen happens here and nowhere else.

#include <string>
#include <string_view>

#include "game/game_services.h"
#include "platform/scene/component.h"

class GameScreenService : public platform::Component, public GameServices::IScreenService {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[GameScreenService] ";

    bool ShowScreen(GameServices::GameScreen screen) override;
    void ShowNoScreen() override;
    bool ShowPickupFeedback(const platform::Vector3& worldPosition, int amount) override;
    void ReloadGameSceneBehindLoadingScreen(std::string_view gameScene) override;

    void OnCreate() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<GameScreenService>&) {}

private:
    static void LoadScene(const std::string& scene);

    bool _installed = false;
};
