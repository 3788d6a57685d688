#include "platform/render/gl.h"

#include <string>

#include <fmt/format.h>

#include "platform/core/log.h"

namespace platform::gpu {

namespace {
std::uint32_t g_generation = 0;
std::uint32_t g_nextGeneration = 1;
bool g_available = false;
int g_errorsLogged = 0;
}  // namespace

bool Available() { return g_available; }
std::uint32_t Generation() { return g_available ? g_generation : 0; }

void ContextCreated() {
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
        ++g_errorsLogged;
        Log::Error(fmt::format("GL error {:#x} in {}", static_cast<unsigned>(e), where));
    }
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace platform::gpu
