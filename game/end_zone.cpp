/*
 * Moves the end zone into place and fills its points holder with block copies, each given its
 * entry's score and colour.
 */
#include "game/end_zone.h"

#include <string>

#include "game/points_block.h"
#include "platform/core/log.h"
#include "platform/data/math_fields.h"

void EndZone::Points::Describe(platform::TypeBuilder<Points>& t) {
    t.Field("_points", &Points::_points).Field("_colour", &Points::_colour);
}

// Each call adds a full set of blocks under the holder; none from an earlier call are removed
// here.
void EndZone::Setup(const platform::Vector3& position) {
    transform().position(position);
    if (!_pointsBlockPrefab) {
        // With no entries there is nothing to lay out, so a missing template is no error. The zone
        // has already moved either way.
        if (!_points.empty())
            platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "No points block template: no blocks laid out");
        return;
    }
    if (!_pointsHolder) {
        if (!_points.empty())
            platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "No points holder: no blocks laid out");
        return;
    }
    // The distance comes from the entry's place in the list: entries 0, 1 and 2 get 400, 500 and
    // 600. A failed copy leaves a gap.
    for (std::size_t i = 0; i < _points.size(); ++i) {
        const Points& entry = _points[i];
        platform::SceneObject* copy = platform::Instantiate(_pointsBlockPrefab->sceneObject(), _pointsHolder.get());
        if (!copy) continue;
        if (PointsBlock* block = copy->GetComponent<PointsBlock>())
            block->Setup(entry._points, entry._colour, POINTS_START_Z + static_cast<float>(i) * POINTS_OFFSET_Z);
    }
}

void EndZone::Describe(platform::TypeBuilder<EndZone>& t) {
    t.Field("_pointsBlockPrefab", &EndZone::_pointsBlockPrefab)
        .Field("_pointsHolder", &EndZone::_pointsHolder)
        .Field("_points", &EndZone::_points);
}
