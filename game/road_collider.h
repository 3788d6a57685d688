#pragma once
// Gives a road mesh its collision shape (the mesh of `_meshFilter`) and puts the road on
// the road layer, each time it is enabled.

#include "platform/scene/component.h"

namespace platform {
class MeshCollider;
class MeshFilter;
}  // namespace platform

class RoadCollider : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[RoadCollider] ";

    void OnEnable() override;

    // The shape this component made (null before the first enable or without a mesh source).
    platform::MeshCollider* _pCollider() const { return _collider.get(); }

    static void Describe(platform::TypeBuilder<RoadCollider>& t);

    platform::Ref<platform::MeshFilter> _meshFilter;

private:
    // Made at the first enable and refilled at later ones, so that a road switched on and
    // off does not pile up shapes.
    platform::Ref<platform::MeshCollider> _collider;
};
