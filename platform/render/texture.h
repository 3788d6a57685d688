#pragma once
// Textures: images decoded from PNG/JPEG files, solid colours, and the built-in white.
//
// A Texture2D keeps its pixels (RGBA, 8 bits per channel, first row at the bottom) and
// uploads them to the GPU on first use. Without a window nothing is uploaded, but sizes
// and pixels are still there.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/math/color.h"

namespace platform {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Repeat, Clamp };

// Base of everything a shader can sample.
class Texture : public Object {
public:
    // Lets Assets load these files by extension; the layer's registration calls it.
    static void RegisterAssetLoaders();
    int width() const { return _width; }
    int height() const { return _height; }
    FilterMode filterMode() const { return _filter; }
    void filterMode(FilterMode mode);
    TextureWrapMode wrapMode() const { return _wrap; }
    void wrapMode(TextureWrapMode mode);

    // The GL texture name, uploading first if needed (0 without a GL context).
    virtual unsigned glName() = 0;

protected:
    int _width = 0;
    int _height = 0;
    FilterMode _filter = FilterMode::Bilinear;
    TextureWrapMode _wrap = TextureWrapMode::Repeat;
    bool _samplerDirty = true;
};

class Texture2D : public Texture {
public:
    Texture2D(int width, int height);
    ~Texture2D() override;

    // Decodes a PNG or JPEG file. Null, with an error logged, when it cannot be read.
    static Texture2D* LoadFile(const std::string& path);
    // Decodes an image held in memory (`what` names it in messages).
    static Texture2D* Decode(const std::uint8_t* bytes, std::size_t size, const std::string& what, std::string& error);
    // A new w x h texture filled with one colour (the caller owns it).
    static Texture2D* Solid(int width, int height, const Color& color);
    // Shared built-in textures (never destroy them).
    static Texture2D* whiteTexture();
    static Texture2D* blackTexture();

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& color);
    void SetPixels(const Color& fill);
    // RGBA8 rows, bottom row first; size must be width*height*4.
    void SetPixelData(const std::vector<std::uint8_t>& rgba);
    const std::vector<std::uint8_t>& pixelData() const { return _pixels; }
    // Uploads changed pixels on next use.
    void Apply() { _dirty = true; }

    unsigned glName() override;
    std::string TypeName() const override { return "Texture2D"; }

private:
    std::vector<std::uint8_t> _pixels;
    unsigned _name = 0;
    std::uint32_t _generation = 0;
    bool _dirty = true;
    bool _mipmaps = false;
    friend class TextureAccess;
};

}  // namespace platform
