#pragma once
// Drawing text: in pixels into the current pass (UI labels build on this), or on a plane
// in the world (TextMesh).

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/graphics.h"
#include "platform/render/renderer.h"

namespace platform {

// Where the position sits on the text's rectangle; lines align the same way horizontally.
#define EVOLVE_TEXT_ANCHOR_MEMBERS(X) \
    X(UpperLeft)                      \
    X(UpperCenter)                    \
    X(UpperRight)                     \
    X(MiddleLeft)                     \
    X(MiddleCenter)                   \
    X(MiddleRight)                    \
    X(LowerLeft)                      \
    X(LowerCenter)                    \
    X(LowerRight)
EVOLVE_ENUM(TextAnchor, int, EVOLVE_TEXT_ANCHOR_MEMBERS)

struct TextStyle {
    Font* font = nullptr;  // null: Font::Default()
    float size = 16;       // pixels (world units for world text)
    Color color = Color::white();
    TextAnchor anchor = TextAnchor::LowerLeft;
};

class TextRenderer {
public:
    // The rectangle the text covers when placed at `position` (Font::MeasureText's size).
    static Rect Layout(std::string_view utf8, Vector2 position, const TextStyle& style);
    // Draws into the current pass, `position` in pixels from its bottom left. Returns the
    // covered rectangle. One draw call per string.
    static Rect Draw(std::string_view utf8, Vector2 position, const TextStyle& style);
    // Draws on the x-y plane of `model` (text reads from -z, like a quad), in the current
    // camera's view; `style.size` is in the plane's units.
    static void DrawWorld(std::string_view utf8, const Matrix4x4& model, const TextStyle& style);
    // Appends the glyph quads (4 vertices each) of the text placed at `position` (units of
    // `style.size`), for callers that batch text themselves; returns the quad count. Its
    // texture is AtlasTexture(font, size).
    static int BuildQuads(std::string_view utf8, Vector2 position, const TextStyle& style,
                          std::vector<detail::DynamicVertex>& out, float pixelSizeForAtlas = 0);
    static Texture2D* AtlasTexture(Font* font, float size);
    // The material text draws with (Text shader), set to an atlas.
    static Material& MaterialFor(Texture2D* atlas);
};

// Text on a plane in the world (scores on blocks): reads from -z of its object.
class TextMesh : public Renderer {
public:
    TextMesh();
    const std::string& text() const { return _text; }
    void text(std::string value) { _text = std::move(value); }
    Color color() const { return _color; }
    void color(const Color& value) { _color = value; }
    float characterSize() const { return _size; }  // height of a line in world units
    void characterSize(float value) { _size = value; }
    TextAnchor anchor() const { return _anchor; }
    void anchor(TextAnchor value) { _anchor = value; }
    Font* font() const;
    void font(Font* value) { _font = value; }

    Bounds bounds() const override;
    void Collect(const CameraView& view, std::vector<DrawItem>& out) override;
    void DrawCustom(const CameraView& view, const DrawItem& item) override;
    // Labels drawn one after another from the same atlas go out as one draw.
    int DrawCustomRun(const CameraView& view, const DrawItem* items, int count) override;

    static void Describe(TypeBuilder<TextMesh>& t);

private:
    std::string _text;
    Color _color = Color::white();
    float _size = 1.0f;
    TextAnchor _anchor = TextAnchor::MiddleCenter;
    bool _bold = false;
    Ref<Font> _font;
};

}  // namespace platform
