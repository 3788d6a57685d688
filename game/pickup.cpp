/*
 * Turns the first touch by a player into one evolve point, up or down.
 */
#include "game/pickup.h"

#include "game/haptic_manager.h"
#include "game/player.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_object.h"

void Pickup::OnTriggerEnter(platform::Collider& other) {
    if (_hasPlayerEntered) return;
    // The collider may sit on a child, so the search climbs the parents; anything without a player
    // leaves the pickup unspent.
    Player* player = other.sceneObject().GetComponentInParent<Player>();
    if (player == nullptr) return;

    if (_type == EPickupType::EVOLVE) {
        player->AddEvolvePoint();
    } else {
        player->RemoveEvolvePoint();
    }
    HapticManager::DoHaptic(eHapticType::LIGHT_IMPACT);

    sceneObject().SetActive(false);
    _hasPlayerEntered = true;
}

void Pickup::Describe(platform::TypeBuilder<Pickup>& t) { t.Field("_type", &Pickup::_type); }
