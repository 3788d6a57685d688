#include "platform/render/font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/data/assets.h"

namespace platform {

struct Font::Info {
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    float unitScale = 1;  // scale for a size of 1 pixel
};

namespace {
constexpr int kMaxAtlasSize = 128;

// The characters every atlas holds.
struct Range {
    std::uint32_t first, count;
};
constexpr Range kRanges[] = {{32, 95}, {160, 96}, {0x2010, 0x18}, {0x20AC, 1}, {0xFFFD, 1}};

std::map<std::string, std::unique_ptr<Font>>& Cache() {
    static std::map<std::string, std::unique_ptr<Font>> cache;
    return cache;
}

std::string FindDejaVu(const std::string& file) {
    const std::string inAssets = Assets::FullPath("fonts/" + file);
    std::error_code ec;
    if (std::filesystem::exists(inAssets, ec)) return inAssets;
    return "/usr/share/fonts/truetype/dejavu/" + file;
}
}  // namespace

std::uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = 0;
    std::uint32_t cp = 0;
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
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp > 0x10FFFF ? 0xFFFD : cp;
}

Font::~Font() = default;

Font* Font::FromBytes(std::vector<std::uint8_t> bytes, const std::string& what, std::string& error) {
    auto info = std::make_unique<Info>();
    const int offset = bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info->info, bytes.data(), offset)) {
        error = "'" + what + "' is not a TrueType font";
        return nullptr;
    }
    auto* f = new Font();
    f->_bytes = std::move(bytes);
    // stbtt keeps a pointer into the bytes: re-initialise on the moved buffer.
    stbtt_InitFont(&info->info, f->_bytes.data(), offset);
    stbtt_GetFontVMetrics(&info->info, &info->ascent, &info->descent, &info->lineGap);
    info->unitScale = stbtt_ScaleForPixelHeight(&info->info, 1.0f);
    f->_info = std::move(info);
    auto slash = what.find_last_of('/');
    f->name(slash == std::string::npos ? what : what.substr(slash + 1));
    return f;
}

Font* Font::Load(const std::string& path) {
    std::string full = path;
    std::error_code ec;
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
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (n.find("mono") != std::string::npos || n.find("courier") != std::string::npos ||
        n.find("consol") != std::string::npos)
        return Mono();
    if (n.find("bold") != std::string::npos) return Bold();
    return Default();
}

float Font::ascent(float size) const { return static_cast<float>(_info->ascent) * _info->unitScale * size; }
float Font::descent(float size) const { return static_cast<float>(_info->descent) * _info->unitScale * size; }
float Font::lineHeight(float size) const {
    return static_cast<float>(_info->ascent - _info->descent + _info->lineGap) * _info->unitScale * size;
}

std::uint32_t Font::Displayable(std::uint32_t cp) const {
    for (const Range& r : kRanges)
        if (cp >= r.first && cp < r.first + r.count) return cp;
    return '?';
}

float Font::Advance(std::uint32_t cp, std::uint32_t previous, float size) const {
    cp = Displayable(cp);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&_info->info, static_cast<int>(cp), &advance, &bearing);
    float a = static_cast<float>(advance);
    if (previous) a += static_cast<float>(stbtt_GetCodepointKernAdvance(&_info->info, static_cast<int>(Displayable(previous)),
                                                                       static_cast<int>(cp)));
    return a * _info->unitScale * size;
}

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
            previous = 0;
            ++lines;
            continue;
        }
        if (cp == '\r') continue;
        line += Advance(cp, previous, size);
        previous = cp;
    }
    widest = std::max(widest, line);
    const float height = ascent(size) - descent(size) + static_cast<float>(lines - 1) * lineHeight(size);
    return {widest, height};
}

const Font::Glyph* Font::Atlas::Find(std::uint32_t cp) const {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return &it->second;
    it = glyphs.find('?');
    return it == glyphs.end() ? nullptr : &it->second;
}

Font::Atlas* Font::AtlasFor(float size) {
    const int px = std::clamp(static_cast<int>(std::lround(size)), 6, kMaxAtlasSize);
    auto it = _atlases.find(px);
    if (it != _atlases.end()) return it->second.get();
    // Grow the sheet until every character fits.
    for (int side = 256; side <= 4096; side *= 2) {
        std::vector<unsigned char> coverage(static_cast<std::size_t>(side) * side);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, coverage.data(), side, side, 0, 1, nullptr)) break;
        stbtt_PackSetOversampling(&pc, 1, 1);
        std::vector<stbtt_packedchar> packed;
        std::size_t total = 0;
        for (const Range& r : kRanges) total += r.count;
        packed.resize(total);
        std::vector<stbtt_pack_range> ranges;
        std::size_t at = 0;
        for (const Range& r : kRanges) {
            stbtt_pack_range pr{};
            pr.font_size = static_cast<float>(px);
            pr.first_unicode_codepoint_in_range = static_cast<int>(r.first);
            pr.num_chars = static_cast<int>(r.count);
            pr.chardata_for_range = &packed[at];
            at += r.count;
            ranges.push_back(pr);
        }
        const int ok = stbtt_PackFontRanges(&pc, _bytes.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
        stbtt_PackEnd(&pc);
        if (!ok) continue;
        auto atlas = std::make_unique<Atlas>();
        atlas->pixelSize = px;
        atlas->texture = std::make_unique<Texture2D>(side, side);
        atlas->texture->name(name() + " " + std::to_string(px) + "px");
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * side * 4);
        // stb packs rows top-down; textures here start at the bottom row.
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
        at = 0;
        const float inv = 1.0f / static_cast<float>(side);
        for (const Range& r : kRanges) {
            for (std::uint32_t k = 0; k < r.count; ++k) {
                const stbtt_packedchar& c = packed[at + k];
                Glyph g;
                g.x0 = c.xoff;
                g.x1 = c.xoff2;
                g.y0 = -c.yoff2;  // stb's y grows downwards
                g.y1 = -c.yoff;
                g.u0 = c.x0 * inv;
                g.u1 = c.x1 * inv;
                g.v0 = 1.0f - c.y1 * inv;
                g.v1 = 1.0f - c.y0 * inv;
                atlas->glyphs.emplace(r.first + k, g);
            }
            at += r.count;
        }
        Atlas* result = atlas.get();
        _atlases[px] = std::move(atlas);
        return result;
    }
    Log::Error("Font '" + name() + "': no glyph atlas fits size " + std::to_string(px));
    return nullptr;
}

namespace {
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
