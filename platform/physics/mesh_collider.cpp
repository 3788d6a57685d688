#include "platform/physics/mesh_collider.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/scene/scene_object.h"

namespace platform {

MeshCollider::MeshCollider() = default;

MeshCollider::~MeshCollider() {
    // The built shape reads this object's arrays: leave the world before they go.
    Detach();
}

bool MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
    const std::string where = "MeshCollider on '" + sceneObject().name() + "': ";
    if (indices.size() % 3 != 0) {
        Log::Error(where + "index count " + std::to_string(indices.size()) + " is not a multiple of 3; mesh refused");
        return false;
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size()) {
            Log::Error(where + "index " + std::to_string(indices[i]) + " at " + std::to_string(i) +
                       " is outside the " + std::to_string(vertices.size()) + " vertices; mesh refused");
            return false;
        }
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vector3& v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            Log::Error(where + "vertex " + std::to_string(i) + " is not finite; mesh refused");
            return false;
        }
    }
    _mesh.vertices = std::move(vertices);
    _mesh.indices = std::move(indices);
    MarkShapeDirty();
    return true;
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const Vector3& scale, Vector3& offset) {
    offset = Vector3();
    if (_mesh.indices.empty()) return nullptr;
    _scaledVertices.clear();
    _scaledVertices.reserve(_mesh.vertices.size() * 3);
    for (const Vector3& v : _mesh.vertices) {
        const Vector3 s = Vector3::Scale(v, scale);
        _scaledVertices.push_back(s.x);
        _scaledVertices.push_back(s.y);
        _scaledVertices.push_back(s.z);
    }
    _builtIndices = _mesh.indices;
    _triangles = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(_builtIndices.size() / 3), _builtIndices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(_mesh.vertices.size()), _scaledVertices.data(), static_cast<int>(3 * sizeof(float)));
    return std::make_unique<btBvhTriangleMeshShape>(_triangles.get(), true, true);
}

}  // namespace platform
