/*
 * Turns Dear ImGui draw data into OpenGL ES 3 calls. Drawing builds what it needs on demand: the
 * program and buffers the first time or after a context change, the font texture whenever it is
 * marked dirty. All of that happens between a save and a restore of the GL state, so the setup
 * steps may change bindings that the rest of the renderer relies on. Object names are tied to one
 * context generation; when the generation moves on they are forgotten instead of deleted, and the
 * next draw starts again from nothing.
 */
#include "platform/gui/gui_renderer.h"

#include <imgui.h>

#include <cstdint>
#include <string>

#include "platform/core/log.h"
#include "platform/render/gl.h"

namespace platform::detail {

namespace {

// GLSL ES 3.00 wants the version line first, so the text starts right after the opening
// parenthesis. Locations 0, 1 and 2 must match the attribute indices set up in Prepare.
const char* kVertexShader = R"(#version 300 es
uniform mat4 u_Proj;
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_Uv;
layout(location = 2) in vec4 a_Color;
out vec2 v_Uv;
out vec4 v_Color;
void main() {
    v_Uv = a_Uv;
    v_Color = a_Color;
    gl_Position = u_Proj * vec4(a_Position, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D u_Tex;
in vec2 v_Uv;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    o_Color = v_Color * texture(u_Tex, v_Uv);
}
)";

// The GL state the GUI changes, put back after drawing.
struct SavedState {
    // These have no initial values, so Restore may run only after Save has filled them.
    GLint program, texture, activeTexture, arrayBuffer, vao, framebuffer;
    GLint viewport[4], scissorBox[4];
    GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha;
    GLboolean blend, cull, depth, scissor, depthMask;

    // The index buffer binding is not read here because it belongs to the vertex array object and
    // comes back when that is bound again.
    void Save() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // Texture bindings are kept per unit. The active unit is read first, then unit 0 is
        // selected, because unit 0 is the one the GUI binds its textures to.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEqRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEqAlpha);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        blend = glIsEnabled(GL_BLEND);
        cull = glIsEnabled(GL_CULL_FACE);
        depth = glIsEnabled(GL_DEPTH_TEST);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
    }

    static void Toggle(GLenum cap, GLboolean on) {
        if (on) glEnable(cap);
        else glDisable(cap);
    }

    void Restore() const {
        glUseProgram(static_cast<GLuint>(program));
        // Unit 0 is still active here, so the texture goes back to the unit it was read from;
        // switching to the caller's unit first would put it in the wrong place.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBindVertexArray(static_cast<GLuint>(vao));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        glBlendEquationSeparate(static_cast<GLenum>(blendEqRgb), static_cast<GLenum>(blendEqAlpha));
        glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                            static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
        glDepthMask(depthMask);
        Toggle(GL_BLEND, blend);
        Toggle(GL_CULL_FACE, cull);
        Toggle(GL_DEPTH_TEST, depth);
        Toggle(GL_SCISSOR_TEST, scissor);
    }
};

}  // namespace

// Builds the program, buffers and vertex layout for the current context. On a failed build no
// member has changed, and Draw sets _failed so that the build is not tried again each frame.
bool GuiRenderer::Prepare() {
    GLuint p = gpu::BuildProgram("Developer GUI shader", kVertexShader, kFragmentShader);
    if (!p) return false;
    _program = p;
    _projLocation = glGetUniformLocation(p, "u_Proj");
    _texLocation = glGetUniformLocation(p, "u_Tex");

    GLint previousVao = 0, previousBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ibo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Bound while _vao is bound, so the vertex array remembers it. Draw therefore binds just _vao
    // and _vbo, and its index uploads still reach _ibo.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
    // Each pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so _vbo has to
    // be bound already.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    // The colour is four bytes, normalised on the way to the shader: 255 arrives as 1.0 and 0 as
    // 0.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(static_cast<GLuint>(previousVao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    return true;
}

// Leaves the font texture bound to the active unit, so it relies on Draw having saved the state
// and selected unit 0. On failure _fontsDirty stays set and the next Draw tries again.
bool GuiRenderer::UploadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    if (!pixels || w <= 0 || h <= 0) return false;
    // The name is reused when the atlas changes; glTexImage2D below replaces both size and
    // contents.
    if (!_fontTexture) glGenTextures(1, &_fontTexture);
    glBindTexture(GL_TEXTURE_2D, _fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // ImGui hands this id back in each command that uses the font, and Draw casts it back to a GL
    // name the same way.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(_fontTexture)));
    _fontsDirty = false;
    return true;
}

bool GuiRenderer::Draw(const ImDrawData& data, int width, int height) {
    // The size check also keeps the projection below from dividing by zero.
    if (!gpu::Available() || width <= 0 || height <= 0) return false;
    if (_generation != gpu::Generation()) {
        // A new context: the old names belong to a context that is gone.
        _generation = gpu::Generation();
        _program = _vao = _vbo = _ibo = _fontTexture = 0;
        _failed = false;
        _fontsDirty = true;
    }
    // Stays set until the context generation changes or Release is called.
    if (_failed) return false;

    // Saved before Prepare and UploadFonts, since both change bindings; from here on each way out
    // has to call Restore.
    SavedState saved;
    saved.Save();
    if (!_program && !Prepare()) {
        _failed = true;
        saved.Restore();
        return false;
    }
    if (_fontsDirty) UploadFonts();

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that coverage adds up in the target: a source alpha of 0.5 over
    // 0 leaves 0.5, where GL_SRC_ALPHA would give 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(_program);
    glUniform1i(_texLocation, 0);
    // Pixels from the top left to clip space.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Column by column, this is x * 2 / w - 1 and 1 - y * 2 / h. At 800 x 600 the point (0, 0)
    // becomes (-1, 1) and (800, 600) becomes (1, -1).
    const float proj[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    glUniformMatrix4fv(_projLocation, 1, GL_FALSE, proj);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);

    const ImVec2 origin = data.DisplayPos;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        // Each list replaces the whole contents of both buffers, so its commands must be drawn
        // before the next list is uploaded.
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list->VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list->IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx)),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            if (cmd.UserCallback) continue;  // the GUI layer adds none
            const float x1 = cmd.ClipRect.x - origin.x, y1 = cmd.ClipRect.y - origin.y;
            const float x2 = cmd.ClipRect.z - origin.x, y2 = cmd.ClipRect.w - origin.y;
            // An empty rectangle shows nothing, and a negative width or height would make
            // glScissor raise an error.
            if (x2 <= x1 || y2 <= y1) continue;
            // Clip rectangles count down from the top, the scissor box up from the bottom. With h
            // = 600, a clip from y 100 to 250 becomes a box at y 350 with height 150.
            glScissor(static_cast<GLint>(x1), static_cast<GLint>(h - y2), static_cast<GLsizei>(x2 - x1),
                      static_cast<GLsizei>(y2 - y1));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
            // ImGui may be built with 16-bit or 32-bit indices, so the type follows ImDrawIdx.
            // IdxOffset counts indices while GL wants bytes: offset 6 with 2-byte indices is 12.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))));
        }
    }
    saved.Restore();
    gpu::CheckError("developer GUI");
    return true;
}

// Deletes the names only in the context that made them, since in another one the same numbers
// could belong to other objects. The members are cleared either way, so a later Draw builds
// everything again.
void GuiRenderer::Release() {
    if (gpu::Available() && _generation == gpu::Generation()) {
        if (_program) glDeleteProgram(_program);
        if (_vao) glDeleteVertexArrays(1, &_vao);
        if (_vbo) glDeleteBuffers(1, &_vbo);
        if (_ibo) glDeleteBuffers(1, &_ibo);
        if (_fontTexture) glDeleteTextures(1, &_fontTexture);
    }
    _program = _vao = _vbo = _ibo = _fontTexture = 0;
    _fontsDirty = true;
    _failed = false;
}

}  // namespace platform::detail
