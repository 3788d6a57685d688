/*
 * Turns strings into textured glyph quads cut from a font atlas and draws them in pixels of the
 * current pass or on a plane in the world. Layout measures and anchors the rectangle, BuildQuads
 * fills it with glyphs, and the draw goes out with the material kept for that atlas. Immediate,
 * world and batched drawing share one static vertex buffer, so each clears it first and is done
 * with it before the next begins. A TextMesh queues itself as a custom item during collection, and
 * neighbouring items with the same atlas material are later merged.
 */
#include "platform/render/text_renderer.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/render/gl.h"
#include "platform/scene/scene_object.h"

namespace platform {

namespace {
// Clearing keeps the vector's capacity, so once it has grown, later strings build without
// allocating. Its contents last only until the next text draw.
std::vector<detail::DynamicVertex>& Scratch() {
    static std::vector<detail::DynamicVertex> v;
    return v;
}

Font* Resolve(Font* f) {
    if (f) return f;
    // Static, so a missing font is logged once and not for every string of every frame.
    static bool reported = false;
    Font* d = Font::Default();
    if (!d && !reported) {
        reported = true;
        Log::Error("No default font: text is not drawn");
    }
    return d;
}

// Horizontal (0 left, 0.5 centre, 1 right) and vertical (0 bottom ... 1 top) anchor factors.
void Factors(TextAnchor a, float& fx, float& fy) {
    // Relies on the enum's order: three per row, left to right, top row first. MiddleRight is 5,
    // so 5 % 3 = 2 gives fx 1 and 5 / 3 = 1 gives fy 0.5.
    const int i = static_cast<int>(a);
    fx = static_cast<float>(i % 3) * 0.5f;
    fy = 1.0f - static_cast<float>(i / 3) * 0.5f;
}

// Width of the line starting at byte `i`.
float LineWidth(const Font& font, std::string_view text, std::size_t i, float size) {
    float w = 0;
    std::uint32_t previous = 0;
    while (i < text.size()) {
        // NextCodepoint moves `i` past the character it reads; the loop has no other step.
        const std::uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') break;
        if (cp == '\r') continue;
        w += font.Advance(cp, previous, size);
        previous = cp;
    }
    return w;
}
}  // namespace

// `position` is the anchor point, so the box is moved back by the anchor's share of its size: a
// 100 x 20 text anchored MiddleCenter at (50, 50) starts at (0, 40). Without a font the result is
// an empty rectangle at `position`.
Rect TextRenderer::Layout(std::string_view text, Vector2 position, const TextStyle& style) {
    Font* font = Resolve(style.font);
    if (!font) return Rect(position.x, position.y, 0, 0);
    const Vector2 size = font->MeasureText(text, style.size);
    float fx = 0, fy = 0;
    Factors(style.anchor, fx, fy);
    return Rect(position.x - size.x * fx, position.y - size.y * fy, size.x, size.y);
}

Texture2D* TextRenderer::AtlasTexture(Font* font, float size) {
    font = Resolve(font);
    if (!font) return nullptr;
    Font::Atlas* a = font->AtlasFor(size);
    return a ? a->texture.get() : nullptr;
}

Material& TextRenderer::MaterialFor(Texture2D* atlas) {
    // One material per atlas, so that text of one size batches and never re-binds state.
    static std::unordered_map<Texture2D*, std::unique_ptr<Material>> materials;
    // The map owns each material through a pointer, so the address that Collect puts in a draw
    // item stays valid when later atlases make the map grow.
    auto& m = materials[atlas];
    if (!m) {
        m = std::make_unique<Material>("Text");
        m->name("Text");
        m->mainTexture(atlas);
    }
    return *m;
}

int TextRenderer::BuildQuads(std::string_view text, Vector2 position, const TextStyle& style,
                             std::vector<detail::DynamicVertex>& out, float pixelSizeForAtlas) {
    Font* font = Resolve(style.font);
    if (!font || style.size <= 0) return 0;
    Font::Atlas* atlas = font->AtlasFor(pixelSizeForAtlas > 0 ? pixelSizeForAtlas : style.size);
    if (!atlas) return 0;
    // Glyph boxes are in atlas pixels and this brings them to the style's units: size 16 from an
    // atlas of pixelSize 64 gives 0.25.
    const float scale = style.size / static_cast<float>(atlas->pixelSize);
    const Rect box = Layout(text, position, style);
    float fx = 0, fy = 0;
    Factors(style.anchor, fx, fy);
    const Color c = style.color;
    // y grows upwards, so the first baseline lies one ascent below the top of the box and later
    // lines subtract from it.
    float baseline = box.yMax() - font->ascent(style.size);
    // Each line is aligned within the widest one: in a box 100 wide, a centred line of 60 starts
    // 20 from the left.
    float pen = box.x + (box.width - LineWidth(*font, text, 0, style.size)) * fx;
    std::uint32_t previous = 0;
    int quads = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            baseline -= font->lineHeight(style.size);
            // `i` is already past the line break here, so this measures the line about to be
            // placed. Resetting `previous` keeps kerning from reaching across the break.
            pen = box.x + (box.width - LineWidth(*font, text, i, style.size)) * fx;
            previous = 0;
            continue;
        }
        if (cp == '\r') continue;
        // The difference of the two advances is the kerning alone. If the kerned advance is 9 and
        // the plain one 10, the glyph is drawn 1 unit further left and the pen then moves on by 9.
        const float kernedPen =
            pen + (previous ? font->Advance(cp, previous, style.size) - font->Advance(cp, 0, style.size) : 0);
        const Font::Glyph* g = atlas->Find(cp);
        // Characters without a glyph or with an empty box add no quad, yet still move the pen
        // below.
        if (g && g->x1 > g->x0 && cp != ' ') {
            const float x0 = kernedPen + g->x0 * scale, x1 = kernedPen + g->x1 * scale;
            const float y0 = baseline + g->y0 * scale, y1 = baseline + g->y1 * scale;
            // Corners go round from the bottom left: bottom right, top right, top left. Each quad
            // must add exactly four vertices, as the draw is told only the number of quads.
            out.push_back({x0, y0, 0, 0, 0, -1, g->u0, g->v0, c.r, c.g, c.b, c.a});
            out.push_back({x1, y0, 0, 0, 0, -1, g->u1, g->v0, c.r, c.g, c.b, c.a});
            out.push_back({x1, y1, 0, 0, 0, -1, g->u1, g->v1, c.r, c.g, c.b, c.a});
            out.push_back({x0, y1, 0, 0, 0, -1, g->u0, g->v1, c.r, c.g, c.b, c.a});
            ++quads;
        }
        pen += font->Advance(cp, previous, style.size);
        previous = cp;
    }
    return quads;
}

Rect TextRenderer::Draw(std::string_view text, Vector2 position, const TextStyle& style) {
    const Rect box = Layout(text, position, style);
    // Without a GPU the box is still returned, so callers that place things by it get the same
    // layout.
    if (!gpu::Available()) return box;
    auto& v = Scratch();
    v.clear();
    const int quads = BuildQuads(text, position, style, v);
    if (quads == 0) return box;
    Texture2D* atlas = AtlasTexture(style.font, style.size);
    if (!atlas) return box;
    const Vector2 pass = Graphics::currentPassSize();
    // The pixel view replaces the camera's, which has to be put back afterwards or whatever the
    // camera draws next would be placed in pixels.
    const bool inCamera = Graphics::currentView() != nullptr;
    detail::BindPixelView(static_cast<int>(pass.x), static_cast<int>(pass.y));
    glDisable(GL_DEPTH_TEST);
    detail::DrawDynamicQuads(MaterialFor(atlas), v.data(), quads);
    glEnable(GL_DEPTH_TEST);
    if (inCamera) detail::RestoreCameraView();
    return box;
}

void TextRenderer::DrawWorld(std::string_view text, const Matrix4x4& model, const TextStyle& style) {
    if (!gpu::Available() || !Graphics::currentView()) return;
    auto& v = Scratch();
    v.clear();
    // World text is drawn from a 64 px atlas: sharp at the sizes it is seen at.
    const int quads = BuildQuads(text, Vector2(0, 0), style, v, 64);
    if (quads == 0) return;
    // The size must equal the one given to BuildQuads, since the quads' texture coordinates belong
    // to that atlas only.
    Texture2D* atlas = AtlasTexture(style.font, 64);
    if (!atlas) return;
    detail::DrawDynamicQuads(MaterialFor(atlas), v.data(), quads, model);
}

// ---- TextMesh ------------------------------------------------------------------------

void TextMesh::Describe(TypeBuilder<TextMesh>& t) {
    t.Field("_text", &TextMesh::_text)
        .Field("_color", &TextMesh::_color)
        .Field("_characterSize", &TextMesh::_size)
        .Field("_anchor", &TextMesh::_anchor)
        .Field("_bold", &TextMesh::_bold)
        .Field("_font", &TextMesh::_font);
}

TextMesh::TextMesh() = default;

// A font set explicitly wins; `_bold` only chooses between the built-in ones.
Font* TextMesh::font() const {
    if (Font* f = _font.get()) return f;
    return _bold ? Font::Bold() : Font::Default();
}

Bounds TextMesh::bounds() const {
    TextStyle s;
    s.font = font();
    s.size = _size;
    s.anchor = _anchor;
    const Rect r = TextRenderer::Layout(_text, Vector2(0, 0), s);
    const Bounds local = Bounds::FromMinMax({r.xMin(), r.yMin(), -0.01f}, {r.xMax(), r.yMax(), 0.01f});
    const Matrix4x4& m = transform().localToWorldMatrix();
    // Starts as a point at the transformed centre, not as a default box, so that the world origin
    // is not drawn into the bounds.
    Bounds world{m.MultiplyPoint3x4(local.center), Vector3::zero()};
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of `i` picks the side and bit 1 the edge: i = 2 is the left end of the top edge.
        // Transforming corners keeps the box right when the object is rotated.
        const Vector3 corner(i & 1 ? r.xMax() : r.xMin(), i & 2 ? r.yMax() : r.yMin(), 0);
        world.Encapsulate(m.MultiplyPoint3x4(corner));
    }
    return world;
}

void TextMesh::Collect(const CameraView& view, std::vector<DrawItem>& out) {
    if (_text.empty()) return;
    const Bounds b = bounds();
    if (!view.Visible(b)) return;
    MarkVisible();
    DrawItem item;
    item.custom = this;
    item.queue = kTransparentQueue;
    // Distance along the view direction, not the straight line to the camera.
    item.depth = Vector3::Dot(b.center - view.position, view.forward);
    item.material = &TextRenderer::MaterialFor(TextRenderer::AtlasTexture(font(), 64));
    out.push_back(item);
}

// Returns how many items it dealt with, counting from 1 because the first is always included.
// Equal materials mean equal atlases, so this label's atlas serves the whole run.
int TextMesh::DrawCustomRun(const CameraView& view, const DrawItem* items, int count) {
    int n = 1;
    while (n < count && items[n].custom && items[n].material == items[0].material &&
           dynamic_cast<TextMesh*>(items[n].custom))
        ++n;
    if (n == 1 || !gpu::Available() || !Graphics::currentView()) {
        DrawCustom(view, items[0]);
        return 1;
    }
    Texture2D* atlas = TextRenderer::AtlasTexture(font(), 64);
    // Nothing can be drawn without an atlas, but the run still counts as handled.
    if (!atlas) return n;
    // Every label's quads in world space, in the items' (back to front) order.
    auto& v = Scratch();
    v.clear();
    int quads = 0;
    for (int i = 0; i < n; ++i) {
        auto* label = static_cast<TextMesh*>(items[i].custom);
        TextStyle s;
        s.font = label->font();
        s.size = label->_size;
        s.color = label->_color;
        s.anchor = label->_anchor;
        // Marks where this label's vertices begin, so that its matrix moves only its own and not
        // those of labels added before. The draw after the loop therefore needs no model matrix.
        const std::size_t first = v.size();
        quads += TextRenderer::BuildQuads(label->_text, Vector2(0, 0), s, v, 64);
        const Matrix4x4& m = label->transform().localToWorldMatrix();
        for (std::size_t k = first; k < v.size(); ++k) {
            const Vector3 p = m.MultiplyPoint3x4(Vector3(v[k].x, v[k].y, v[k].z));
            v[k].x = p.x;
            v[k].y = p.y;
            v[k].z = p.z;
        }
    }
    if (quads > 0) detail::DrawDynamicQuads(TextRenderer::MaterialFor(atlas), v.data(), quads);
    return n;
}

void TextMesh::DrawCustom(const CameraView&, const DrawItem&) {
    TextStyle s;
    s.font = font();
    s.size = _size;
    s.color = _color;
    s.anchor = _anchor;
    // Building around (0, 0) puts the anchor point on the object's origin.
    TextRenderer::DrawWorld(_text, transform().localToWorldMatrix(), s);
}

}  // namespace platform
