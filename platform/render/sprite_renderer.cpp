/*
 * Draws two kinds of flat geometry: a textured quad for a sprite, and a ribbon that follows a
 * moving object. Each renderer's Collect culls against the view and queues a DrawItem that points
 * back at the renderer, and DrawCustom later builds the vertices from that item. The trail also
 * keeps a ring buffer of timed points, which OnLateUpdate trims and extends before bounds and
 * drawing read it. Renderers without a material of their own share one default material per kind.
 */
#include "platform/render/sprite_renderer.h"

#include <algorithm>
#include <memory>

#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

namespace platform {

namespace {
// Made on the first call, then the same object each time. DrawCustom compares addresses with it to
// tell the default material from one set by the user.
Material& SpriteMaterial() {
    static std::unique_ptr<Material> m;
    if (!m) {
        m = std::make_unique<Material>("Sprite");
        m->name("Default-Sprite");
    }
    return *m;
}
Material& TrailMaterial() {
    static std::unique_ptr<Material> m;
    if (!m) {
        m = std::make_unique<Material>("Particle");
        m->name("Default-Trail");
    }
    return *m;
}
}  // namespace

// ---- SpriteRenderer -------------------------------------------------------------------

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
    t.Base<Renderer>()
        .Field("_sprite", &SpriteRenderer::_sprite)
        .Field("_color", &SpriteRenderer::color)
        .Field("_flipX", &SpriteRenderer::flipX)
        .Field("_flipY", &SpriteRenderer::flipY)
        .Field("_pixelsPerUnit", &SpriteRenderer::pixelsPerUnit);
}

// Without a sprite the quad counts as 1 by 1. A pixelsPerUnit of zero or less falls back to 100,
// which avoids dividing by zero: a 200 by 50 texture then gives 2 by 0.5.
Vector2 SpriteRenderer::size() const {
    Texture* t = _sprite.get();
    if (!t) return {1, 1};
    const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    return {static_cast<float>(t->width()) / ppu, static_cast<float>(t->height()) / ppu};
}

// The small z value gives the flat quad some thickness before the box is transformed to world
// space.
Bounds SpriteRenderer::bounds() const {
    const Vector2 s = size();
    return TransformBounds(Bounds{Vector3::zero(), Vector3(s.x * 0.5f, s.y * 0.5f, 0.01f)},
                           transform().localToWorldMatrix());
}

void SpriteRenderer::Collect(const CameraView& view, std::vector<DrawItem>& out) {
    if (!_sprite) return;
    const Bounds b = bounds();
    if (!view.Visible(b)) return;
    MarkVisible();
    DrawItem item;
    item.custom = this;
    item.material = sharedMaterial() ? sharedMaterial() : &SpriteMaterial();
    item.queue = item.material->renderQueue();
    // Depth is measured along the view direction, not as straight distance: with the camera at the
    // origin looking along +z, a centre at (3, 0, 10) has depth 10.
    item.depth = Vector3::Dot(b.center - view.position, view.forward);
    out.push_back(item);
}

void SpriteRenderer::DrawCustom(const CameraView&, const DrawItem& item) {
    Material& m = *item.material;
    // The default material is shared between sprites, so it must get this sprite's texture right
    // before the draw. A material set by the user keeps its own texture.
    if (&m == &SpriteMaterial()) m.mainTexture(_sprite.get());
    const Vector2 s = size();
    const float hx = s.x * 0.5f, hy = s.y * 0.5f;
    // Flipping swaps the texture coordinates and leaves the corners alone: with flipX, u0 is 1 and
    // u1 is 0, so the winding and the normal stay the same.
    const float u0 = flipX ? 1.0f : 0.0f, u1 = 1.0f - u0, v0 = flipY ? 1.0f : 0.0f, v1 = 1.0f - v0;
    const Color c = color;
    const detail::DynamicVertex v[4] = {
        {-hx, -hy, 0, 0, 0, -1, u0, v0, c.r, c.g, c.b, c.a},
        {hx, -hy, 0, 0, 0, -1, u1, v0, c.r, c.g, c.b, c.a},
        {hx, hy, 0, 0, 0, -1, u1, v1, c.r, c.g, c.b, c.a},
        {-hx, hy, 0, 0, 0, -1, u0, v1, c.r, c.g, c.b, c.a},
    };
    detail::DrawDynamicQuads(m, v, 1, transform().localToWorldMatrix());
}

// ---- TrailRenderer --------------------------------------------------------------------

void TrailRenderer::Describe(TypeBuilder<TrailRenderer>& t) {
    t.Base<Renderer>()
        .Field("_time", &TrailRenderer::time)
        .Field("_startWidth", &TrailRenderer::startWidth)
        .Field("_endWidth", &TrailRenderer::endWidth)
        .Field("_startColor", &TrailRenderer::startColor)
        .Field("_endColor", &TrailRenderer::endColor)
        .Field("_minVertexDistance", &TrailRenderer::minVertexDistance)
        .Field("_emitting", &TrailRenderer::emitting);
}

// Index 0 is the oldest point. An index out of range gives the zero vector, which can't be told
// apart from a point at the origin.
Vector3 TrailRenderer::GetPosition(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _count) return Vector3::zero();
    return At(static_cast<std::size_t>(index)).position;
}

void TrailRenderer::OnEnable() {
    Renderer::OnEnable();
    // A full trail has 256 points plus the object's position, which makes 256 quads or 1024
    // vertices, so drawing never has to grow the buffer.
    _vertices.reserve(kMaxPoints * 4);
}

// Dropping the points here keeps a trail that is enabled again elsewhere from stretching back to
// its old place.
void TrailRenderer::OnDisable() {
    Renderer::OnDisable();
    Clear();
}

void TrailRenderer::OnLateUpdate() {
    const double now = Time::time();
    // Drop expired points from the old end.
    while (_count > 0 && now - At(0).born > static_cast<double>(time)) {
        // Points are stored in order of birth, so the loop can stop at the first one still alive.
        // Moving the head frees the slot without copying anything.
        _head = (_head + 1) % kMaxPoints;
        --_count;
    }
    // Checked after the expiry above, so a trail that stops emitting still shrinks away.
    if (!emitting) return;
    const Vector3 here = transform().position();
    if (_count > 0 && Vector3::Distance(At(_count - 1).position, here) < minVertexDistance) return;
    if (_count == kMaxPoints) {  // full: the oldest gives way
        _head = (_head + 1) % kMaxPoints;
        --_count;
    }
    // The slot just past the newest point. With head 0 and 256 points, the step above leaves head
    // 1 and count 255, so the new point lands in slot 0, which was just freed.
    Point& p = _points[(_head + _count) % kMaxPoints];
    p.position = here;
    p.born = now;
    ++_count;
}

Bounds TrailRenderer::bounds() const {
    if (_count == 0) return Renderer::bounds();
    Bounds b{At(0).position, Vector3::zero()};
    for (std::size_t i = 0; i < _count; ++i) b.Encapsulate(At(i).position);
    // The ribbon ends at the object, which may have moved on since the last stored point.
    b.Encapsulate(transform().position());
    // The ribbon reaches sideways from its points, so the box grows by the larger of the two
    // widths.
    b.Expand(std::max(startWidth, endWidth));
    return b;
}

void TrailRenderer::Collect(const CameraView& view, std::vector<DrawItem>& out) {
    if (_count < 1) return;
    const Bounds b = bounds();
    if (!view.Visible(b)) return;
    MarkVisible();
    DrawItem item;
    item.custom = this;
    item.material = sharedMaterial() ? sharedMaterial() : &TrailMaterial();
    item.queue = item.material->renderQueue();
    item.depth = Vector3::Dot(b.center - view.position, view.forward);
    out.push_back(item);
}

void TrailRenderer::DrawCustom(const CameraView& view, const DrawItem& item) {
    // The trail runs from the oldest point to the object's current position.
    const Vector3 head = transform().position();
    // The extra point is the object itself, so a single stored point is enough for one segment.
    const std::size_t n = _count + 1;
    if (n < 2) return;
    auto point = [&](std::size_t i) { return i < _count ? At(i).position : head; };
    const double now = Time::time();
    _vertices.clear();
    Vector3 prevL, prevR;
    Color prevC;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 p = point(i);
        // The direction comes from the neighbours on both sides, which smooths the corners; the
        // two ends use themselves in place of the missing neighbour.
        const Vector3 a = point(i == 0 ? 0 : i - 1), b = point(i + 1 < n ? i + 1 : i);
        Vector3 along = b - a;
        if (along.sqrMagnitude() < 1e-10f) along = Vector3::forward();
        const Vector3 toCamera = view.position - p;
        Vector3 side = Vector3::Cross(along, toCamera).normalized();
        // The cross product vanishes when the ribbon points straight at the camera, so a fixed
        // side is used.
        if (side == Vector3::zero()) side = Vector3::right();
        // 0 at the newest end (the object), 1 at the oldest.
        const float age = i < _count ? static_cast<float>((now - At(i).born) / std::max(time, 1e-3f)) : 0.0f;
        // The lerps below don't clamp, so t must stay in 0..1. With the default values, a point
        // 0.5 s old gets width 0.25 and alpha 0.5.
        const float t = Mathf::Clamp01(age);
        const float width = Mathf::LerpUnclamped(startWidth, endWidth, t);
        const Color c = Color::LerpUnclamped(startColor, endColor, t);
        const Vector3 l = p - side * (width * 0.5f), r = p + side * (width * 0.5f);
        // The first point only records its edges; each later one closes a quad with the point
        // before it. Three points give two quads, and v runs 0 to 1 over each quad.
        if (i > 0) {
            _vertices.push_back({prevL.x, prevL.y, prevL.z, 0, 1, 0, 0, 0, prevC.r, prevC.g, prevC.b, prevC.a});
            _vertices.push_back({prevR.x, prevR.y, prevR.z, 0, 1, 0, 1, 0, prevC.r, prevC.g, prevC.b, prevC.a});
            _vertices.push_back({r.x, r.y, r.z, 0, 1, 0, 1, 1, c.r, c.g, c.b, c.a});
            _vertices.push_back({l.x, l.y, l.z, 0, 1, 0, 0, 1, c.r, c.g, c.b, c.a});
        }
        prevL = l;
        prevR = r;
        prevC = c;
    }
    // The vertices are already in world space, so no matrix is passed.
    detail::DrawDynamicQuads(*item.material, _vertices.data(), static_cast<int>(_vertices.size() / 4));
}

}  // namespace platform
