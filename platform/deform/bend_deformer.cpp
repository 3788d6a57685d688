/*
 * Shows a bent copy of a renderer's mesh in place of the original. Capture copies the mesh, puts
 * the copy on the renderer and installs this object as its draw hook; the hook leads to Deform,
 * which calls Rebend only when the angle or a setting has changed. Rebend starts from the
 * original's vertices, so repeated bends add up no error. Disabling puts the original back and
 * keeps the copy for the next enable.
 */
#include "platform/deform/bend_deformer.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"

namespace platform {

namespace {
Vector3 Unit(DeformAxis axis) {
    switch (axis) {
        case DeformAxis::X: return Vector3::right();
        case DeformAxis::Y: return Vector3::up();
        case DeformAxis::Z: return Vector3::forward();
    }
    return Vector3::forward();
}
}  // namespace

BendDeformer::BendDeformer() = default;
BendDeformer::~BendDeformer() { Unhook(); }

// Clears the hook only if it is still this one, so a hook installed by someone else stays. The
// destructor needs this too, or the renderer would keep a pointer to a dead object.
void BendDeformer::Unhook() {
    MeshRenderer* r = _renderer.get();
    if (r && r->drawHook() == this) r->drawHook(nullptr);
}

void BendDeformer::Describe(TypeBuilder<BendDeformer>& t) {
    t.Field("_angle", &BendDeformer::_angle)
        .Field("_bendAxis", &BendDeformer::_bendAxis)
        .Field("_alongAxis", &BendDeformer::_alongAxis)
        .Field("_autoRange", &BendDeformer::_autoRange)
        .Field("_from", &BendDeformer::_from)
        .Field("_to", &BendDeformer::_to);
}

void BendDeformer::bendAxis(DeformAxis value) {
    _bendAxis = value;
    _dirty = true;
}

void BendDeformer::alongAxis(DeformAxis value) {
    _alongAxis = value;
    _dirty = true;
}

void BendDeformer::SetRange(float from, float to) {
    _autoRange = false;
    _from = from;
    _to = to;
    _dirty = true;
}

void BendDeformer::UseMeshRange() {
    _autoRange = true;
    _dirty = true;
}

void BendDeformer::OnEnable() {
    if (Capture()) _dirty = true;
}

void BendDeformer::OnDisable() {
    // Off, the object shows its own mesh again.
    Unhook();
    MeshRenderer* r = _renderer.get();
    // A mesh that someone else has set in the meantime is left alone; only our copy is replaced by
    // the original.
    if (r && _copy && r->mesh() == _copy.get()) r->mesh(_original.get());
}

void BendDeformer::OnDestroy() {
    // The renderer must let go of the copy before the copy is freed.
    OnDisable();
    _copy.reset();
}

bool BendDeformer::Capture() {
    MeshRenderer* r = GetComponent<MeshRenderer>();
    if (!r) {
        if (!_warned) Log::Warning("BendDeformer on '" + sceneObject().name() + "' has no MeshRenderer to bend");
        _warned = true;
        return false;
    }
    Mesh* shown = r->mesh();
    if (_copy && shown == _copy.get()) {  // already drawing ours
        r->drawHook(this);
        return true;
    }
    // Same renderer showing the same original: the existing copy is put back without copying
    // again.
    if (_copy && _renderer.get() == r && shown == _original.get()) {
        r->mesh(_copy.get());  // enabled again
        r->drawHook(this);
        return true;
    }
    if (!shown) {
        if (!_warned) Log::Warning("BendDeformer on '" + sceneObject().name() + "': its MeshRenderer has no mesh");
        _warned = true;
        return false;
    }
    // When the object's renderer has been replaced, the old one must stop calling this hook.
    if (MeshRenderer* before = _renderer.get(); before && before != r && before->drawHook() == this)
        before->drawHook(nullptr);
    _renderer = r;
    _original = shown;
    if (!_copy) _copy = std::make_unique<Mesh>();
    Mesh& copy = *_copy;
    // The Mesh object is reused when the source changes, so old contents go first and pointers
    // from deformedMesh() stay good until OnDestroy.
    copy.Clear();
    copy.name(shown->name() + " (bent)");
    copy.vertices(shown->vertices());
    copy.normals(shown->normals());
    copy.uv(shown->uv());
    copy.colors(shown->colors());
    for (int i = 0; i < shown->subMeshCount(); ++i) copy.SetIndices(shown->GetIndices(i), i);
    copy.MarkDynamic();
    r->mesh(_copy.get());
    r->drawHook(this);
    _dirty = true;
    return true;
}

bool BendDeformer::Captured() const {
    return _copy && _original && _renderer.get() == GetComponent<MeshRenderer>() &&
           (!_renderer || _renderer->mesh() == _copy.get());
}

void BendDeformer::CheckAxes() {
    if (_bendAxis == _alongAxis && !_warned) {
        Log::Error("BendDeformer on '" + sceneObject().name() + "': the bend axis and the bend direction are the same");
        _warned = true;
    }
}

// Said at once, not at the first draw (a headless run never draws).
void BendDeformer::OnLateUpdate() {
    if (!Captured()) Capture();
    CheckAxes();
}

void BendDeformer::Deform() {
    if (!Captured() && !Capture()) return;
    // The angle setter does not set _dirty, so a new angle is noticed by comparing it with the one
    // last applied.
    if (!_dirty && _appliedAngle == _angle) return;
    Rebend();
}

Mesh* BendDeformer::deformedMesh() {
    // While disabled, this returns the copy as it was last bent.
    if (_copy && isActiveAndEnabled()) Deform();
    return _copy.get();
}

void BendDeformer::Rebend() {
    Mesh* source = _original.get();
    if (!source || !_copy) return;
    _dirty = false;
    _appliedAngle = _angle;
    const std::vector<Vector3>& in = source->vertices();
    const std::vector<Vector3>& inNormals = source->normals();

    const float theta = _angle * Mathf::Deg2Rad;
    // A zero angle would make the radius below infinite, and equal axes leave no sideways
    // direction. These cases fall through with the original vertices.
    const bool straight = !std::isfinite(theta) || std::fabs(theta) < 1e-7f || _bendAxis == _alongAxis;
    CheckAxes();

    std::vector<Vector3>& vertices = _bentVertices;
    std::vector<Vector3>& normals = _bentNormals;
    vertices.assign(in.begin(), in.end());
    normals.assign(inNormals.begin(), inNormals.end());
    if (!straight) {
        const Vector3 along = Unit(_alongAxis);
        // The side the bend turns towards: `along` turned a quarter about the bend axis.
        Vector3 side = Quaternion::AngleAxis(90.0f, Unit(_bendAxis)) * along;
        // Rounding removes the rotation's small float residue, leaving an exact unit axis: Y and Z
        // give (1, 0, 0).
        side = Vector3(std::round(side.x), std::round(side.y), std::round(side.z));

        float from = _from, to = _to;
        if (_autoRange) {
            const Bounds& b = source->bounds();
            from = Vector3::Dot(b.min(), along);
            to = Vector3::Dot(b.max(), along);
        }
        if (to < from) std::swap(from, to);
        const float length = to - from;
        if (length > 1e-7f) {
            // A range of -1 to 1 pivots at 0; a range of 2 to 5 pivots at 2, its end nearest the
            // origin.
            const float pivot = Mathf::Clamp(0.0f, from, to);  // stays put
            const float radius = length / theta;               // signed
            for (std::size_t i = 0; i < vertices.size(); ++i) {
                const Vector3 v = in[i];
                const float s = Vector3::Dot(v, along);
                const float p = Vector3::Dot(v, side);
                const Vector3 rest = v - along * s - side * p;  // the part along the bend axis
                const float sc = Mathf::Clamp(s, from, to);
                // The turn grows evenly from the pivot: 90 degrees over -1 to 1 gives -45 at one
                // end and +45 at the other.
                const float phi = theta * (sc - pivot) / length;
                const float sn = std::sin(phi), cs = std::cos(phi);
                const float half = std::sin(phi * 0.5f);
                const Vector3 tangent = along * cs + side * sn;  // `along` turned by phi
                const Vector3 normal = side * cs - along * sn;   // `side` turned by phi
                // The arc point, written without the radius's large cancelling terms.
                const Vector3 onArc = along * (pivot + radius * sn) + side * (2.0f * radius * half * half);
                // Inside the range s equals sc and the tangent term vanishes; outside, it carries
                // the excess straight on from the end of the arc.
                vertices[i] = onArc + normal * p + tangent * (s - sc) + rest;
                if (i < normals.size()) {
                    const Vector3 n = inNormals[i];
                    const float na = Vector3::Dot(n, along), ns = Vector3::Dot(n, side);
                    // The normal gets the same turn as its vertex, and its part along the bend
                    // axis is kept.
                    normals[i] = tangent * na + normal * ns + (n - along * na - side * ns);
                }
            }
        }
    }
    _copy->SwapVertices(vertices);
    if (!normals.empty()) _copy->SwapNormals(normals);
}

}  // namespace platform
