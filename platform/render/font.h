#pragma once
// TrueType and OpenType fonts, measured and drawn through glyph atlases rendered with
// FreeType, which is made to read damaged and hostile font files safely. A font is checked
// when it is read (every glyph an atlas holds must load); a bad one is refused with an
// error naming the file.
//
// A size is the pixel height from the lowest descender to the highest ascender. Atlases
// are made per font and whole pixel size (up to 128; larger text scales the 128 atlas) and
// kept for the run. Latin-1 and common punctuation are in every atlas; other characters
// draw as '?'.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/render/texture.h"

namespace platform {

class Font : public Object {
public:
    // Lets Assets load these files by extension; the layer's registration calls it.
    static void RegisterAssetLoaders();
    ~Font() override;

    // A font file (absolute, or relative to the assets folder), loaded once. Null, with an
    // error logged, when it is missing or not a font.
    static Font* Load(const std::string& path);
    // DejaVu Sans, Sans Bold and Sans Mono (assets/fonts/ copies, else the system's).
    static Font* Default();
    static Font* Bold();
    static Font* Mono();
    // The closest font we have for a system font name ("Droid Sans Mono" -> Mono).
    static Font* FromOSName(const std::string& name);
    // Reads a font from memory (`what` names it in messages); the caller owns it.
    static Font* FromBytes(std::vector<std::uint8_t> bytes, const std::string& what, std::string& error);

    // Width of the widest line and height of all lines, in pixels at `size`.
    Vector2 MeasureText(std::string_view utf8, float size) const;
    float ascent(float size) const;
    float descent(float size) const;  // negative: below the baseline
    float lineHeight(float size) const;
    // Horizontal advance of a character at `size` (with kerning against `previous`, 0 for none).
    float Advance(std::uint32_t codepoint, std::uint32_t previous, float size) const;

    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad from the pen at the baseline, y up, atlas pixels
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    struct Atlas {
        int pixelSize = 0;
        std::unique_ptr<Texture2D> texture;  // coverage in every channel
        std::unordered_map<std::uint32_t, Glyph> glyphs;
        const Glyph* Find(std::uint32_t codepoint) const;
    };
    // The atlas used to draw at `size` (made on first use).
    Atlas* AtlasFor(float size);

    std::string TypeName() const override { return "Font"; }

private:
    Font() = default;
    std::uint32_t Displayable(std::uint32_t codepoint) const;

    std::vector<std::uint8_t> _bytes;  // the face reads from these for its whole life
    struct Info;
    std::unique_ptr<Info> _info;
    std::map<int, std::unique_ptr<Atlas>> _atlases;
};

// Reads one UTF-8 character from `text` at `i` (advancing it); malformed bytes give U+FFFD.
std::uint32_t NextCodepoint(std::string_view text, std::size_t& i);

}  // namespace platform
