/*
 * Keeps the program-wide list of enabled renderers, the frame counter behind isVisible and the
 * draw statistics. OnEnable and OnDisable add and remove a renderer, whose _registryIndex records
 * its place in the list. A material stays shared until material() or materialAt() puts a copy
 * owned by this renderer in its slot.
 */
#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/scene/scene_object.h"

namespace platform {

std::int64_t Renderer::s_renderFrame = 0;

void Renderer::BeginRenderedFrame() { ++s_renderFrame; }

namespace {
std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> list;
    return list;
}
RenderStats g_stats;
}  // namespace

namespace detail {
RenderStats& MutableStats() { return g_stats; }
void CountDraw(int triangles) {
    ++g_stats.drawCalls;
    g_stats.triangles += triangles;
}
}  // namespace detail

// The plane normals must point into the view. r is the box's reach along a normal: with normal (1,
// 0, 0), distance 0 and extents (2, 1, 1) it is 2, so a centre at x = -3 is culled and one at x =
// -1 is kept. A box outside near a corner of the frustum can still pass.
bool CameraView::Visible(const Bounds& b) const {
    for (const Plane& p : frustum) {
        const Vector3 n = p.normal;
        const float r = b.extents.x * std::fabs(n.x) + b.extents.y * std::fabs(n.y) + b.extents.z * std::fabs(n.z);
        if (Vector3::Dot(n, b.center) + p.distance < -r) return false;
    }
    return true;
}

void Renderer::Describe(TypeBuilder<Renderer>& t) {
    t.Field("_materials", &Renderer::_materials).Field("_sortingOrder", &Renderer::sortingOrder);
}

Renderer::~Renderer() {
    for (Material* m : _owned) delete m;
    _owned.clear();
    Unregister();
}

const RenderStats& Renderer::Stats() { return g_stats; }

const std::vector<Renderer*>& Renderer::All() { return Registry(); }

void Renderer::OnEnable() { Register(); }
void Renderer::OnDisable() { Unregister(); }

void Renderer::Register() {
    if (_registryIndex >= 0) return;
    auto& r = Registry();
    _registryIndex = static_cast<int>(r.size());
    r.push_back(this);
}

void Renderer::Unregister() {
    if (_registryIndex < 0) return;
    auto& r = Registry();
    const auto i = static_cast<std::size_t>(_registryIndex);
    if (i < r.size() && r[i] == this) {
        // The last entry fills the gap: removing A from [A, B, C] leaves [C, B], with C's index
        // now 0. The order of All() therefore changes, and a loop over it must not disable
        // renderers. When this is itself the last entry, the reset to -1 below has to come after
        // the index assignment.
        r[i] = r.back();
        r[i]->_registryIndex = _registryIndex;
        r.pop_back();
    }
    _registryIndex = -1;
}

void Renderer::MarkVisible() { _visibleFrame = s_renderFrame; }

Material* Renderer::sharedMaterial() const { return _materials.empty() ? nullptr : _materials[0].get(); }

void Renderer::sharedMaterial(Material* value) {
    if (_materials.empty()) _materials.resize(1);
    _materials[0] = value;
}

void Renderer::sharedMaterials(const std::vector<Material*>& value) {
    _materials.clear();
    for (Material* m : value) _materials.emplace_back(m);
}

Material* Renderer::material() { return materialAt(0); }

Material* Renderer::materialAt(int index) {
    if (index < 0) return nullptr;
    if (static_cast<int>(_materials.size()) <= index) _materials.resize(static_cast<std::size_t>(index) + 1);
    Material* current = _materials[static_cast<std::size_t>(index)].get();
    // A copy made earlier is handed back, so repeated calls do not pile up materials; an empty
    // slot gets a new Lit material instead.
    if (current && std::find(_owned.begin(), _owned.end(), current) != _owned.end()) return current;
    Material* copy = current ? Material::Copy(*current) : new Material("Lit");
    copy->name((current ? current->name() : std::string("Default")) + " (Instance)");
    _owned.push_back(copy);
    _materials[static_cast<std::size_t>(index)] = copy;
    return copy;
}

Bounds Renderer::bounds() const { return Bounds{transform().position(), Vector3::zero()}; }

void Renderer::Collect(const CameraView&, std::vector<DrawItem>&) {}

}  // namespace platform
