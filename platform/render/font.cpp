/*
 * Reads font files with FreeType, measures text with them and renders their glyphs into texture
 * atlases. Load finds a file and keeps the result in a cache for the run, while FromBytes does the
 * reading and checking and stores the metrics in font units. Measuring scales those units to the
 * wanted size, so it needs no atlas. AtlasFor rounds a size to one of a limited set of steps; the
 * first request for a step renders the glyphs, packs them into a square sheet and uploads it as a
 * texture. A character without a glyph is measured and drawn as '?', so a font must have that one.
 */
#include "platform/render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <stb_rect_pack.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/data/assets.h"

namespace platform {

// What FromBytes learns about a face. The two maps are filled together and so have the same keys:
// the characters of kRanges that the font has, '?' among them once FromBytes succeeds.
struct Font::Info {
    FT_Face face = nullptr;
    int ascent = 0, descent = 0, lineGap = 0;           // font units
    // One over (ascent - descent). With ascent 1900 and descent -500 it is 1/2400, so at size 24
    // the ascent is 19 pixels and the descent -5.
    float unitScale = 1;                                // scale for a size of 1 pixel
    std::unordered_map<std::uint32_t, FT_UInt> glyphs;  // displayable code point -> glyph
    std::unordered_map<std::uint32_t, int> advances;    // font units
    ~Info() {
        if (face) FT_Done_Face(face);
    }
};

namespace {
constexpr int kMaxAtlasSize = 128;
// How many times the font's height a glyph may measure (width, height or offset).
constexpr int kMaxGlyphHeights = 8;

// The characters every atlas holds.
struct Range {
    std::uint32_t first, count;
};
// The last character of a range is first + count - 1, which gives 32 to 126, 160 to 255, U+2010 to
// U+2027, the euro sign and the replacement character.
constexpr Range kRanges[] = {{32, 95}, {160, 96}, {0x2010, 0x18}, {0x20AC, 1}, {0xFFFD, 1}};

// The static is set by one run of the lambda. A failed start is kept as well, so it is logged once
// and not tried again, and later calls return null.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::Error("Fonts: FreeType cannot start; no text can be drawn");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return library;
}

std::string CodepointName(std::uint32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

// Owns the fonts that Load reads, by full path. Nothing removes an entry, so the pointers Load
// hands out stay good for the run.
std::map<std::string, std::unique_ptr<Font>>& Cache() {
    static std::map<std::string, std::unique_ptr<Font>> cache;
    return cache;
}

// Prefers a copy in the assets folder. The system path is returned without a check; if it is
// missing too, Load logs that and returns null.
std::string FindDejaVu(const std::string& file) {
    const std::string inAssets = Assets::FullPath("fonts/" + file);
    std::error_code ec;
    if (std::filesystem::exists(inAssets, ec)) return inAssets;
    return "/usr/share/fonts/truetype/dejavu/" + file;
}
}  // namespace

// The caller must make sure that i < s.size(), since the first byte is read unchecked. At least
// that byte is consumed whatever it holds, so a loop over damaged text still ends.
std::uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = 0;
    std::uint32_t cp = 0;
    // The lead byte tells how many continuation bytes follow and gives the top bits. For E2 82 AC,
    // cp starts as 2, becomes 0x82 and ends as 0x20AC.
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        // A continuation byte without a lead, or a lead of 0xF8 and above, costs one byte and
        // gives one replacement character.
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so it starts the next character: C3
        // 41 gives U+FFFD and then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // Four-byte sequences have 21 bits of room, which reaches past the last Unicode code point.
    return cp > 0x10FFFF ? 0xFFFD : cp;
}

// Defined here because Info is incomplete in the header. Members are destroyed in reverse order,
// so _info closes the face before _bytes is freed.
Font::~Font() = default;

// Returns a new Font that the caller owns, or null with `error` filled in; on success `error` is
// left as it was.
Font* Font::FromBytes(std::vector<std::uint8_t> bytes, const std::string& what, std::string& error) {
    FT_Library library = Library();
    if (!library) {
        error = "'" + what + "' cannot be read: the font engine did not start";
        return nullptr;
    }
    auto* f = new Font();
    // FreeType does not copy a memory font, so the bytes must be in their lasting place before the
    // face is opened on them.
    f->_bytes = std::move(bytes);
    auto info = std::make_unique<Info>();
    auto refuse = [&](const std::string& why) {
        error = "'" + what + "' is not a TrueType font (" + why + ")";
        delete f;
        return nullptr;
    };
    if (f->_bytes.empty()) return refuse("the file is empty");
    if (FT_New_Memory_Face(library, f->_bytes.data(), static_cast<FT_Long>(f->_bytes.size()), 0, &info->face) != 0) {
        // Leaves ~Info nothing to close, as no face was opened.
        info->face = nullptr;
        return refuse("FreeType cannot read it");
    }
    FT_Face face = info->face;
    if (!FT_IS_SCALABLE(face)) return refuse("it has no outlines");
    info->ascent = face->ascender;
    info->descent = face->descender;
    // The face's line spacing beyond ascender to descender, never negative: a height of 2500 over
    // 2400 leaves a gap of 100.
    info->lineGap = std::max(0, face->height - (face->ascender - face->descender));
    // This sum is the divisor for unitScale below, so zero must be ruled out first.
    if (info->ascent - info->descent <= 0) return refuse("its ascender and descender are unusable");
    info->unitScale = 1.0f / static_cast<float>(info->ascent - info->descent);
    // Every glyph an atlas will hold is loaded now, so that a damaged one refuses the font
    // here rather than leaving holes in text later.
    for (const Range& r : kRanges) {
        for (std::uint32_t cp = r.first; cp < r.first + r.count; ++cp) {
            const FT_UInt glyph = FT_Get_Char_Index(face, cp);
            if (glyph == 0) continue;  // not in the font: drawn as '?'
            // Unscaled loading reports the metrics in font units, the unit of the limit below and
            // of the stored advances.
            if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
                return refuse("glyph " + CodepointName(cp) + " is damaged");
            // Real glyphs are at most a few times the font's height; a damaged one can claim
            // to be millions of pixels wide at any size.
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            // For a font 2400 units high this is 19200 units.
            const FT_Pos limit = static_cast<FT_Pos>(kMaxGlyphHeights) * (info->ascent - info->descent);
            if (m.width > limit || m.height > limit || std::abs(m.horiBearingX) > limit ||
                std::abs(m.horiBearingY) > limit)
                return refuse("glyph " + CodepointName(cp) + " is far larger than the font");
            info->glyphs.emplace(cp, glyph);
            info->advances.emplace(cp, static_cast<int>(face->glyph->advance.x));
        }
    }
    // Displayable falls back to '?' without a check, and Advance then looks it up with at(), so a
    // font without it cannot be used.
    if (info->glyphs.find('?') == info->glyphs.end()) return refuse("it has no '?' glyph");
    f->_info = std::move(info);
    // The name is what follows the last slash, or all of `what` when it has none: "fonts/A.ttf"
    // becomes "A.ttf".
    auto slash = what.find_last_of('/');
    f->name(slash == std::string::npos ? what : what.substr(slash + 1));
    return f;
}

// The cache keeps ownership, so callers must not delete the result. A failure is not cached:
// asking again opens the file again and logs again.
Font* Font::Load(const std::string& path) {
    std::string full = path;
    std::error_code ec;
    // The empty test comes first because path[0] is read after it. An absolute path is used as it
    // stands.
    if (!path.empty() && path[0] != '/') full = Assets::FullPath(path);
    auto& cache = Cache();
    auto it = cache.find(full);
    if (it != cache.end()) return it->second.get();
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        Log::Error("Font file '" + path + "' cannot be opened");
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    Font* f = FromBytes(std::move(bytes), path, error);
    if (!f) {
        Log::Error("Font " + error);
        return nullptr;
    }
    cache[full].reset(f);
    return f;
}

// Looked up once: text drawn every frame must not search the disk.
Font* Font::Default() {
    // A null from a failed load sticks as well: it is not retried during the run. Bold and Mono
    // behave the same.
    static Font* f = Load(FindDejaVu("DejaVuSans.ttf"));
    return f;
}
Font* Font::Bold() {
    static Font* f = Load(FindDejaVu("DejaVuSans-Bold.ttf"));
    return f;
}
Font* Font::Mono() {
    static Font* f = Load(FindDejaVu("DejaVuSansMono.ttf"));
    return f;
}

Font* Font::FromOSName(const std::string& osName) {
    std::string n = osName;
    // The cast to unsigned char matters, because tolower is undefined for the negative values a
    // plain char may hold.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Tested before "bold", so a name with both, such as "DejaVu Sans Mono Bold", gets Mono and
    // keeps its fixed widths.
    if (n.find("mono") != std::string::npos || n.find("courier") != std::string::npos ||
        n.find("consol") != std::string::npos)
        return Mono();
    if (n.find("bold") != std::string::npos) return Bold();
    return Default();
}

float Font::ascent(float size) const { return static_cast<float>(_info->ascent) * _info->unitScale * size; }
float Font::descent(float size) const { return static_cast<float>(_info->descent) * _info->unitScale * size; }
// With ascent 1900, descent -500 and a gap of 100, size 24 gives 2500 / 2400 * 24 = 25 pixels.
float Font::lineHeight(float size) const {
    return static_cast<float>(_info->ascent - _info->descent + _info->lineGap) * _info->unitScale * size;
}

std::uint32_t Font::Displayable(std::uint32_t cp) const {
    return _info->glyphs.find(cp) != _info->glyphs.end() ? cp : '?';
}

// Works in font units until the last line. An advance of 1400 with a kerning of -100 at size 24
// gives 1300 / 2400 * 24 = 13 pixels.
float Font::Advance(std::uint32_t cp, std::uint32_t previous, float size) const {
    cp = Displayable(cp);
    float a = static_cast<float>(_info->advances.at(cp));
    if (previous && FT_HAS_KERNING(_info->face)) {
        FT_Vector kerning{};
        // Both characters go through Displayable, so the pair is kerned as it is drawn. If the
        // lookup fails the plain advance stands.
        if (FT_Get_Kerning(_info->face, _info->glyphs.at(Displayable(previous)), _info->glyphs.at(cp),
                           FT_KERNING_UNSCALED, &kerning) == 0)
            a += static_cast<float>(kerning.x);
    }
    return a * _info->unitScale * size;
}

// Empty text still has the height of one line, and a newline at the end adds a line.
Vector2 Font::MeasureText(std::string_view text, float size) const {
    if (size <= 0) return {0, 0};
    float widest = 0, line = 0;
    int lines = 1;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0;
            // Characters on different lines are not kerned against each other.
            previous = 0;
            ++lines;
            continue;
        }
        // Skipped without touching the line, so "\r\n" counts as a single break.
        if (cp == '\r') continue;
        line += Advance(cp, previous, size);
        previous = cp;
    }
    widest = std::max(widest, line);
    // The first line takes ascent to descent, and each further one a line height. Three lines at
    // size 24 with a line height of 25 give 24 + 2 * 25 = 74.
    const float height = ascent(size) - descent(size) + static_cast<float>(lines - 1) * lineHeight(size);
    return {widest, height};
}

// Null only if the atlas lacks '?' too, which does not happen to one made by AtlasFor.
const Font::Glyph* Font::Atlas::Find(std::uint32_t cp) const {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return &it->second;
    it = glyphs.find('?');
    return it == glyphs.end() ? nullptr : &it->second;
}

namespace {
// Text drawn at a size of its own in every frame (a label that pops or swells) would make an
// atlas for each pixel size it passes through. Sizes share the atlas of the next step up, about
// an eighth apart, and are drawn scaled down from it.
int AtlasSizeFor(float size) {
    // Size 3 becomes 6 and size 200 becomes 128; up to 16 each whole pixel has its own atlas.
    const int px = std::clamp(static_cast<int>(std::lround(size)), 6, kMaxAtlasSize);
    if (px <= 16) return px;
    // The steps run 16, 18, 20, 22, 24, 27, 30, 33, 37 and so on up to 128, so a size of 35 uses
    // the 37 atlas.
    int step = 16;
    while (step < px) step += std::max(2, step / 8);
    return std::min(step, kMaxAtlasSize);
}
}  // namespace

// The Font owns the atlas and keeps it, so the pointer stays good as long as the Font does. Null,
// with an error logged, when the face cannot be sized or no sheet is big enough; the next call
// then tries again.
Font::Atlas* Font::AtlasFor(float size) {
    const int px = AtlasSizeFor(size);
    auto it = _atlases.find(px);
    if (it != _atlases.end()) return it->second.get();
    FT_Face face = _info->face;
    // A size whose ascender-to-descender height is `px` pixels.
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    // FreeType counts in 64ths of a pixel, so 24 pixels are 1536.
    request.height = static_cast<FT_Long>(px) * 64;
    // This changes the size set on the shared face. Measuring is not disturbed, as it uses
    // unscaled values only.
    if (FT_Request_Size(face, &request) != 0) {
        Log::Error("Font '" + name() + "': cannot be sized to " + std::to_string(px) + " pixels");
        return nullptr;
    }
    // A glyph's own copy of its bitmap. The face has one glyph slot that each load overwrites, and
    // packing needs all the sizes at once.
    struct Rendered {
        std::uint32_t codepoint;
        int left, top, width, height;
        std::vector<unsigned char> coverage;
    };
    std::vector<Rendered> rendered;
    rendered.reserve(_info->glyphs.size());
    for (const Range& r : kRanges) {
        for (std::uint32_t cp = r.first; cp < r.first + r.count; ++cp) {
            auto glyph = _info->glyphs.find(cp);
            if (glyph == _info->glyphs.end()) continue;
            Rendered g{cp, 0, 0, 0, 0, {}};
            // A glyph that loaded in font units but cannot be rendered stays blank, as does one
            // whose bitmap would be out of all proportion (hinting can still stretch one).
            const FT_Pos limit = static_cast<FT_Pos>(kMaxGlyphHeights) * px * 64;
            // The order matters: the metrics are tested before rendering, so that no huge bitmap
            // is made, and the bitmap itself is tested after. At 24 pixels the limit is 192
            // pixels; the extra 128 allows two more for rounding.
            if (FT_Load_Glyph(face, glyph->second, FT_LOAD_NO_HINTING) == 0 && face->glyph->metrics.width <= limit &&
                face->glyph->metrics.height <= limit && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0 &&
                face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY &&
                static_cast<FT_Pos>(face->glyph->bitmap.width) * 64 <= limit + 128 &&
                static_cast<FT_Pos>(face->glyph->bitmap.rows) * 64 <= limit + 128) {
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                g.left = face->glyph->bitmap_left;
                g.top = face->glyph->bitmap_top;
                g.width = static_cast<int>(bitmap.width);
                g.height = static_cast<int>(bitmap.rows);
                g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
                for (int y = 0; y < g.height; ++y) {
                    // Rows in the bitmap are `pitch` bytes apart, which may be more than the
                    // width, so they are copied one by one into a tight buffer.
                    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
                    std::copy(row, row + g.width, &g.coverage[static_cast<std::size_t>(y) * g.width]);
                }
            }
            // Blank glyphs are kept too. Without an entry in the atlas, Find would draw a space as
            // '?'.
            rendered.push_back(std::move(g));
        }
    }
    // Grow the sheet until every character fits (one pixel apart, so that filtering
    // never bleeds a neighbour in).
    for (int side = 256; side <= 4096; side *= 2) {
        // The packer places rects to the exact pixel when it has at least as many nodes as the
        // sheet is wide.
        std::vector<stbrp_node> nodes(static_cast<std::size_t>(side));
        stbrp_context pc;
        stbrp_init_target(&pc, side, side, nodes.data(), static_cast<int>(nodes.size()));
        std::vector<stbrp_rect> rects(rendered.size());
        for (std::size_t i = 0; i < rendered.size(); ++i) {
            rects[i].id = static_cast<int>(i);
            rects[i].w = rendered[i].width + 1;
            rects[i].h = rendered[i].height + 1;
        }
        // Zero means that some rect did not fit; the next round starts afresh with a sheet twice
        // as wide and high.
        if (!stbrp_pack_rects(&pc, rects.data(), static_cast<int>(rects.size()))) continue;
        std::vector<unsigned char> coverage(static_cast<std::size_t>(side) * side);
        auto atlas = std::make_unique<Atlas>();
        atlas->pixelSize = px;
        const float inv = 1.0f / static_cast<float>(side);
        for (const stbrp_rect& rect : rects) {
            const Rendered& g = rendered[static_cast<std::size_t>(rect.id)];
            for (int y = 0; y < g.height; ++y)
                std::copy_n(&g.coverage[static_cast<std::size_t>(y) * g.width], g.width,
                            &coverage[static_cast<std::size_t>(rect.y + y) * side + rect.x]);
            Glyph glyph;
            glyph.x0 = static_cast<float>(g.left);
            glyph.x1 = static_cast<float>(g.left + g.width);
            // bitmap_top counts up from the baseline to the top row, so a glyph with top 13 and
            // height 18 reaches down to -5.
            glyph.y0 = static_cast<float>(g.top - g.height);
            glyph.y1 = static_cast<float>(g.top);
            glyph.u0 = static_cast<float>(rect.x) * inv;
            glyph.u1 = static_cast<float>(rect.x + g.width) * inv;
            // Packed rows count from the top and texture coordinates from the bottom. On a 256
            // sheet, a glyph 16 high at row 0 gets v from 0.9375 to 1.
            glyph.v0 = 1.0f - static_cast<float>(rect.y + g.height) * inv;
            glyph.v1 = 1.0f - static_cast<float>(rect.y) * inv;
            atlas->glyphs.emplace(g.codepoint, glyph);
        }
        atlas->texture = std::make_unique<Texture2D>(side, side);
        atlas->texture->name(name() + " " + std::to_string(px) + "px");
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * side * 4);
        // Rows were packed top-down; textures here start at the bottom row.
        for (int y = 0; y < side; ++y) {
            const unsigned char* src = &coverage[static_cast<std::size_t>(side - 1 - y) * side];
            std::uint8_t* dst = &rgba[static_cast<std::size_t>(y) * side * 4];
            for (int x = 0; x < side; ++x) {
                const std::uint8_t c = src[x];
                dst[x * 4] = dst[x * 4 + 1] = dst[x * 4 + 2] = dst[x * 4 + 3] = c;
            }
        }
        atlas->texture->SetPixelData(rgba);
        atlas->texture->wrapMode(TextureWrapMode::Clamp);
        // Taken before the move below, which leaves `atlas` null.
        Atlas* result = atlas.get();
        _atlases[px] = std::move(atlas);
        return result;
    }
    Log::Error("Font '" + name() + "': no glyph atlas fits size " + std::to_string(px));
    return nullptr;
}

namespace {
// Unlike Font::Load this bypasses the cache, so each call reads the file and makes a new Font.
Object* LoadFontAsset(const std::string& fullPath, std::string& error) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        error = "font file cannot be opened";
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Font::FromBytes(std::move(bytes), fullPath, error);
}

}  // namespace

void Font::RegisterAssetLoaders() { Assets::RegisterLoader(".ttf", LoadFontAsset); }

}  // namespace platform
