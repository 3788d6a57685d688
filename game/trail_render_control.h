#pragma once
// Hides the trail of its object once the vehicle is launched: a trail drawn through the
// flight and the tumble on landing only smears the picture.

#include "game/game_controller.h"
#include "platform/scene/component.h"

class TrailRenderControl : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[TrailRenderControl] ";

    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnGameStateChanged(EGameState state);
};
