/*
 * Watches the game state from creation to destruction and disables the trail renderer on its own
 * object when LAUNCH arrives; nothing here enables it again.
 */
#include "game/trail_render_control.h"

#include <string>

#include "platform/core/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/scene_object.h"

void TrailRenderControl::OnCreate() {
    GameController::_OnGameStateChanged.Add(this, &TrailRenderControl::OnGameStateChanged);
}

// Pairs with the Add in OnCreate, so the static event keeps no handler of a destroyed component.
void TrailRenderControl::OnDestroy() {
    GameController::_OnGameStateChanged.Remove(this, &TrailRenderControl::OnGameStateChanged);
}

void TrailRenderControl::OnGameStateChanged(EGameState state) {
    if (state != EGameState::LAUNCH) return;
    if (auto* trail = GetComponent<platform::TrailRenderer>()) {
        trail->enabled(false);
        return;
    }
    platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "No TrailRenderer on '" + sceneObject().name() + "'");
}
