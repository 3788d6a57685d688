/*
 * Keeps RGBA pixels in memory and brings them to GL only when a texture's name is asked for.
 * Changing pixels or sampling settings just marks them, and glName does the pending upload in one
 * go. Each texture remembers the generation of the GL context its name came from, so it can be
 * uploaded afresh in a new one. Files and assets share one decoding path, which also turns the
 * rows to GL's order.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>

#include "platform/core/log.h"
#include "platform/data/assets.h"
#include "platform/image/image.h"
#include "platform/render/gl.h"

namespace platform {

void Texture::filterMode(FilterMode mode) {
    _filter = mode;
    _samplerDirty = true;
}

void Texture::wrapMode(TextureWrapMode mode) {
    _wrap = mode;
    _samplerDirty = true;
}

Texture2D::Texture2D(int w, int h) {
    // At least 1 x 1, so `_pixels` is never empty and the clamping in GetPixel always has a valid
    // pixel to land on.
    _width = std::max(1, w);
    _height = std::max(1, h);
    // Every byte 255 makes a new texture opaque white.
    _pixels.assign(static_cast<std::size_t>(_width) * _height * 4, 255);
}

Texture2D::~Texture2D() {
    // A name from an earlier generation went with its context. The same number may since have been
    // given to another texture, which deleting it would destroy.
    if (_name && _generation == gpu::Generation()) glDeleteTextures(1, &_name);
}

// The caller owns the result. On failure it is null and `error` holds the message; nothing is
// logged here.
Texture2D* Texture2D::Decode(const std::uint8_t* bytes, std::size_t size, const std::string& what, std::string& error) {
    ImageDecodeResult decoded =
        DecodeImageBytes(bytes ? std::span<const std::uint8_t>(bytes, size) : std::span<const std::uint8_t>());
    switch (decoded.failure) {
        case ImageFailure::None: break;
        case ImageFailure::NoBytes:
        case ImageFailure::TooManyBytes: error = "image '" + what + "' is empty or too large"; return nullptr;
        case ImageFailure::Unreadable:
        case ImageFailure::Corrupt:
            error = "image '" + what + "' cannot be decoded (" + decoded.reason + ")";
            return nullptr;
        case ImageFailure::TooLarge: error = "image '" + what + "' has an unusable size"; return nullptr;
    }
    const Image& image = *decoded.image;
    const int w = image.width;
    const int h = image.height;
    auto* t = new Texture2D(w, h);
    // Files list the top row first, GL the bottom one. The flip is done here rather than
    // in the decoder, whose other users keep the file's order.
    const std::uint8_t* data = image.pixels.data();
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // With h = 3, row 0 of the texture is copied from row 2 of the image, and row 2 from row 0.
    for (int y = 0; y < h; ++y)
        std::copy(data + static_cast<std::size_t>(h - 1 - y) * row, data + static_cast<std::size_t>(h - y) * row,
                  t->_pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
    // Only decoded images get mipmaps; textures made by size or colour keep the single level, and
    // glName picks the minifying filter to match.
    t->_mipmaps = true;
    t->_dirty = true;
    return t;
}

Texture2D* Texture2D::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Image file '" + path + "' cannot be opened");
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    Texture2D* t = Decode(bytes.data(), bytes.size(), path, error);
    if (!t) {
        Log::Error(error);
        return nullptr;
    }
    auto slash = path.find_last_of('/');
    // The name keeps its extension here: "textures/road.png" becomes "road.png".
    t->name(slash == std::string::npos ? path : path.substr(slash + 1));
    return t;
}

Texture2D* Texture2D::Solid(int w, int h, const Color& color) {
    auto* t = new Texture2D(w, h);
    t->SetPixels(color);
    t->name("Solid");
    return t;
}

Texture2D* Texture2D::whiteTexture() {
    // Made on the first call and shared by every later one, so painting on it would change it for
    // all its users.
    static Texture2D* white = [] {
        Texture2D* t = Solid(4, 4, Color::white());
        t->name("White");
        return t;
    }();
    return white;
}

Texture2D* Texture2D::blackTexture() {
    static Texture2D* black = [] {
        Texture2D* t = Solid(4, 4, Color::black());
        t->name("Black");
        return t;
    }();
    return black;
}

Color Texture2D::GetPixel(int x, int y) const {
    // Reading outside gives the nearest edge pixel, whereas SetPixel ignores such coordinates.
    x = std::clamp(x, 0, _width - 1);
    y = std::clamp(y, 0, _height - 1);
    // Four bytes per pixel, row by row: in a texture 4 wide, pixel (2, 1) starts at byte (1 * 4 +
    // 2) * 4 = 24.
    const std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4];
    return Color32(p[0], p[1], p[2], p[3]);
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    Color32 c(color);
    std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    _dirty = true;
}

void Texture2D::SetPixels(const Color& fill) {
    Color32 c(fill);
    for (std::size_t i = 0; i < _pixels.size(); i += 4) {
        _pixels[i] = c.r;
        _pixels[i + 1] = c.g;
        _pixels[i + 2] = c.b;
        _pixels[i + 3] = c.a;
    }
    _dirty = true;
}

void Texture2D::SetPixelData(const std::vector<std::uint8_t>& rgba) {
    // The upload reads width * height * 4 bytes from this vector, so data of another size is
    // refused whole and the old pixels stay.
    if (rgba.size() != _pixels.size()) {
        Log::Error("Texture2D::SetPixelData: " + std::to_string(rgba.size()) + " bytes given, " +
                   std::to_string(_pixels.size()) + " needed for " + std::to_string(_width) + "x" +
                   std::to_string(_height));
        return;
    }
    _pixels = rgba;
    _dirty = true;
}

unsigned Texture2D::glName() {
    if (!gpu::Available()) return 0;
    // The old name is forgotten without deleting it, as it belonged to another context. Marking
    // both flags rebuilds the texture from the pixels in memory.
    if (_generation != gpu::Generation()) {
        _name = 0;
        _generation = gpu::Generation();
        _dirty = true;
        _samplerDirty = true;
    }
    if (!_name) glGenTextures(1, &_name);
    // Binds only when there is work to do, so callers cannot count on the texture being bound
    // after this returns.
    if (_dirty || _samplerDirty) glBindTexture(GL_TEXTURE_2D, _name);
    if (_dirty) {
        // Rows are packed without padding; a larger alignment left by other code could make GL
        // skip bytes between them.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The whole image is sent again, even after a single SetPixel, so changes are best
        // gathered before the next use.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _width, _height, 0, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
        if (_mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        _dirty = false;
        _samplerDirty = true;
    }
    if (_samplerDirty) {
        const bool point = _filter == FilterMode::Point;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
        // The mipmap filter is chosen only when the levels exist: GL treats a texture whose filter
        // asks for missing levels as incomplete and does not sample its image.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        point ? GL_NEAREST : (_mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
        const GLint wrap = _wrap == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        _samplerDirty = false;
    }
    return _name;
}

namespace {
// Reports through `error` instead of logging, unlike LoadFile, and leaves the message to its
// caller.
Object* LoadImageAsset(const std::string& fullPath, std::string& error) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        error = "image file cannot be opened";
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Texture2D* t = Texture2D::Decode(bytes.data(), bytes.size(), fullPath, error);
    if (t) {
        auto slash = fullPath.find_last_of('/');
        std::string base = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
        auto dot = base.find_last_of('.');
        // Assets drop the folder and the last extension only: "textures/road.old.png" becomes
        // "road.old".
        t->name(dot == std::string::npos ? base : base.substr(0, dot));
    }
    return t;
}

}  // namespace

void Texture::RegisterAssetLoaders() {
    // The extension only selects the loader; Decode is given the bytes and uses the path for
    // messages alone.
    Assets::RegisterLoader(".png", LoadImageAsset);
    Assets::RegisterLoader(".jpg", LoadImageAsset);
    Assets::RegisterLoader(".jpeg", LoadImageAsset);
}

}  // namespace platform
