#pragma once
// A triangle-mesh shape for static level geometry (roads, ramps). Triangles are
// collided from both sides. A mesh on a dynamic body collides like a static one would
// not: use boxes and spheres for moving bodies.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/physics/collider.h"

namespace platform {

struct MeshTree;

// Plain triangle data in the object's local space: three indices per triangle.
struct PhysicsMesh {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
};

class MeshCollider : public Collider {
public:
    MeshCollider();
    ~MeshCollider() override;

    // Replaces the triangles. Malformed input (an index count that is not a multiple of
    // three, an index out of range, a non-finite vertex) is refused with an error logged,
    // and the previous mesh stays. Returns whether the mesh was taken.
    bool SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);
    bool SetMesh(const PhysicsMesh& mesh) { return SetMesh(mesh.vertices, mesh.indices); }
    const PhysicsMesh& mesh() const { return _mesh; }
    int triangleCount() const { return static_cast<int>(_mesh.indices.size() / 3); }

    // Collision trees of the same triangles are built once and shared by every mesh
    // collider holding them (each scales the shared tree to its object); trees nobody holds
    // are kept, up to a budget of triangles, for the next scene that brings them back.
    static std::size_t SharedTreeCount();
    static std::size_t SharedTreeBuilds();  // trees built since start-up
    static void ClearUnusedTrees();

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale, Vector3& offset) override;

private:
    PhysicsMesh _mesh;
    std::shared_ptr<MeshTree> _tree;  // what the built shape scales
};

}  // namespace platform
