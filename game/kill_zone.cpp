/*
 * Ends the run through the game controller when something tagged as a vehicle first enters the
 * trigger.
 */
#include "game/kill_zone.h"

#include "game/game_controller.h"
#include "game/global_defines.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_object.h"

void KillZone::OnCreate() { _hasPlayerEntered = false; }

void KillZone::OnTriggerEnter(platform::Collider& other) {
    // The flag comes first, so a spent zone does no tag check.
    if (_hasPlayerEntered || !other.sceneObject().CompareTag(GlobalDefines::TAG_VEHICLE)) return;
    if (GameController* controller = GameController::_pInstance()) controller->SwitchGameState(EGameState::GAME_OVER);
    // Set without a controller too: the zone acts once per scene.
    _hasPlayerEntered = true;
}

void KillZone::Describe(platform::TypeBuilder<KillZone>&) {}
