#pragma once
// The game's music: one loop on the front end and another for the run, cross-fading as the
// game state changes. The sound facade keeps a track playing while the same one is asked
// for again, so the music carries on across the game scene's reloads.

#include <string>

#include "game/game_controller.h"
#include "platform/scene/scene_object.h"

class GameMusic : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[GameMusic] ";

    void OnCreate() override;
    void OnDestroy() override;

    static void Describe(platform::TypeBuilder<GameMusic>& t) {
        t.Field("_frontEndMusic", &GameMusic::_frontEndMusic)
            .Field("_runMusic", &GameMusic::_runMusic)
            .Field("_crossFadeTime", &GameMusic::_crossFadeTime);
    }

private:
    void OnGameStateChanged(EGameState state);

    std::string _frontEndMusic;
    std::string _runMusic;
    float _crossFadeTime = 2;
};
