#include "game/destructable.h"

#include <string>

#include "game/camera_manager.h"
#include "game/game_services.h"
#include "game/global_defines.h"
#include "game/haptic_manager.h"
#include "platform/core/log.h"
#include "platform/deform/mesh_fracture.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

void Destructable::OnCreate() {
    // The vehicle drives through the wall: it is a volume, not an obstacle.
    if (auto* box = GetComponent<platform::BoxCollider>()) {
        box->isTrigger(true);
    } else {
        platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "No box collider on \"" + sceneObject().name() +
                             "\": the wall cannot be broken");
    }
}

void Destructable::OnStart() {
    // What the break makes on first use is made while the level loads, not in the frame
    // the vehicle goes through.
    if (platform::MeshFracture::Exists()) platform::MeshFracture::Instance()->Prepare(&sceneObject());
}

void Destructable::OnTriggerEnter(platform::Collider& other) { Destroy(&other.sceneObject()); }

void Destructable::OnCollisionEnter(const platform::Collision& collision) { Destroy(collision.gameObject.get()); }

void Destructable::Destroy(platform::SceneObject* collisionObj) {
    if (_isDestroyed || collisionObj == nullptr || !collisionObj->CompareTag(GlobalDefines::TAG_VEHICLE)) return;

    if (platform::MeshFracture::Exists()) platform::MeshFracture::Instance()->Break(&sceneObject());
    _isDestroyed = true;

    const double now = platform::Time::time();
    // A clock that went back (a restarted session) leaves a time from the future: it must
    // not silence every wall after it.
    const bool sfxDue = _lastWallBreakSfxTime < now - WALL_BREAK_SFX_INTERVAL || _lastWallBreakSfxTime > now;
    if (GameServices::SoundFacadeExists() && sfxDue) {
        GameServices::PlayOneShotSFX(GlobalDefines::AUDIOGROUP_SFX_WALL_BREAK);
        HapticManager::DoHaptic(eHapticType::MEDIUM_IMPACT);
        _lastWallBreakSfxTime = now;
    }

    CameraManager::ShakeCamera(_cameraShakeIntensity, _cameraShakeDuration);
    _OnDestruction.Raise();
}

void Destructable::Describe(platform::TypeBuilder<Destructable>& t) {
    t.Field("_cameraShakeIntensity", &Destructable::_cameraShakeIntensity)
        .Field("_cameraShakeDuration", &Destructable::_cameraShakeDuration);
}
