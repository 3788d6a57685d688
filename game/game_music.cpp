/*
 * Turns game state changes into music requests to the sound facade, for as long as the component
 * lives.
 */
#include "game/game_music.h"

#include "framework/audio/sound_facade.h"

void GameMusic::OnCreate() { GameController::_OnGameStateChanged.Add(this, &GameMusic::OnGameStateChanged); }

// The event is static and outlives this component, so a listener left on it would run on a dead
// object.
void GameMusic::OnDestroy() { GameController::_OnGameStateChanged.Remove(this, &GameMusic::OnGameStateChanged); }

void GameMusic::OnGameStateChanged(EGameState state) {
    if (!SoundFacade::_pExists()) return;
    const std::string* music = nullptr;
    if (state == EGameState::FRONT_END) music = &_frontEndMusic;
    else if (state == EGameState::FOLLOW_PLAYER) music = &_runMusic;
    // The rest of the run (ramp, flight, result) keeps the run's music going.
    if (music && !music->empty()) SoundFacade::_pInstance()->PlayMusic(*music, _crossFadeTime);
}
