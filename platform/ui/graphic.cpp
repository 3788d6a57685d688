/*
 * Builds the vertices for images and text in the local space of their rectangles, and supplies the
 * texture to draw them with. Populate appends quads to a shared output list and mainTexture names
 * the texture; for text, the texture is chosen during Populate, so that call has to come first.
 * Text also caches its wrapped string and fitted size, which Refresh recomputes when the inputs it
 * compares have changed.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_geometry.h"

namespace platform {

namespace {
// Appends four vertices and no indices, so corners must be passed in order around the outline; a
// full rectangle starts at its lower left.
void PushQuad(std::vector<detail::DynamicVertex>& out, const Vector2 p[4], const Vector2 uv[4], const Color& c) {
    for (int i = 0; i < 4; ++i) out.push_back({p[i].x, p[i].y, 0, 0, 0, -1, uv[i].x, uv[i].y, c.r, c.g, c.b, c.a});
}
}  // namespace

// ---- Graphic ----------------------------------------------------------------------------

void Graphic::Describe(TypeBuilder<Graphic>& t) {
    t.Field("_color", &Graphic::_color).Field("_raycastTarget", &Graphic::_raycastTarget);
}

// Null when the object has a plain Transform, so callers check it.
RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(&transform()); }

// The nearest enabled canvas, starting at this object itself. Disabled ones are skipped, and the
// result may be a nested canvas rather than the root.
Canvas* Graphic::canvas() const {
    for (const Transform* t = &transform(); t; t = t->parent()) {
        if (Canvas* c = t->sceneObject().GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

// Tests the rectangle alone, not what is drawn in it, so see-through areas are hit too.
bool Graphic::Raycast(Vector2 screenPoint, Camera* eventCamera) const {
    const RectTransform* rt = rectTransform();
    return rt && UiGeometry::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

// ---- Image ------------------------------------------------------------------------------

void ui::Image::Describe(TypeBuilder<ui::Image>& t) {
    t.Base<Graphic>()
        .Field("_sprite", &ui::Image::_sprite)
        .Field("_type", &ui::Image::_type)
        .Field("_fillMethod", &ui::Image::_fillMethod)
        .Field("_fillAmount", &ui::Image::_fillAmount)
        .Field("_fillOrigin", &ui::Image::_fillOrigin)
        .Field("_fillClockwise", &ui::Image::_fillClockwise);
}

void ui::Image::fillAmount(float value) { _fillAmount = Mathf::Clamp01(value); }

Texture* ui::Image::mainTexture() const {
    if (Texture2D* s = _sprite.get()) return s;
    return Texture2D::whiteTexture();
}

void ui::Image::Populate(std::vector<detail::DynamicVertex>& out, float) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    // Also keeps uvOf from dividing by zero.
    if (r.width <= 0 || r.height <= 0) return;
    const Color& c = _color;
    // Texture coordinates follow the position in the full rectangle, so a partial fill crops the
    // sprite instead of squeezing it: a quarter fill from the left shows u from 0 to 0.25.
    auto uvOf = [&](Vector2 p) { return Vector2((p.x - r.x) / r.width, (p.y - r.y) / r.height); };
    auto quad = [&](float x0, float y0, float x1, float y1) {
        const Vector2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        const Vector2 uv[4] = {uvOf(p[0]), uvOf(p[1]), uvOf(p[2]), uvOf(p[3])};
        PushQuad(out, p, uv, c);
    };
    // Clamped again because the registered field can hold a value that did not pass through the
    // setter.
    const float fill = Mathf::Clamp01(_fillAmount);
    if (_type == ImageType::Simple) {
        quad(r.xMin(), r.yMin(), r.xMax(), r.yMax());
        return;
    }
    if (fill <= 0) return;
    switch (_fillMethod) {
        case FillMethod::Horizontal:
            // Origin 1 fills from the right, any other value from the left. For a rectangle from x
            // 0 to 200 at 0.25, that is 150 to 200 or 0 to 50.
            if (_fillOrigin == 1) quad(r.xMax() - r.width * fill, r.yMin(), r.xMax(), r.yMax());
            else quad(r.xMin(), r.yMin(), r.xMin() + r.width * fill, r.yMax());
            return;
        case FillMethod::Vertical:
            if (_fillOrigin == 1) quad(r.xMin(), r.yMax() - r.height * fill, r.xMax(), r.yMax());
            else quad(r.xMin(), r.yMin(), r.xMax(), r.yMin() + r.height * fill);
            return;
        case FillMethod::Radial360: break;
    }
    // Radial: the sweep is measured in the rectangle squashed to a square, so a quarter
    // of the amount covers a quarter of the area whatever the rectangle's shape.
    const Vector2 centre = r.center();
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // The point where a ray at this angle leaves the rectangle. Dividing by the larger component
    // pushes the direction out to the edge of a unit square, and the half sizes stretch it back.
    // In a 200 by 100 rectangle, 45 degrees gives the corner (100, 50) from the centre. The
    // divisor is never below about 0.7.
    auto boundary = [&](float degrees) {
        const float a = degrees * Mathf::Deg2Rad;
        const float cx = std::cos(a), cy = std::sin(a);
        const float m = std::max(std::fabs(cx), std::fabs(cy));
        return Vector2(centre.x + cx / m * hw, centre.y + cy / m * hh);
    };
    // Start angles counter-clockwise from the right: origin 0 is the bottom, 1 the right, 2 the
    // top and 3 the left. Other values are clamped to this range.
    static const float kStart[4] = {-90, 0, 90, 180};
    const float start = kStart[std::clamp(_fillOrigin, 0, 3)];
    const float dir = _fillClockwise ? -1.0f : 1.0f;
    const float sweep = fill * 360.0f;
    // Points along the sweep: its ends and every corner (at 45 + k*90 degrees) inside it.
    float steps[6];
    // Six slots are just enough: both ends and four corners, as in a full circle.
    int n = 0;
    steps[n++] = 0;
    for (int k = 0; k < 4; ++k) {
        const float corner = 45.0f + 90.0f * static_cast<float>(k);
        float along = (corner - start) * dir;
        // Wraps the distance into 0 up to 360, since fmod keeps the sign of a negative value.
        // Starting at the top and going clockwise, the corner at 135 degrees gives -45, which
        // becomes 315.
        along = std::fmod(std::fmod(along, 360.0f) + 360.0f, 360.0f);
        // Corners exactly at either end are left out, as they would add triangles with no area.
        if (along > 0 && along < sweep) steps[n++] = along;
    }
    // Corners can come out of order: from the top going clockwise they are 45, 315, 225, 135. The
    // leading 0 stays in place.
    for (int i = 2; i < n; ++i)  // at most four corners: an insertion sort
        for (int j = i; j > 1 && steps[j] < steps[j - 1]; --j) std::swap(steps[j], steps[j - 1]);
    steps[n++] = sweep;
    // One triangle per pair of neighbouring points. A quarter clockwise from the top has steps 0,
    // 45 and 90: top middle to upper right corner, then on to the right middle. Without the corner
    // step a single triangle would cut it off.
    for (int i = 0; i + 1 < n; ++i) {
        const Vector2 a = boundary(start + dir * steps[i]);
        const Vector2 b = boundary(start + dir * steps[i + 1]);
        // A triangle as a quad whose last two corners meet.
        const Vector2 p[4] = {centre, a, b, b};
        const Vector2 uv[4] = {uvOf(centre), uvOf(a), uvOf(b), uvOf(b)};
        PushQuad(out, p, uv, c);
    }
}

// ---- Text -------------------------------------------------------------------------------

void Text::Describe(TypeBuilder<Text>& t) {
    t.Base<Graphic>()
        .Field("_text", &Text::_text)
        .Field("_font", &Text::_font)
        .Field("_fontSize", &Text::_fontSize)
        .Field("_alignment", &Text::_alignment)
        .Field("_wrap", &Text::_wrap)
        .Field("_bestFit", &Text::_bestFit)
        .Field("_minSize", &Text::_minSize)
        .Field("_maxSize", &Text::_maxSize);
}

// Labels let pointer hits through to what lies beneath them unless this is turned on.
Text::Text() { _raycastTarget = false; }

Font* Text::font() const {
    if (Font* f = _font.get()) return f;
    return Font::Default();
}

namespace {
// Breaks paragraphs into lines no wider than `width` at spaces (a word longer than a
// line stays whole on its own line).
std::string Wrap(const Font& font, const std::string& text, float size, float width) {
    // Runs of spaces shrink to one and leading spaces vanish, because an empty word is never
    // added. Bytes other than space and newline are copied as they are, so multi-byte UTF-8
    // characters survive.
    std::string out, line, word;
    auto flushWord = [&]() {
        if (word.empty()) return;
        if (line.empty()) {
            line = word;
        } else {
            const std::string candidate = line + " " + word;
            if (font.MeasureText(candidate, size).x <= width) {
                line = candidate;
            } else {
                out += line;
                out += '\n';
                line = word;
            }
        }
        word.clear();
    };
    for (char ch : text) {
        if (ch == ' ') {
            flushWord();
        } else if (ch == '\n') {
            // The pending word belongs to the paragraph that ends here and may itself wrap, so it
            // goes in before the line is written.
            flushWord();
            out += line;
            out += '\n';
            line.clear();
        } else {
            word += ch;
        }
    }
    flushWord();
    out += line;
    return out;
}
}  // namespace

void Text::Refresh() {
    const RectTransform* rt = rectTransform();
    const Rect r = rt ? rt->rect() : Rect();
    Font* f = font();
    if (_shownFor == _text && _shownForSize == _fontSize && _shownForWidth == r.width && _shownForHeight == r.height &&
        _shownForWrap == _wrap && _shownForFit == _bestFit && _shownForFont == f)
        return;
    _shownFor = _text;
    _shownForSize = _fontSize;
    _shownForWidth = r.width;
    _shownForHeight = r.height;
    _shownForWrap = _wrap;
    _shownForFit = _bestFit;
    _shownForFont = f;
    // These stay as the result when there is no font: the raw text at its set size.
    _shownSize = _fontSize;
    _shown = _text;
    if (!f) return;
    auto layout = [&](float size) { return _wrap ? Wrap(*f, _text, size, r.width) : _text; };
    if (_bestFit) {
        const float lo = std::max(1.0f, std::min(_minSize, _maxSize));
        float size = std::max(lo, _maxSize);
        // Tries sizes from the largest down in steps of 1, wrapping anew each time because line
        // breaks depend on the size. With limits 10 and 40 it measures 40 to 11, then takes 10
        // unmeasured, so text may still overflow at the smallest size. _fontSize plays no part
        // here.
        for (; size > lo; size -= 1.0f) {
            const std::string s = layout(size);
            const Vector2 m = f->MeasureText(s, size);
            if (m.x <= r.width && m.y <= r.height) break;
        }
        _shownSize = size;
    }
    _shown = layout(_shownSize);
}

const std::string& Text::displayedText() {
    Refresh();
    return _shown;
}

float Text::displayedSize() {
    Refresh();
    return _shownSize;
}

void Text::Populate(std::vector<detail::DynamicVertex>& out, float pixelsPerUnit) {
    const RectTransform* rt = rectTransform();
    // Cleared first, so mainTexture returns null when there is nothing to draw.
    _atlas = nullptr;
    if (!rt || _text.empty()) return;
    Refresh();
    const Rect r = rt->rect();
    // Relies on the alignment values running in rows of three from the upper left. Value 5 is
    // column 2, row 1: fx is 1 and fy is 0.5, the middle of the right edge.
    const int i = static_cast<int>(_alignment);
    const float fx = static_cast<float>(i % 3) * 0.5f;
    const float fy = 1.0f - static_cast<float>(i / 3) * 0.5f;
    const Vector2 at(r.x + r.width * fx, r.y + r.height * fy);
    TextStyle style;
    style.font = font();
    style.size = _shownSize;
    style.color = _color;
    style.anchor = _alignment;
    // Sharp on screen: the atlas matches the size in pixels (whole pixels, at most 128).
    const float pixelSize = std::clamp(std::round(_shownSize * pixelsPerUnit), 4.0f, 128.0f);
    // The quads and the atlas must be asked for with the same pixel size, or the texture
    // coordinates would not match the texture. Size 24 at 2.5 pixels per unit uses 60.
    TextRenderer::BuildQuads(_shown, at, style, out, pixelSize);
    _atlas = TextRenderer::AtlasTexture(style.font, pixelSize);
}

Texture* Text::mainTexture() const { return _atlas; }

}  // namespace platform
