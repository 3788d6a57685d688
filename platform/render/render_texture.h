#pragma once
// An offscreen image a camera can render into: a colour texture and, optionally, a depth
// texture that shaders can sample (the camera's depth texture).

#include <cstdint>

#include "platform/render/texture.h"

namespace platform {

// The depth attachment's use: none, a depth buffer only, or a sampleable depth texture.
enum class RenderTextureDepth { None, Buffer, Texture };

class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, RenderTextureDepth depth = RenderTextureDepth::Buffer);
    ~RenderTexture() override;

    // Changes the size (contents are lost).
    void Resize(int width, int height);
    RenderTextureDepth depth() const { return _depth; }

    // The colour texture's GL name (creating the target if needed).
    unsigned glName() override;
    // The depth texture's GL name; 0 unless depth() is Texture.
    unsigned depthTextureName();
    // The framebuffer; binding it makes this the draw target.
    unsigned framebuffer();

    std::string TypeName() const override { return "RenderTexture"; }

    // Reads the colour image (RGBA8, bottom row first); empty without a GL context.
    void ReadPixels(std::uint8_t* out);

private:
    void Ensure();
    void Release();

    RenderTextureDepth _depth;
    unsigned _color = 0;
    unsigned _depthName = 0;
    unsigned _fbo = 0;
    std::uint32_t _generation = 0;
};

}  // namespace platform
