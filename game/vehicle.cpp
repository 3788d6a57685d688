/*
 * Sets a vehicle up at creation and animates it each frame. OnCreate collects the deformers,
 * prepares the boxes, subscribes to power taps and starts with the ramp effects off. OnUpdate
 * reads game state, steering and body speed through the game controller to turn the wheels, bend
 * or straighten the body and put the effects out. OnPowerTap lights the same effects from the
 * filled share of the gauge.
 */
#include "game/vehicle.h"

#include <cmath>
#include <string>

#include "game/game_controller.h"
#include "game/game_data.h"
#include "game/global_defines.h"
#include "game/player.h"
#include "platform/core/log.h"
#include "platform/deform/bend_deformer.h"
#include "platform/math/mathf.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/transform.h"
#include "platform/time/time.h"

namespace {
// The solid box sits just inside the trigger, so the trigger always touches first.
constexpr float SOLID_BOX_SCALE = 0.95f;
// Fill of the power gauge at which each ramp effect tier lights, lowest first.
constexpr float TIER_FILLS[] = {0.0f, 0.25f, 0.5f, 0.75f};
// Must equal the length of TIER_FILLS: OnPowerTap indexes that table and _rampPfxs up to this
// count.
constexpr std::size_t NUM_TIERS = 4;
}  // namespace

void Vehicle::Describe(platform::TypeBuilder<Vehicle>& t) {
    t.Field("_scale", &Vehicle::_scale).Field("_wheels", &Vehicle::_wheels).Field("_rampPfxs", &Vehicle::_rampPfxs);
    t.Field("_minSpeedForRampPfxs", &Vehicle::_minSpeedForRampPfxs);
}

float Vehicle::GetScale(float step) const { return platform::Mathf::Lerp(_scale.x, _scale.y, step); }

void Vehicle::RemoveAllPfxs() {
    for (const auto& pfx : _rampPfxs) {
        if (platform::SceneObject* o = pfx.get()) o->SetActive(false);
    }
}

void Vehicle::OnCreate() {
    // Only deformers on active objects bend: parts switched off in the template stay out.
    std::vector<platform::BendDeformer*> found;
    sceneObject().GetComponentsInChildren(found);
    _bends.clear();
    _bends.reserve(found.size());
    for (platform::BendDeformer* bend : found) _bends.emplace_back(bend);

    platform::SceneObject& self = sceneObject();
    self.tag(GlobalDefines::TAG_VEHICLE);
    self.layer(GlobalDefines::LAYER_VEHICLE);

    // Track objects look for the trigger; the smaller solid box does the colliding.
    if (auto* box = self.GetComponent<platform::BoxCollider>()) {
        box->isTrigger(true);
        auto* solid = self.AddComponent<platform::BoxCollider>();
        solid->center(box->center());
        // A box 2 units wide gets a solid one of 1.9 about the same centre, which leaves 0.05 on
        // each side.
        solid->size(box->size() * SOLID_BOX_SCALE);
        _solidBox = solid;
    }

    GameController::_OnPowerTap.Add(this, &Vehicle::OnPowerTap);
    RemoveAllPfxs();
}

void Vehicle::OnDestroy() { GameController::_OnPowerTap.Remove(this, &Vehicle::OnPowerTap); }

void Vehicle::OnUpdate() {
    const float dt = platform::Time::deltaTime();

    if (GameController::_pIsGamePlayOrRampState()) {
        // Scaled by dt to be independent of the frame rate: at 0.02 s a wheel turns by 400 * 0.02
        // = 8 about its own x axis.
        const platform::Vector3 spin(WHEEL_SPEED * dt, 0, 0);
        for (const auto& wheel : _wheels) {
            if (platform::Transform* w = wheel.get()) w->Rotate(spin, platform::Space::Self);
        }
    }

    GameController* controller = GameController::_pInstance();
    Player* player = controller ? controller->_pPlayer() : nullptr;
    if (!_bends.empty() && controller) {
        const float input = player ? player->_pDeltaTouchX() : 0.0f;
        const bool following = GameController::_pIsFollowPlayerState();
        // Input of 0.5 or less either way counts as no steering, so the body springs back, as it
        // also does without a player.
        if (std::fabs(input) > INPUT_THRESHOLD && following) {
            // An input of 3 at dt 0.02 adds 3 * 10 * 0.02 = 0.6 to the bend; the clamp then holds
            // the total within 50 either way.
            const float delta = input * BEND_FACTOR * dt;
            for (const auto& ref : _bends) {
                if (platform::BendDeformer* bend = ref.get())
                    bend->angle(platform::Mathf::Clamp(bend->angle() + delta, -MAX_BEND_ANGLE, MAX_BEND_ANGLE));
            }
        } else {
            // A share of the remaining bend, not a fixed step: at dt 0.02 it is 0.1, so an angle
            // of 50 goes to 45 and then to 40.5.
            const float t = dt * BEND_REBOUND;
            for (const auto& ref : _bends) {
                if (platform::BendDeformer* bend = ref.get())
                    bend->angle(platform::Mathf::Lerp(bend->angle(), 0.0f, t));
            }
        }
        // Off the track the body is straight at once: no easing out while it is thrown.
        if (!following) {
            for (const auto& ref : _bends) {
                if (platform::BendDeformer* bend = ref.get()) bend->angle(0);
            }
        }
    }

    platform::Rigidbody* body = player ? player->_pBody() : nullptr;
    // Tested each frame, so effects lit by a tap last only while the body is fast enough. Without
    // a body they are left as they are.
    if (body && body->speed() < _minSpeedForRampPfxs) RemoveAllPfxs();
}

void Vehicle::OnPowerTap() {
    GameController* controller = GameController::_pInstance();
    if (!controller) return;
    GameData* data = controller->_pGameData();
    // With fewer than four effects no tier is changed; entries after the fourth are never lit
    // here, though RemoveAllPfxs covers them.
    if (!data || _rampPfxs.size() < NUM_TIERS) return;
    const std::int32_t tapsForMax = data->_pNumTapsForGaugeMax();
    if (tapsForMax <= 0) {
        platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "_numTapsForGaugeMax must be above 0, got " +
                             std::to_string(tapsForMax) + ": no ramp effects lit");
        return;
    }
    // Cast before dividing, since integer division would give 0 for a part-filled gauge: 3 of 12
    // taps is 0.25, which lights the first two tiers.
    const float fill = static_cast<float>(controller->_pPowerTapCount()) / static_cast<float>(tapsForMax);
    for (std::size_t tier = 0; tier < NUM_TIERS; ++tier) {
        platform::SceneObject* pfx = _rampPfxs[tier].get();
        if (!pfx) continue;
        // The lowest tier lights on the first tap; the others at their quarter of the gauge.
        const bool on = tier == 0 ? fill > TIER_FILLS[0] : fill >= TIER_FILLS[tier];
        // Set both ways, so a tier the fill does not reach is switched off as well.
        pfx->SetActive(on);
    }
}
