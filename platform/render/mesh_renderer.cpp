/*
 * Resolves which mesh an object shows and turns it into draw items for one camera. Collect runs
 * the draw hook, picks the mesh, culls it by its world bounds, may swap in a simpler level of
 * detail, then adds one item per sub-mesh that has triangles and a material. The mesh is looked up
 * on every call, so a changed filter or primitive name takes effect at the next Collect.
 */
#include "platform/render/mesh_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_object.h"

namespace platform {

// The quoted names are the keys that data uses for these fields, so renaming one breaks data
// already written with it.
void MeshFilter::Describe(TypeBuilder<MeshFilter>& t) {
    t.Field("_mesh", &MeshFilter::_mesh).Field("_primitive", &MeshFilter::_primitive);
}

Mesh* MeshFilter::sharedMesh() const {
    if (Mesh* m = _mesh.get()) return m;
    if (!_primitive.empty()) return Mesh::Primitive(_primitive);
    return nullptr;
}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    t.Base<Renderer>().Field("_mesh", &MeshRenderer::_mesh).Field("_primitive", &MeshRenderer::_primitive);
}

// A filter that yields nothing does not end the search. A filter's primitive "box" wins over this
// renderer's own "sphere", because sharedMesh already resolves the filter's name.
Mesh* MeshRenderer::mesh() const {
    if (Mesh* m = _mesh.get()) return m;
    if (auto* f = GetComponent<MeshFilter>())
        if (Mesh* m = f->sharedMesh()) return m;
    if (!_primitive.empty()) return Mesh::Primitive(_primitive);
    return nullptr;
}

// Taking absolute values of the matrix entries gives the tightest axis-aligned box around the
// transformed box. Extents (1, 1, 1) turned 45 degrees about z become about (1.414, 1.414, 1).
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
    const Vector3 c = m.MultiplyPoint3x4(local.center);
    const Vector3 e = local.extents;
    Vector3 ext;
    ext.x = std::fabs(m.m[0]) * e.x + std::fabs(m.m[4]) * e.y + std::fabs(m.m[8]) * e.z;
    ext.y = std::fabs(m.m[1]) * e.x + std::fabs(m.m[5]) * e.y + std::fabs(m.m[9]) * e.z;
    ext.z = std::fabs(m.m[2]) * e.x + std::fabs(m.m[6]) * e.y + std::fabs(m.m[10]) * e.z;
    return Bounds{c, ext};
}

Bounds MeshRenderer::bounds() const {
    Mesh* m = mesh();
    if (!m) return Renderer::bounds();
    return TransformBounds(m->bounds(), transform().localToWorldMatrix());
}

void MeshRenderer::Collect(const CameraView& view, std::vector<DrawItem>& out) {
    // Must come before the mesh and its bounds are read, since the hook may rewrite both.
    if (_drawHook) _drawHook->BeforeDraw();
    Mesh* m = mesh();
    if (!m || m->subMeshCount() == 0 || _materials.empty()) return;
    const Matrix4x4& model = transform().localToWorldMatrix();
    const Bounds world = TransformBounds(m->bounds(), model);
    if (!view.Visible(world)) return;
    MarkVisible();
    const Vector3 root = transform().root()->position();
    // Uniform scale (equal column lengths) lets the shader skip the normal matrix inverse.
    const float sx = model.m[0] * model.m[0] + model.m[1] * model.m[1] + model.m[2] * model.m[2];
    const float sy = model.m[4] * model.m[4] + model.m[5] * model.m[5] + model.m[6] * model.m[6];
    const float sz = model.m[8] * model.m[8] + model.m[9] * model.m[9] + model.m[10] * model.m[10];
    // The tolerance is relative to the largest squared length, so the test works at any scale.
    const float tolerance = 1e-4f * std::max(sx, std::max(sy, sz));
    const bool uniform = std::fabs(sx - sy) <= tolerance && std::fabs(sx - sz) <= tolerance;
    const float depth = Vector3::Dot(world.center - view.position, view.forward);
    if (m->hasLods()) {
        // The height of the bounds' sphere on screen; near or behind the eye: full detail.
        const float radius = world.extents.magnitude();
        // An orthographic matrix has 1 here; its on-screen size does not depend on distance, so
        // the divisor is 1. In perspective, radius 1 at depth 11, m[5] 1.732 and 1080 pixels give
        // 2 * 1.732 * 0.5 * 1080 / 10, about 187 pixels.
        const bool perspective = view.projection.m[15] == 0.0f;
        const float distance = perspective ? depth - radius : 1.0f;
        if (distance > 0) m = m->LodFor(2.0f * radius * view.projection.m[5] * 0.5f * view.pixelHeight / distance);
    }
    const int subs = m->subMeshCount();
    for (int i = 0; i < subs; ++i) {
        // Like the usual convention, extra materials beyond the sub-meshes are ignored and a
        // missing one leaves its sub-mesh undrawn.
        if (i >= static_cast<int>(_materials.size())) break;
        Material* mat = _materials[static_cast<std::size_t>(i)].get();
        if (!mat || m->triangleCount(i) == 0) continue;
        DrawItem item;
        item.material = mat;
        item.mesh = m;
        item.subMesh = i;
        item.model = model;
        item.instanceData = Vector4(root.x, root.y, root.z, uniform ? 1.0f : 0.0f);
        item.queue = mat->renderQueue();
        item.depth = depth;
        out.push_back(item);
    }
}

}  // namespace platform
