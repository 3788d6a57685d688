/*
 * Builds an offscreen colour target, with optional depth, the first time one of its GL names is
 * asked for. The name accessors and ReadPixels go through Ensure, which creates the objects when
 * there are none or when the GL context generation has changed. Resize releases them, so the next
 * access builds them at the new size. _generation ties the stored names to the context that made
 * them, with 0 for nothing built.
 */
#include "platform/render/render_texture.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/gl.h"

namespace platform {

RenderTexture::RenderTexture(int w, int h, RenderTextureDepth depth) : _depth(depth) {
    _width = std::clamp(w, 1, 8192);
    _height = std::clamp(h, 1, 8192);
    _wrap = TextureWrapMode::Clamp;
    name("RenderTexture");
}

RenderTexture::~RenderTexture() { Release(); }

// Names are deleted only while the context that made them is still the current one. After a
// context change the same numbers may belong to other objects, so they are just forgotten.
void RenderTexture::Release() {
    if (_generation && _generation == gpu::Generation()) {
        if (_fbo) glDeleteFramebuffers(1, &_fbo);
        if (_color) glDeleteTextures(1, &_color);
        if (_depthName) {
            // Textures and renderbuffers have separate name spaces: the delete call has to match
            // the kind Ensure made.
            if (_depth == RenderTextureDepth::Texture) glDeleteTextures(1, &_depthName);
            else glDeleteRenderbuffers(1, &_depthName);
        }
    }
    _fbo = _color = _depthName = 0;
    _generation = 0;
}

void RenderTexture::Resize(int w, int h) {
    // Clamping comes before the comparison: Resize(0, 5) on a 1x5 target changes nothing and keeps
    // the contents.
    w = std::clamp(w, 1, 8192);
    h = std::clamp(h, 1, 8192);
    if (w == _width && h == _height) return;
    Release();
    _width = w;
    _height = h;
}

void RenderTexture::Ensure() {
    if (!gpu::Available()) return;
    if (_generation == gpu::Generation() && _fbo) return;
    _fbo = _color = _depthName = 0;
    _generation = gpu::Generation();

    glGenTextures(1, &_color);
    glBindTexture(GL_TEXTURE_2D, _color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _width, _height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Just level 0 is allocated, while GL's default minifying filter expects mipmaps; left at that
    // default, the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    _samplerDirty = false;

    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
    if (_depth == RenderTextureDepth::Texture) {
        glGenTextures(1, &_depthName);
        glBindTexture(GL_TEXTURE_2D, _depthName);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, _width, _height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        // GL ES 3.0 treats a 24-bit depth texture sampled without comparison as incomplete under
        // linear filtering, hence nearest whatever _filter says.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _depthName, 0);
    } else if (_depth == RenderTextureDepth::Buffer) {
        glGenRenderbuffers(1, &_depthName);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthName);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, _width, _height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthName);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The names are kept after a failure, so the next access neither tries again nor repeats the
    // message.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("Render texture " + std::to_string(_width) + "x" + std::to_string(_height) +
                   " is incomplete (status " + std::to_string(status) + ")");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gpu::CheckError("RenderTexture create");
}

unsigned RenderTexture::glName() {
    Ensure();
    return _color;
}

unsigned RenderTexture::depthTextureName() {
    Ensure();
    return _depth == RenderTextureDepth::Texture ? _depthName : 0;
}

unsigned RenderTexture::framebuffer() {
    Ensure();
    return _fbo;
}

// `out` needs room for width * height * 4 bytes, 32 for a 4x2 target; without a GL context it is
// left untouched.
void RenderTexture::ReadPixels(std::uint8_t* out) {
    if (!gpu::Available()) return;
    Ensure();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

}  // namespace platform
