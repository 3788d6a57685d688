/*
 * Tracks whether a GL context exists, reports GL errors and builds shader programs. The window's
 * calls to ContextCreated and ContextLost drive the state that Available, Generation and
 * CheckError read.
 */
#include "platform/render/gl.h"

#include <string>

#include <fmt/format.h>

#include "platform/core/log.h"

namespace platform::gpu {

namespace {
std::uint32_t g_generation = 0;
// Starts at 1 because generation 0 means that there is no context.
std::uint32_t g_nextGeneration = 1;
bool g_available = false;
int g_errorsLogged = 0;
}  // namespace

bool Available() { return g_available; }
std::uint32_t Generation() { return g_available ? g_generation : 0; }

void ContextCreated() {
    // The counter is not reset when a context is lost, so a reopened window gets a number that
    // older resources do not hold.
    g_generation = g_nextGeneration++;
    g_available = true;
}

void ContextLost() {
    g_available = false;
    g_generation = 0;
}

void CheckError(const char* where) {
    if (!g_available) return;
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) return;
    // Keep a broken driver from flooding the log every frame.
    if (g_errorsLogged < 20) {
        // The count is shared by all call sites and never reset.
        ++g_errorsLogged;
        Log::Error(fmt::format("GL error {:#x} in {}", static_cast<unsigned>(e), where));
    }
    // Empties the remaining error flags, so that they are not blamed on the next site checked.
    while (glGetError() != GL_NO_ERROR) {}
}

namespace {
// Returns a shader the caller must delete, or 0 after logging the compiler's message.
GLuint CompileStage(GLenum stage, const std::string& source, const std::string& what) {
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint status = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &status);
    if (!status) {
        char logText[2048] = {};
        glGetShaderInfoLog(s, sizeof(logText) - 1, nullptr, logText);
        Log::Error(what + " " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                   " stage does not compile: " + logText);
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

GLuint BuildProgram(const std::string& what, const std::string& vertexSource, const std::string& fragmentSource) {
    GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource, what);
    // Compiled even if the vertex stage failed, so that both messages reach the log.
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, what);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // The program keeps attached shaders alive; these calls let them go when it is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint status = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &status);
    if (!status) {
        char logText[2048] = {};
        glGetProgramInfoLog(p, sizeof(logText) - 1, nullptr, logText);
        Log::Error(what + " does not link: " + logText);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace platform::gpu
