#pragma once
// Draws scenery that never moves in as few draws as its materials allow.
//
// When created, it takes the MeshRenderers of its `_sources` (each object and everything
// below it; its own children when no source is given) and combines their meshes into one
// mesh drawn by a MeshRenderer on its own object, one sub-mesh per material. Materials that
// differ only in their colour (a shader that takes colour per instance: `Lit`, `Unlit`,
// `Vehicle`) share one sub-mesh: their colours go into the vertices and a white copy of the
// material draws them. The source renderers are disabled; their objects, colliders and
// filters' meshes stay as they are, so only the drawing changes.
//
// Left out, and drawn as before: renderers that are disabled or inactive, transparent
// materials, meshes with a level of detail (instancing already draws those cheaply) and
// meshes rewritten before each draw (deformers).
//
// It runs after the components that give renderers their materials when created (a late
// execution order), so that it combines what they chose. The sources must stay where they
// are; the combined mesh follows this object.
//
// Scene data:
//     {"type": "StaticMeshCombiner", "_sources": [{"ref": "road1"}, {"ref": "ramp"}]}

#include <memory>
#include <vector>

#include "platform/scene/component.h"

namespace platform {

class Material;
class Mesh;
class MeshRenderer;
class SceneObject;

class StaticMeshCombiner : public Component {
public:
    static constexpr int kExecutionOrder = 100;
    static constexpr const char* LOG_TAG = "[StaticMeshCombiner] ";

    StaticMeshCombiner();
    ~StaticMeshCombiner() override;

    // Combines the sources now (again: what an earlier call combined is drawn by its
    // renderers once more first). Returns how many renderers it took over.
    int Combine();

    // The combined mesh and its renderer (null before anything was combined).
    Mesh* combinedMesh() const { return _mesh.get(); }
    MeshRenderer* combinedRenderer() const;
    // The renderers it took over.
    const std::vector<Ref<MeshRenderer>>& combinedSources() const { return _taken; }

    std::vector<Ref<SceneObject>>& sources() { return _sources; }

    void OnCreate() override;

    static void Describe(TypeBuilder<StaticMeshCombiner>& t);

private:
    void Release();

    std::vector<Ref<SceneObject>> _sources;

    std::unique_ptr<Mesh> _mesh;
    std::vector<std::unique_ptr<Material>> _whiteMaterials;
    std::vector<Ref<MeshRenderer>> _taken;
    Ref<MeshRenderer> _renderer;
};

}  // namespace platform
