/*
 * Merges the meshes of many renderers into one mesh in this object's local space, with one
 * sub-mesh per group of matching materials, and switches the source renderers off. Combine first
 * calls Release to undo an earlier run, then gathers candidates, filters them, sorts their
 * sub-meshes into groups and copies the geometry. A group's position in the list is also its
 * sub-mesh number and its material slot, so the three must stay in step. Where a shader takes
 * colour per instance, the colour moves into the vertices, and materials that differ only in
 * colour can share a group.
 */
#include "platform/render/static_mesh_combiner.h"

#include <cstdint>
#include <string>

#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"

namespace platform {

namespace {

// One sub-mesh of a source renderer, placed in the combiner's frame.
struct Part {
    MeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    int subMesh = 0;
    // Takes the source mesh's local space to the combiner's local space.
    Matrix4x4 toCombined;
};

// Parts drawn with one material: `material` itself, or a white copy of it where the
// colours go into the vertices.
struct Group {
    // The material of the first part; with colourInVertices set, later parts may have other
    // colours.
    Material* material = nullptr;
    bool colourInVertices = false;
    std::vector<Part> parts;
};

bool ColourPerInstance(Material& m) {
    Shader* s = m.shader();
    return s && s->options().colorPerInstance;
}

// A merged group is drawn with one material and so one emission; unlike colour, emission isn't
// written into the vertices, so it has to match exactly.
bool SameEmission(const Material& a, const Material& b) {
    const Vector4 &x = a.instanceEmission(), &y = b.instanceEmission();
    return x.x == y.x && x.y == y.y && x.z == y.z && x.w == y.w;
}

// Finds the group for a material or opens a new one. A red and a blue material that otherwise
// batch together share a group if their shader takes colour per instance; otherwise only the very
// same material matches. The reference is valid only until the next group is added.
Group& GroupFor(std::vector<Group>& groups, Material& m) {
    const bool baked = ColourPerInstance(m);
    for (Group& g : groups) {
        if (g.material == &m) return g;
        if (baked && g.colourInVertices && g.material->SameBatch(m) && SameEmission(*g.material, m)) return g;
    }
    groups.push_back(Group{&m, baked, {}});
    return groups.back();
}

// Whether the renderer draws something steady that a combined mesh can stand in for.
bool Combinable(MeshRenderer& r, int layer) {
    if (!r.isActiveAndEnabled() || r.drawHook() || r.sceneObject().layer() != layer) return false;
    Mesh* m = r.mesh();
    // The combined mesh has a single level of detail, so a mesh with LODs can't be replaced by it.
    if (!m || m->hasLods() || m->subMeshCount() == 0 || m->vertexCount() == 0) return false;
    for (const Ref<Material>& mat : r.sharedMaterials())
        if (mat && mat->transparent()) return false;
    return true;
}

// Depth first, starting with the object itself. Nothing is filtered here; disabled renderers are
// collected too and dropped later by Combinable.
void Gather(SceneObject& o, std::vector<MeshRenderer*>& out) {
    for (Component* c : o.components())
        if (auto* r = dynamic_cast<MeshRenderer*>(c)) out.push_back(r);
    for (Transform* child : o.transform().children()) Gather(child->sceneObject(), out);
}

}  // namespace

StaticMeshCombiner::StaticMeshCombiner() = default;
StaticMeshCombiner::~StaticMeshCombiner() = default;

void StaticMeshCombiner::Describe(TypeBuilder<StaticMeshCombiner>& t) {
    t.Field("_sources", &StaticMeshCombiner::_sources).ExecutionOrder(kExecutionOrder);
}

MeshRenderer* StaticMeshCombiner::combinedRenderer() const { return _renderer.get(); }

void StaticMeshCombiner::OnCreate() { Combine(); }

// Turns the sources back on and empties the combined renderer. The renderer lets go of its
// materials before the white copies are destroyed. The mesh object and the renderer are kept for
// the next Combine.
void StaticMeshCombiner::Release() {
    for (Ref<MeshRenderer>& r : _taken)
        if (r) r->enabled(true);
    _taken.clear();
    if (_renderer) {
        _renderer->sharedMaterials({});
        _renderer->mesh(nullptr);
        _renderer->enabled(false);
    }
    _whiteMaterials.clear();
    if (_mesh) _mesh->Clear();
}

int StaticMeshCombiner::Combine() {
    // Has to come first: sources taken earlier are disabled, and Combinable would turn them down.
    Release();
    std::vector<MeshRenderer*> found;
    if (_sources.empty()) {
        // Only the children are searched by default, while a listed source is searched from the
        // object itself down.
        for (Transform* child : transform().children()) Gather(child->sceneObject(), found);
    } else {
        for (const Ref<SceneObject>& s : _sources) {
            if (s) {
                Gather(*s, found);
            } else {
                Log::Warning(LOG_TAG + std::string("\"") + sceneObject().name() + "\": a source is missing; skipped");
            }
        }
    }
    // One draw covers one layer: the layer of the first renderer it can take, which its
    // own object then takes too, so the cameras that saw the sources see the combined mesh.
    int layer = -1;
    std::vector<Group> groups;
    const Matrix4x4& toLocal = transform().worldToLocalMatrix();
    for (MeshRenderer* r : found) {
        // A listed source may contain this object, and the combined renderer must not become its
        // own input.
        if (r == _renderer.get()) continue;
        // With candidates on layers 8, 8 and 0, the first picks 8 and the third goes on drawing by
        // itself.
        if (layer < 0 && Combinable(*r, r->sceneObject().layer())) layer = r->sceneObject().layer();
        if (layer < 0 || !Combinable(*r, layer)) continue;
        Mesh* m = r->mesh();
        const Matrix4x4 toCombined = toLocal * r->transform().localToWorldMatrix();
        bool tookAny = false;
        const auto& materials = r->sharedMaterials();
        for (int i = 0; i < m->subMeshCount() && i < static_cast<int>(materials.size()); ++i) {
            Material* mat = materials[static_cast<std::size_t>(i)].get();
            if (!mat || m->triangleCount(i) == 0) continue;
            GroupFor(groups, *mat).parts.push_back(Part{r, m, i, toCombined});
            tookAny = true;
        }
        // A renderer with nothing to draw is left alone rather than switched off.
        if (tookAny && (_taken.empty() || _taken.back().get() != r)) _taken.emplace_back(r);
    }
    // Nothing was taken, so the sources stay on and the combined renderer stays as Release left
    // it.
    if (_taken.empty()) return 0;

    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uvs;
    std::vector<Color> colours;
    std::vector<std::vector<std::uint32_t>> indices(groups.size());
    std::vector<Material*> materials;
    constexpr std::uint32_t kUnused = 0xffffffffu;
    std::vector<std::uint32_t> remap;
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        Group& g = groups[gi];
        for (const Part& p : g.parts) {
            const Mesh& m = *p.mesh;
            const std::size_t count = m.vertices().size();
            // An attribute counts only if it has one entry per vertex; otherwise the defaults
            // below fill in: up, zero uv and white.
            const bool hasN = m.normals().size() == count, hasUv = m.uv().size() == count;
            const bool hasC = m.colors().size() == count;
            // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2,
            // 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalized.
            const Matrix4x4 normalMatrix = p.toCombined.inverse().transpose();
            // Read from the part's own material, since the group's material has only the colour of
            // its first part.
            const Color tint = g.colourInVertices
                                   ? p.renderer->sharedMaterials()[static_cast<std::size_t>(p.subMesh)]->color()
                                   : Color::white();
            // Each part brings only the vertices its triangles use: a source's sub-meshes
            // may come in different colours, so they cannot share vertices here.
            remap.assign(count, kUnused);
            // Returns the combined index of a source vertex, copying it on first use. Triangles 0
            // 1 2 and 2 1 3 add four vertices, not six.
            const auto vertex = [&](std::uint32_t source) {
                std::uint32_t& slot = remap[source];
                if (slot != kUnused) return slot;
                slot = static_cast<std::uint32_t>(vertices.size());
                vertices.push_back(p.toCombined.MultiplyPoint3x4(m.vertices()[source]));
                normals.push_back(hasN ? normalMatrix.MultiplyVector(m.normals()[source]).normalized() : Vector3::up());
                uvs.push_back(hasUv ? m.uv()[source] : Vector2());
                const Color c = hasC ? m.colors()[source] : Color::white();
                colours.push_back(Color(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a));
                return slot;
            };
            // Triangles keep their winding, mirrored or not, as the renderer draws them.
            const Mesh::SubMesh& sm = m.subMesh(p.subMesh);
            std::vector<std::uint32_t>& out = indices[gi];
            const std::uint32_t end = sm.start + sm.count;
            // Leftover indices that don't fill a triangle are ignored: a count of 7 gives two
            // triangles.
            for (std::uint32_t k = sm.start; k + 3 <= end; k += 3) {
                const std::uint32_t a = m.indices()[k], b = m.indices()[k + 1], c = m.indices()[k + 2];
                // Tested before any corner is copied, so a bad triangle leaves no stray vertices
                // behind.
                if (a >= count || b >= count || c >= count) continue;
                out.push_back(vertex(a));
                out.push_back(vertex(b));
                out.push_back(vertex(c));
            }
        }
        if (g.colourInVertices) {
            // The tint is already in the vertices, so the material must be white or it would apply
            // twice, turning 0.5 into 0.25. Working on a copy leaves the source material
            // unchanged.
            auto white = std::unique_ptr<Material>(Material::Copy(*g.material));
            white->color(Color::white());
            white->name(g.material->name() + " (combined)");
            materials.push_back(white.get());
            // This list owns the copy; the raw pointer stored above stays valid because moving the
            // unique_ptr doesn't move the material.
            _whiteMaterials.push_back(std::move(white));
        } else {
            materials.push_back(g.material);
        }
    }
    if (!_mesh) _mesh = std::make_unique<Mesh>();
    _mesh->name("Combined " + sceneObject().name());
    _mesh->vertices(std::move(vertices));
    _mesh->normals(std::move(normals));
    _mesh->uv(std::move(uvs));
    _mesh->colors(std::move(colours));
    for (std::size_t gi = 0; gi < indices.size(); ++gi) _mesh->SetIndices(indices[gi], static_cast<int>(gi));

    // A renderer already on this object is reused before a new one is added.
    if (!_renderer) {
        _renderer = GetComponent<MeshRenderer>();
        if (!_renderer) _renderer = AddComponent<MeshRenderer>();
    }
    sceneObject().layer(layer);
    _renderer->mesh(_mesh.get());
    _renderer->sharedMaterials(materials);
    _renderer->enabled(true);
    for (Ref<MeshRenderer>& r : _taken) r->enabled(false);
    // Counts source renderers, not sub-meshes.
    return static_cast<int>(_taken.size());
}

}  // namespace platform
