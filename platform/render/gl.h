#pragma once
// OpenGL ES 3 access for the renderer's own sources.
//
// GL objects belong to one context. Every GPU resource remembers the context generation
// it was made in: after the window (and its context) is closed and reopened the old
// names mean nothing, so resources notice the new generation and upload again instead
// of using or deleting stale names.

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>

namespace platform::gpu {

// Whether a GL context is current (a window is open).
bool Available();
// Changes whenever a context is created; 0 while there is none.
std::uint32_t Generation();

// Called by the window when it makes or drops its context.
void ContextCreated();
void ContextLost();

// Logs (once per distinct site) any pending GL error, naming `where`.
void CheckError(const char* where);

// Compiles and links a program from GLSL ES sources. 0, with an error naming `what`
// and the failing stage logged, when either stage does not compile or the program does
// not link.
GLuint BuildProgram(const std::string& what, const std::string& vertexSource, const std::string& fragmentSource);

// Attribute slots shared by every shader and vertex layout.
enum Attribute : GLuint {
    kPosition = 0,
    kNormal = 1,
    kUv = 2,
    kColor = 3,
    kModel0 = 4,         // per-instance object-to-world matrix, columns 4..7
    kInstanceData = 8,   // per-instance vec4 whose meaning belongs to the shader
    kTint = 9,           // per-instance colour (the material's, where shaders take it per instance)
    kEmission = 10,      // per-instance emitted colour (likewise)
    kInstanceSlots = 7,  // per-instance attributes from kModel0 on
};

}  // namespace platform::gpu
