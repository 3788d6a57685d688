/*
 * Checks triangle lists, turns them into Bullet triangle-mesh shapes and shares the costly
 * collision trees between colliders. SetMesh validates and stores the triangles and marks the
 * shape dirty; BuildShape later gets a matching tree from TreeFor and wraps it in a scaled shape
 * for one object. The trees sit in one process-wide cache keyed by a hash of the triangle data.
 * Each collider holds its tree through a shared pointer, so a use count of one means that nobody
 * but the cache holds it, which is how Trim picks what to drop.
 */
#include "platform/physics/mesh_collider.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/scene/scene_object.h"

namespace platform {

namespace {
std::size_t g_treeBuilds = 0;
// Unused trees kept for later scenes: about 200,000 triangles' worth (a few levels' roads).
constexpr std::size_t kUnusedTriangleBudget = 200000;
}  // namespace

// One collision tree of a set of triangles, unscaled; shapes scale it per object.
struct MeshTree {
    // The Bullet array below keeps raw pointers into these two vectors, so neither may grow once
    // it is built. Members are destroyed in reverse order, so the shape and the array go before
    // the data they read.
    std::vector<float> vertices;  // x, y, z
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    // The cache's use counter at the moment TreeFor last handed this tree out; Trim drops the
    // smallest value first.
    std::uint64_t lastUse = 0;
};

namespace {
struct TreeCache {
    // A multimap because different triangles can hash to the same key; SameTriangles then tells
    // them apart.
    std::unordered_multimap<std::size_t, std::shared_ptr<MeshTree>> trees;
    std::uint64_t uses = 0;
};

TreeCache& Cache() {
    static TreeCache cache;
    return cache;
}

template <class T>
std::size_t HashBytes(const std::vector<T>& v) {
    // Raw bytes are hashed, so 0.0 and -0.0 give different hashes although SameTriangles treats
    // them as equal; such meshes normally just get a tree each.
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T)));
}

bool SameTriangles(const MeshTree& tree, const PhysicsMesh& mesh) {
    if (tree.indices != mesh.indices || tree.vertices.size() != mesh.vertices.size() * 3) return false;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vector3& v = mesh.vertices[i];
        if (tree.vertices[3 * i] != v.x || tree.vertices[3 * i + 1] != v.y || tree.vertices[3 * i + 2] != v.z)
            return false;
    }
    return true;
}

// Drops the trees nobody holds, oldest first, beyond the budget.
void Trim(std::size_t budget) {
    auto& cache = Cache();
    std::size_t unused = 0;
    for (const auto& [key, tree] : cache.trees)
        if (tree.use_count() == 1) unused += tree->indices.size() / 3;
    // With a budget of 200000 and unused trees of 150000 (older) and 80000 triangles, the sum of
    // 230000 is too high, so the older one goes and 80000 remain.
    while (unused > budget) {
        auto oldest = cache.trees.end();
        for (auto it = cache.trees.begin(); it != cache.trees.end(); ++it)
            if (it->second.use_count() == 1 &&
                (oldest == cache.trees.end() || it->second->lastUse < oldest->second->lastUse))
                oldest = it;
        if (oldest == cache.trees.end()) break;
        unused -= oldest->second->indices.size() / 3;
        cache.trees.erase(oldest);
    }
}

std::shared_ptr<MeshTree> TreeFor(const PhysicsMesh& mesh) {
    auto& cache = Cache();
    const std::size_t key = HashBytes(mesh.vertices) * 31 + HashBytes(mesh.indices);
    const auto range = cache.trees.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (SameTriangles(*it->second, mesh)) {
            it->second->lastUse = ++cache.uses;
            return it->second;
        }
    }
    auto tree = std::make_shared<MeshTree>();
    tree->vertices.reserve(mesh.vertices.size() * 3);
    for (const Vector3& v : mesh.vertices) tree->vertices.insert(tree->vertices.end(), {v.x, v.y, v.z});
    tree->indices = mesh.indices;
    // Bullet receives pointers and strides, not copies: three ints to the next triangle and three
    // floats to the next vertex.
    tree->triangles = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(tree->indices.size() / 3), tree->indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(mesh.vertices.size()), tree->vertices.data(), static_cast<int>(3 * sizeof(float)));
    // The two flags ask for quantized bounding boxes and for the tree to be built right here.
    tree->shape = std::make_unique<btBvhTriangleMeshShape>(tree->triangles.get(), true, true);
    tree->lastUse = ++cache.uses;
    ++g_treeBuilds;
    cache.trees.emplace(key, tree);
    // The local pointer brings the new tree's use count to two, so this call cannot drop it, even
    // when it is larger than the whole budget.
    Trim(kUnusedTriangleBudget);
    return tree;
}
}  // namespace

std::size_t MeshCollider::SharedTreeCount() { return Cache().trees.size(); }
std::size_t MeshCollider::SharedTreeBuilds() { return g_treeBuilds; }
void MeshCollider::ClearUnusedTrees() { Trim(0); }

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
            Log::Error(where + "index " + std::to_string(indices[i]) + " at " + std::to_string(i) + " is outside the " +
                       std::to_string(vertices.size()) + " vertices; mesh refused");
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
    // The old tree stays in _tree until BuildShape runs, so a shape already built from it keeps
    // valid data meanwhile.
    MarkShapeDirty();
    return true;
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const Vector3& scale, Vector3& offset) {
    offset = Vector3();
    if (_mesh.indices.empty()) {
        _tree.reset();
        return nullptr;
    }
    // A mere change of scale keeps the current tree. Replacing it may free the old one, which is
    // why EnsureShape destroys the old scaled shape, a user of that tree, before it calls
    // BuildShape.
    if (!_tree || !SameTriangles(*_tree, _mesh)) _tree = TreeFor(_mesh);
    return std::make_unique<btScaledBvhTriangleMeshShape>(_tree->shape.get(), bullet::ToBt(scale));
}

}  // namespace platform
