#pragma once
// Shaders: GLSL ES 3.00 programs by name, and the global shader values.
//
// Built-in shaders: "Lit" (one directional light, ambient light, distance fog, vertex
// colours, texture), "Unlit", "Vehicle" (Lit that dissolves by the global "Slice": -20
// shows all of the object, +20 hides all of it, a glowing band marks the cut), "Sprite",
// "Particle", "Text", and "Blit" (copies _MainTex; image effects start from it).
//
// Every program sees the same vertex inputs (locations): 0 a_position (vec3), 1 a_normal,
// 2 a_uv, 3 a_color (vec4), 4..7 a_model0..3 (object-to-world columns, per instance),
// 8 a_instance (per instance: the renderer's root object position,
// and w = 1 when the scale is uniform). Uniforms the renderer fills: u_ViewProj, u_View,
// u_Proj, u_CameraPos, u_LightDir (towards the light), u_LightColor, u_Ambient,
// u_FogColor, u_FogParams (start, end, on), u_Time; materials fill _Color, _MainTex,
// _MainTex_ST and their own parameters; global values fill any other uniform of the same
// name that the material does not set. Full-screen programs get a_position in clip space
// (-1..1) and a_uv in 0..1; during image effects _CameraDepthTexture holds the depth.
//
// Programs compile on first use; a program that does not compile logs its messages and
// draws nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

namespace platform {

#define EVOLVE_BLEND_MODE_MEMBERS(X) X(Default) X(Opaque) X(Alpha) X(Additive)
EVOLVE_ENUM(BlendMode, int, EVOLVE_BLEND_MODE_MEMBERS)
#define EVOLVE_CULL_MODE_MEMBERS(X) X(Default) X(Back) X(Front) X(Off)
EVOLVE_ENUM(CullMode, int, EVOLVE_CULL_MODE_MEMBERS)

// Render queues: lower draws first; from kTransparentQueue on, back to front.
constexpr int kOpaqueQueue = 2000;
constexpr int kTransparentQueue = 3000;

class Shader : public Object {
public:
    // The shader of this name; null, with an error logged once, when there is none.
    static Shader* Find(const std::string& name);
    // Adds (or replaces) a shader. `defaults` gives the fixed state of its materials.
    struct Options {
        int renderQueue = kOpaqueQueue;
        BlendMode blend = BlendMode::Opaque;
        CullMode cull = CullMode::Back;
        bool zWrite = true;
        // The shader takes the material's colour and emission per instance (a_tint,
        // a_emission) rather than from _Color and _EmissionColor, so that materials that
        // differ only in those draw together in one instanced batch.
        bool colorPerInstance = false;
        // Materials without a main texture use a variant of the program compiled with
        // NO_MAIN_TEXTURE defined, where the fragment stage can leave the texture read out
        // (the read would give white). Only for fragment sources that honour it.
        bool untexturedVariant = false;
        // Values of uniforms that no material, nor global, sets.
        std::vector<std::pair<std::string, Vector4>> defaults;
    };
    static Shader* Register(const std::string& name, std::string vertexSource, std::string fragmentSource,
                            Options options);
    // The vertex stage of the built-in full-screen passes (position as clip space, uv passed
    // on), for image effects that draw one quad over the whole target.
    static const char* FullscreenVertexSource();

    static void SetGlobalFloat(const std::string& name, float value);
    static float GetGlobalFloat(const std::string& name);  // 0 when never set
    static void SetGlobalVector(const std::string& name, const Vector4& value);
    static Vector4 GetGlobalVector(const std::string& name);
    static void SetGlobalColor(const std::string& name, const Color& value) {
        SetGlobalVector(name, Vector4(value.r, value.g, value.b, value.a));
    }
    static void SetGlobalMatrix(const std::string& name, const Matrix4x4& value);
    static bool HasGlobal(const std::string& name);
    // Forgets every global value (tests).
    static void ClearGlobals();

    const Options& options() const { return _options; }
    std::string TypeName() const override { return "Shader"; }

    // ---- renderer use
    // Makes the program current (compiling on first use). False if it cannot be used.
    bool Use();
    // The program for materials without a main texture: its variant, or this shader.
    Shader* untextured();
    unsigned program() const { return _program; }
    int Location(const std::string& uniformName);
    // Locations of the uniforms the renderer fills (-1 when the program lacks one).
    struct Standard {
        int viewProj = -1, view = -1, proj = -1, cameraPos = -1, lightDir = -1, lightColor = -1, ambient = -1,
            fogColor = -1, fogParams = -1, heightFogColor = -1, heightFogParams = -1, heightFogDensity = -1,
            invViewProj = -1, time = -1, color = -1, mainTex = -1, mainTexSt = -1, depthTex = -1;
    };
    const Standard& standard() const { return _std; }
    // Uniforms besides the standard ones, with their type (GL enum) and default values;
    // the material binder applies defaults, then globals, then its own values.
    struct Uniform {
        std::string name;
        int location = -1;
        unsigned type = 0;
        bool hasDefault = false;
        Vector4 defaultValue;
        int textureUnit = -1;
    };
    const std::vector<Uniform>& uniforms() const { return _uniforms; }
    // Camera uniforms are refreshed when this differs from the renderer's camera stamp.
    std::uint64_t cameraStamp = 0;
    // Which material's values the program holds now (0: none).
    std::uint64_t boundMaterialStamp = 0;

    Shader(std::string name, std::string vs, std::string fs, Options options);
    ~Shader() override;

private:
    bool Compile();
    void Replace(std::string vertexSource, std::string fragmentSource, Options options);
    static void ForgetBoundValues();

    std::string _vs, _fs;
    Options _options;
    unsigned _program = 0;
    std::uint32_t _generation = 0;
    bool _failed = false;
    Standard _std;
    std::vector<Uniform> _uniforms;
    std::unordered_map<std::string, int> _locations;
    std::unique_ptr<Shader> _untextured;
};

namespace detail {
// Global shader values (the material binder reads them).
struct GlobalValue {
    bool isMatrix = false;
    Vector4 v;
    Matrix4x4 m;
};
const GlobalValue* FindGlobal(const std::string& name);
}  // namespace detail

}  // namespace platform
