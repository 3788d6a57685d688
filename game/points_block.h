#pragma once
// One scored block of the end zone: shows its score and colour, and records its score as the
// win reward whenever the vehicle enters its trigger volume (the block touched last wins).

#include <cstdint>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace platform {
class MeshRenderer;
class TextMesh;
class Collider;
}  // namespace platform

class PointsBlock : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[PointsBlock] ";

    // Sets the score, moves the block by world forward × zPos, writes the label and colour.
    void Setup(std::int32_t points, const platform::Color& colour, float zPos);
    std::int32_t _pPoints() const { return _points; }

    void OnTriggerEnter(platform::Collider& other) override;

    static void Describe(platform::TypeBuilder<PointsBlock>& t);

    platform::Ref<platform::MeshRenderer> _renderer;
    platform::Ref<platform::TextMesh> _pointsText;
    std::int32_t _points = 0;
};
