/*
 * Gives a block its score, place, label and colour in Setup, and later passes that score to the
 * game controller when a vehicle enters the block's trigger.
 */
#include "game/points_block.h"

#include "game/game_controller.h"
#include "game/global_defines.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/text/format.h"

void PointsBlock::Setup(std::int32_t points, const platform::Color& colour, float zPos) {
    _points = points;
    // The move is relative to where the block stands, so Setup is meant to run once: zPos 4
    // applied twice ends 8 ahead.
    transform().Translate(platform::Vector3::forward() * zPos, platform::Space::World);
    if (_pointsText) _pointsText->text(platform::Format("{0}", points));
    if (_renderer) {
        // The renderer's own copy: the blocks share one authored material and each takes its own colour.
        if (platform::Material* material = _renderer->material()) material->color(colour);
    }
}

void PointsBlock::OnTriggerEnter(platform::Collider& other) {
    // Other colliders can enter the volume too; without this test they would also set the reward.
    if (!other.sceneObject().CompareTag(GlobalDefines::TAG_VEHICLE)) return;
    GameController* controller = GameController::_pInstance();
    if (controller == nullptr) return;
    controller->_pPoints(_points);
}

void PointsBlock::Describe(platform::TypeBuilder<PointsBlock>& t) {
    t.Field("_renderer", &PointsBlock::_renderer)
        .Field("_pointsText", &PointsBlock::_pointsText)
        .Field("_points", &PointsBlock::_points);
}
