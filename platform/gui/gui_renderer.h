#pragma once
// Draws Dear ImGui's draw lists with OpenGL ES 3 into the current framebuffer. Internal
// to the GUI layer.
//
// Our own small renderer rather than the packaged OpenGL back-end: that one loads desktop
// GL through libGL/GLX, which a GL ES context from EGL (phones, the web, offscreen runs)
// does not have.

#include <cstdint>

struct ImDrawData;

namespace platform::detail {

class GuiRenderer {
public:
    // Draws into a framebuffer of width x height pixels; the GL state it touches is
    // restored afterwards. False (nothing drawn) without a GL context.
    bool Draw(const ImDrawData& data, int width, int height);
    // The font atlas changed: upload it again before the next draw.
    void FontsChanged() { _fontsDirty = true; }
    // Frees the GL objects (while their context is current).
    void Release();

private:
    bool Prepare();
    bool UploadFonts();

    std::uint32_t _generation = 0;  // context the names below belong to
    unsigned _program = 0;
    int _projLocation = -1;
    int _texLocation = -1;
    unsigned _vao = 0;
    unsigned _vbo = 0;
    unsigned _ibo = 0;
    unsigned _fontTexture = 0;
    bool _fontsDirty = true;
    bool _failed = false;
};

}  // namespace platform::detail
