#pragma once
// Bends the mesh drawn by the MeshRenderer on its object (visual only: colliders and the
// shared mesh are untouched). The deformer draws a copy of the renderer's mesh of its
// own and re-bends that copy when it is next drawn (or read) after the angle changed: a
// frame that draws nothing bends nothing.
//
// The bend: the mesh's length along `alongAxis` (default local Z) curls about
// `bendAxis` (default local Y) so that, across the bend range, its direction turns by
// `angle` degrees in total (positive turns +Z towards +X for the defaults). The range
// defaults to the mesh's extent along the axis; the point of the range nearest the
// object's origin stays put, so a mesh centred on its origin bends both ways from the
// middle. Beyond the range the mesh carries on straight. An angle of 0 shows the
// original vertices exactly. Normals turn with the surface.
//
// As data: {"type": "BendDeformer", "_angle": 30, "_bendAxis": "Y", "_alongAxis": "Z",
//           "_autoRange": false, "_from": -1, "_to": 1}

#include <memory>
#include <vector>

#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/component.h"

namespace platform {

class Mesh;

#define EVOLVE_DEFORM_AXIS_MEMBERS(M) M(X) M(Y) M(Z)
EVOLVE_ENUM(DeformAxis, int, EVOLVE_DEFORM_AXIS_MEMBERS)

class BendDeformer : public Component, private MeshDrawHook {
public:
    BendDeformer();
    ~BendDeformer() override;

    float angle() const { return _angle; }
    void angle(float degrees) { _angle = degrees; }

    DeformAxis bendAxis() const { return _bendAxis; }
    void bendAxis(DeformAxis value);
    DeformAxis alongAxis() const { return _alongAxis; }
    void alongAxis(DeformAxis value);
    // An explicit range along the bend direction (mesh units); otherwise the mesh's extent.
    void SetRange(float from, float to);
    void UseMeshRange();

    // The copy this deformer draws, bent to the current angle (null until it found a mesh
    // to bend).
    Mesh* deformedMesh();
    // The mesh it copied.
    Mesh* originalMesh() const { return _original.get(); }

    // Bends now if the angle or the settings changed since the last bend (the renderer does
    // this as it gathers the mesh for drawing).
    void Deform();

    void OnEnable() override;
    // Keeps the renderer drawing the copy (another mesh may have been set on it).
    void OnLateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<BendDeformer>& t);

private:
    bool Capture();
    void Rebend();
    void BeforeDraw() override { Deform(); }
    void Unhook();
    bool Captured() const;
    void CheckAxes();

    float _angle = 0;
    DeformAxis _bendAxis = DeformAxis::Y;
    DeformAxis _alongAxis = DeformAxis::Z;
    bool _autoRange = true;
    float _from = 0;
    float _to = 0;

    Ref<MeshRenderer> _renderer;
    Ref<Mesh> _original;
    std::unique_ptr<Mesh> _copy;
    float _appliedAngle = 0;
    bool _dirty = true;
    bool _warned = false;
    // Each bend is written here and swapped into the copy, whose old arrays come back for
    // the next bend: re-bending every frame allocates nothing.
    std::vector<Vector3> _bentVertices;
    std::vector<Vector3> _bentNormals;
};

}  // namespace platform
