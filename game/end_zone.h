#pragma once
// The row of scored blocks after the ramp: moved to the end of the track and filled with one
// block per entry, nearest first, each farther along the world forward axis.

#include <cstdint>
#include <vector>

#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

class PointsBlock;

class EndZone : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[EndZone] ";
    static constexpr float POINTS_START_Z = 400;
    static constexpr float POINTS_OFFSET_Z = 100;

    struct Points {
        std::int32_t _points = 0;
        platform::Color _colour{1, 1, 1, 1};

        std::int32_t _pPoints() const { return _points; }
        const platform::Color& _pColour() const { return _colour; }

        static void Describe(platform::TypeBuilder<Points>& t);
    };

    // Moves the zone to `position` (world) and creates its blocks under the points holder.
    void Setup(const platform::Vector3& position);

    static void Describe(platform::TypeBuilder<EndZone>& t);

    platform::Ref<PointsBlock> _pointsBlockPrefab;
    platform::Ref<platform::Transform> _pointsHolder;
    std::vector<Points> _points;
};
