/*
 * Copies the vertices and indices of a render mesh into a mesh collider when the component is
 * enabled. A mesh held by the filter wins over a named primitive; with neither, an error is logged
 * and the layer stays as it was.
 */
#include "game/road_collider.h"

#include <cstdint>
#include <string>
#include <vector>

#include "game/global_defines.h"
#include "platform/core/log.h"
#include "platform/physics/mesh_collider.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"

void RoadCollider::OnEnable() {
    if (!_meshFilter) return;

    platform::Mesh* mesh = _meshFilter->sharedMesh();
    if (mesh == nullptr && !_meshFilter->primitive().empty())
        mesh = platform::Mesh::Primitive(_meshFilter->primitive());
    if (mesh == nullptr) {
        platform::Log::Error(std::string(DEBUG_LOG_PREFIX) + "\"" + sceneObject().name() +
                             "\": its mesh filter holds no mesh; the road gets no collision shape");
        return;
    }

    if (!_collider) _collider = AddComponent<platform::MeshCollider>();
    const std::vector<std::uint32_t>& source = mesh->indices();
    // The mesh stores unsigned indices and the collider is given ints, so a converted copy is
    // built and then moved in.
    std::vector<int> indices(source.begin(), source.end());
    _collider->SetMesh(mesh->vertices(), std::move(indices));
    sceneObject().layer(GlobalDefines::LAYER_ROAD);
}

void RoadCollider::Describe(platform::TypeBuilder<RoadCollider>& t) {
    t.Field("_meshFilter", &RoadCollider::_meshFilter);
}
