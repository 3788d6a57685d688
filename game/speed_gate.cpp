/*
 * Gives the player the gate's _speed when a collider tagged as a vehicle enters; the Player is
 * searched for up the parents, and without one nothing happens.
 */
#include "game/speed_gate.h"

#include "game/global_defines.h"
#include "game/player.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_object.h"

void SpeedGate::OnTriggerEnter(platform::Collider& other) {
    const platform::SceneObject& entering = other.sceneObject();
    if (!entering.CompareTag(GlobalDefines::TAG_VEHICLE)) return;
    Player* player = entering.GetComponentInParent<Player>();
    if (player == nullptr) return;
    player->SetSpeed(_speed);
}

void SpeedGate::Describe(platform::TypeBuilder<SpeedGate>& t) { t.Field("_speed", &SpeedGate::_speed); }
