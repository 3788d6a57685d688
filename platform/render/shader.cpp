/*
 * Holds the built-in GLSL sources and a program-wide registry of shaders by name, and turns
 * sources into GL programs on demand. Find and Register first make sure the built-ins exist; Use
 * then compiles a shader the first time it is needed in a GL context. Compile records the uniform
 * locations and the defaults for material values. Global values live beside the shaders, and
 * changing one resets the material stamps so that the values are applied again. Replacing a shader
 * keeps its object, and that of its untextured variant, so pointers to them stay good.
 */
#include "platform/render/shader.h"

#include <map>
#include <memory>

#include "platform/core/log.h"
#include "platform/render/gl.h"

namespace platform {

namespace {

// Locations 4 to 7 carry the columns of the model matrix. _MainTex_ST scales by xy and shifts by
// zw: uv (0.5, 0.5) with (2, 2, 0.1, 0) becomes (1.1, 1.0). u_LightDir has to point from the
// surface towards the light, since a positive dot product adds light. The normal is normalized for
// lighting because a uniform scale still changes its length.
const char* kVertexCommon = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
layout(location = 8) in vec4 a_instance;
layout(location = 9) in vec4 a_tint;
layout(location = 10) in vec4 a_emission;
uniform mat4 u_ViewProj;
uniform vec4 _MainTex_ST;
#ifdef LIT_VERTEX
uniform vec3 u_LightDir;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
out vec3 v_light;
#endif
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
// The same for every vertex of an instance: nothing to interpolate.
flat out vec4 v_instance;
flat out vec4 v_emission;
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_position, 1.0);
    v_worldPos = world.xyz;
    // a_instance.w is 1 for a uniform scale, where the model matrix itself turns normals;
    // only a non-uniform scale needs the inverse transpose.
    mat3 m3 = mat3(model);
    v_normal = a_instance.w > 0.5 ? m3 * a_normal : transpose(inverse(m3)) * a_normal;
#ifdef LIT_VERTEX
    // Diffuse light from one direction: where a triangle's normal is the same at its corners
    // (boxes, the road, the ground) this is exactly the light of each pixel, and over the
    // smooth shapes it differs too little to see, at a fraction of the cost per pixel.
    float ndl = max(dot(normalize(v_normal), u_LightDir), 0.0);
    v_light = u_Ambient + u_LightColor * ndl;
#endif
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    v_color = a_color * a_tint;
    v_emission = a_emission;
    v_instance = a_instance;
    gl_Position = u_ViewProj * world;
}
)";

// HEIGHT_FOG is a placeholder that AddBuiltIns replaces with the fog functions before the source
// reaches GLSL. It must stay below the uniforms those functions read and above their callers. For
// the distance fog, u_FogParams holds start, end and an on switch: with start 10, end 50 and a
// point 20 away, f is 30 / 40 = 0.75, so three quarters of the surface colour remains. The 1e-4
// floor avoids dividing by zero when start and end are equal.
const char* kFragmentHeader = R"(#version 300 es
precision highp float;
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
flat in vec4 v_instance;
flat in vec4 v_emission;
out vec4 o_color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec3 u_CameraPos;
uniform vec4 u_FogColor;
uniform vec3 u_FogParams;
uniform vec4 u_HeightFogColor;
uniform vec4 u_HeightFogParams;
uniform float u_HeightFogDensity;
// Materials without a texture read white from it: their variant of the program leaves the
// read out.
#ifdef NO_MAIN_TEXTURE
vec4 mainTexel() { return vec4(1.0); }
#else
vec4 mainTexel() { return texture(_MainTex, v_uv); }
#endif
HEIGHT_FOG
// Both fogs fall with the distance to the camera: it is measured once.
vec3 applyHeightFog(vec3 c) { return heightFogAt(c, v_worldPos.y, distance(v_worldPos, u_CameraPos)); }
vec3 applyFog(vec3 c) {
    float d = distance(v_worldPos, u_CameraPos);
    if (u_FogParams.z > 0.5) {
        float f = clamp((u_FogParams.y - d) / max(u_FogParams.y - u_FogParams.x, 1e-4), 0.0, 1.0);
        c = mix(u_FogColor.rgb, c, f);
    }
    return heightFogAt(c, v_worldPos.y, d);
}
)";

// Height fog at a world point: low and far points take the fog colour (smoothly between the
// heights and between the distances).
const char* kHeightFogFunction = R"(
float fogRamp(float a, float b, float x) {
    float t = clamp((x - a) / max(b - a, 1e-4), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
vec3 heightFogAt(vec3 c, float height, float dist) {
    if (u_HeightFogDensity <= 0.0) return c;
    float low = 1.0 - fogRamp(u_HeightFogParams.x, u_HeightFogParams.y, height);
    float far = fogRamp(u_HeightFogParams.z, u_HeightFogParams.w, dist);
    float amount = clamp(low * far * u_HeightFogDensity * u_HeightFogColor.a, 0.0, 1.0);
    return mix(c, u_HeightFogColor.rgb, amount);
}
vec3 heightFog(vec3 c, vec3 p) { return heightFogAt(c, p.y, distance(p, u_CameraPos)); }
)";

// The light comes from the vertices (LIT_VERTEX); the material's colour and emission per
// instance (v_color holds the colour).
const char* kLitBody = R"(
in vec3 v_light;
vec4 litColor() {
    vec4 albedo = mainTexel() * v_color;
    return vec4(albedo.rgb * v_light + v_emission.rgb, albedo.a);
}
)";

// Must follow kLitBody, which defines litColor. Emission is already added there, unaffected by the
// light, but the fog still covers it. Alpha passes through unfogged.
const char* kLitMain = R"(
void main() {
    vec4 c = litColor();
    o_color = vec4(applyFog(c.rgb), c.a);
}
)";

// The cut is measured along world up from the renderer's root object (a_instance.y), so
// every part of a vehicle dissolves in one sweep. Heights from _SliceBottom to
// _SliceBottom + _SliceHeight map to -18..18; anything beyond is clamped, hence Slice -20
// keeps everything and +20 removes everything whatever the object's size.
const char* kVehicleMain = R"(
uniform float Slice;
uniform float _SliceBottom;
uniform float _SliceHeight;
uniform float _SliceEdgeWidth;
uniform vec4 _SliceEdgeColor;
void main() {
    float h = v_worldPos.y - v_instance.y;
    float t = clamp((h - _SliceBottom) / max(_SliceHeight, 1e-3), 0.0, 1.0);
    float level = mix(-18.0, 18.0, t);
    if (level < Slice) discard;
    if (level < Slice + _SliceEdgeWidth) {
        o_color = vec4(_SliceEdgeColor.rgb, 1.0);
        return;
    }
    vec4 c = litColor();
    o_color = vec4(applyFog(c.rgb), c.a);
}
)";

// _Color is not read here: the material's colour arrives through a_tint in v_color, which is why
// this shader is registered with colorPerInstance.
const char* kUnlitMain = R"(
void main() {
    vec4 c = mainTexel() * v_color;
    o_color = vec4(applyFog(c.rgb), c.a);
}
)";

// Sprites, particles and text take the height fog (a far label sinks into it with what it
// stands on) but not the distance fog, which is for solid surfaces.
const char* kSpriteMain = R"(
void main() {
    vec4 c = texture(_MainTex, v_uv) * _Color * v_color;
    o_color = vec4(applyHeightFog(c.rgb), c.a);
}
)";

// Reads the texture directly instead of through mainTexel, so NO_MAIN_TEXTURE would have no
// effect; it is registered without an untextured variant.
const char* kParticleMain = R"(
void main() {
    vec4 c = texture(_MainTex, v_uv) * _Color * v_color;
    o_color = vec4(applyHeightFog(c.rgb), c.a);
}
)";

// Glyph atlases keep coverage in the red channel.
const char* kTextMain = R"(
void main() {
    float coverage = texture(_MainTex, v_uv).r;
    vec4 c = _Color * v_color;
    o_color = vec4(applyHeightFog(c.rgb), c.a * coverage);
}
)";

// Positions are already in clip space and w is 1, so no camera matrix takes part. The attribute
// locations match those of the common vertex shader.
const char* kFullscreenVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = vec4(a_position.xy, a_position.z, 1.0);
}
)";

const char* kBlitFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
void main() {
    o_color = texture(_MainTex, v_uv) * _Color;
}
)";

// The sky lies on the far plane: the height fog reads that point of each pixel. A camera's
// far plane lies at one depth, so the homogeneous far point has the same w at every corner
// of the quad and the world point itself interpolates exactly between them; so does the
// gradient, which runs straight up the quad. Only the fog is left to each pixel.
const char* kSkyVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_InvViewProj;
uniform vec4 _SkyTop;
uniform vec4 _SkyBottom;
out vec4 v_sky;
out vec3 v_far;
void main() {
    v_sky = mix(_SkyBottom, _SkyTop, clamp(a_uv.y, 0.0, 1.0));
    vec4 far = u_InvViewProj * vec4(a_position.xy, 1.0, 1.0);
    v_far = far.xyz / far.w;
    gl_Position = vec4(a_position.xy, a_position.z, 1.0);
}
)";

// Built without the common header, so it declares the camera and height fog uniforms itself, above
// the placeholder that needs them. The density test also spares the distance computation when
// there is no fog.
const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec4 v_sky;
in vec3 v_far;
out vec4 o_color;
uniform vec3 u_CameraPos;
uniform vec4 u_HeightFogColor;
uniform vec4 u_HeightFogParams;
uniform float u_HeightFogDensity;
HEIGHT_FOG
void main() {
    vec4 sky = v_sky;
    if (u_HeightFogDensity > 0.0) sky.rgb = heightFog(sky.rgb, v_far);
    o_color = sky;
}
)";

// Shaders are held by pointer, so their addresses stay fixed while the map grows. reportedMissing
// limits the error for an unknown name to one message.
struct Registry {
    std::map<std::string, std::unique_ptr<Shader>> shaders;
    std::map<std::string, bool> reportedMissing;
    std::unordered_map<std::string, detail::GlobalValue> globals;
    bool builtIns = false;
};

// Built on first use, so code running during static initialization in other sources can already
// register or find shaders.
Registry& R() {
    static Registry r;
    return r;
}

void AddBuiltIns() {
    Registry& r = R();
    if (r.builtIns) return;
    // Set before anything is registered because Register calls back into AddBuiltIns; set
    // afterwards, the two would recurse without end.
    r.builtIns = true;
    // The source is taken by value, leaving the constants untouched. 10 is the length of the
    // placeholder, and a source without it comes back unchanged.
    const auto withFog = [](std::string source) {
        const auto at = source.find("HEIGHT_FOG");
        return at == std::string::npos ? source : source.replace(at, 10, kHeightFogFunction);
    };
    const std::string header = withFog(kFragmentHeader);
    std::string litVertex = kVertexCommon;
    // The define goes in after the first line break because #version has to stay on the first
    // line. It switches on the light code, whose v_light output kLitBody takes as input.
    litVertex.insert(litVertex.find('\n') + 1, "#define LIT_VERTEX\n");
    Shader::Options opaque;
    opaque.colorPerInstance = true;
    opaque.untexturedVariant = true;
    opaque.defaults = {{"_EmissionColor", {0, 0, 0, 0}}};
    Shader::Register("Lit", litVertex, header + kLitBody + kLitMain, opaque);
    // Starts from the Lit options, so it keeps the per-instance colour, the untextured variant and
    // the emission default.
    Shader::Options vehicle = opaque;
    // With these defaults a point 1.5 above the root has t = (1.5 + 0.5) / 4 = 0.5 and level 0.
    // Slice -20 lies below the lowest level, -18, and so does the top of its edge band, -20 + 1.5
    // = -18.5: nothing is cut and no edge colour shows. At Slice 0 that same point would fall in
    // the edge band.
    vehicle.defaults.push_back({"Slice", {-20, 0, 0, 0}});
    vehicle.defaults.push_back({"_SliceBottom", {-0.5f, 0, 0, 0}});
    vehicle.defaults.push_back({"_SliceHeight", {4.0f, 0, 0, 0}});
    vehicle.defaults.push_back({"_SliceEdgeWidth", {1.5f, 0, 0, 0}});
    vehicle.defaults.push_back({"_SliceEdgeColor", {1.0f, 0.85f, 0.2f, 1}});
    Shader::Register("Vehicle", litVertex, header + kLitBody + kVehicleMain, vehicle);
    Shader::Options unlit;
    unlit.colorPerInstance = true;
    unlit.untexturedVariant = true;
    Shader::Register("Unlit", kVertexCommon, header + kUnlitMain, unlit);
    Shader::Options transparent;
    transparent.renderQueue = kTransparentQueue;
    transparent.blend = BlendMode::Alpha;
    transparent.cull = CullMode::Off;
    // Blended surfaces leave the depth buffer alone, so one does not hide another drawn later
    // behind it.
    transparent.zWrite = false;
    Shader::Register("Sprite", kVertexCommon, header + kSpriteMain, transparent);
    Shader::Register("Particle", kVertexCommon, header + kParticleMain, transparent);
    Shader::Register("Text", kVertexCommon, header + kTextMain, transparent);
    Shader::Options full;
    full.cull = CullMode::Off;
    full.zWrite = false;
    Shader::Register("Blit", kFullscreenVertex, kBlitFragment, full);
    Shader::Register("Sky", kSkyVertex, withFog(kSkyFragment), full);
}

}  // namespace

namespace detail {
// Looks up without inserting, as operator[] would make HasGlobal true for a name merely asked
// about. The pointer survives later insertions but not ClearGlobals.
const GlobalValue* FindGlobal(const std::string& globalName) {
    auto& g = R().globals;
    auto it = g.find(globalName);
    return it == g.end() ? nullptr : &it->second;
}
}  // namespace detail

// Stores the sources without touching GL, so shaders can be created before a context exists.
Shader::Shader(std::string shaderName, std::string vs, std::string fs, Options options)
        : _vs(std::move(vs)), _fs(std::move(fs)), _options(std::move(options)) {
    name(std::move(shaderName));
}

Shader::~Shader() {
    // A program name from an earlier context means nothing in the present one and must not be
    // deleted there.
    if (_program && _generation == gpu::Generation()) glDeleteProgram(_program);
}

Shader* Shader::Find(const std::string& shaderName) {
    AddBuiltIns();
    Registry& r = R();
    auto it = r.shaders.find(shaderName);
    if (it != r.shaders.end()) return it->second.get();
    // operator[] adds the name as false on the first miss. A shader registered under it later is
    // still found, since the registry is searched first.
    if (!r.reportedMissing[shaderName]) {
        r.reportedMissing[shaderName] = true;
        Log::Error("Unknown shader '" + shaderName + "'");
    }
    return nullptr;
}

const char* Shader::FullscreenVertexSource() { return kFullscreenVertex; }

Shader* Shader::Register(const std::string& shaderName, std::string vertexSource, std::string fragmentSource,
                         Options options) {
    // The built-ins go in first so that registering \"Lit\", for example, replaces the built-in
    // one. In the other order a later AddBuiltIns would overwrite the caller's sources. The
    // registry owns the shader it returns.
    AddBuiltIns();
    auto& slot = R().shaders[shaderName];
    if (slot) {
        // Replacing keeps the object (materials hold it): only the sources change.
        slot->Replace(std::move(vertexSource), std::move(fragmentSource), std::move(options));
        return slot.get();
    }
    slot = std::make_unique<Shader>(shaderName, std::move(vertexSource), std::move(fragmentSource), std::move(options));
    return slot.get();
}

namespace {
// The fragment source with NO_MAIN_TEXTURE defined (after its #version line, which must come first).
std::string WithoutMainTexture(std::string source) {
    const auto line = source.find('\n');
    source.insert(line == std::string::npos ? source.size() : line + 1, "#define NO_MAIN_TEXTURE 1\n");
    return source;
}
}  // namespace

void Shader::Replace(std::string vertexSource, std::string fragmentSource, Options options) {
    _vs = std::move(vertexSource);
    _fs = std::move(fragmentSource);
    _options = std::move(options);
    // Nothing is compiled here: zeroing _generation makes the next Use build the program from the
    // new sources. Clearing _failed gives a shader that did not compile before another try.
    if (_program && _generation == gpu::Generation()) glDeleteProgram(_program);
    _program = 0;
    _generation = 0;
    _failed = false;
    cameraStamp = 0;
    boundMaterialStamp = 0;
    // The variant stays the same object too (materials use it while they have no texture).
    if (_untextured) {
        Options variant = _options;
        // With the option off, the variant's own untextured() returns itself instead of making a
        // further variant.
        variant.untexturedVariant = false;
        _untextured->Replace(_vs, WithoutMainTexture(_fs), std::move(variant));
    }
}

// The variant is made on first request and owned by this shader. Shaders without the option return
// themselves, so callers need no special case.
Shader* Shader::untextured() {
    if (!_options.untexturedVariant) return this;
    if (!_untextured) {
        Options variant = _options;
        variant.untexturedVariant = false;
        _untextured = std::make_unique<Shader>(name() + " (untextured)", _vs, WithoutMainTexture(_fs), variant);
    }
    return _untextured.get();
}

// Reaches the registered shaders and their variants, as the variants are not in the registry
// themselves. Camera stamps are left alone.
void Shader::ForgetBoundValues() {
    for (auto& [key, s] : R().shaders) {
        s->boundMaterialStamp = 0;
        if (s->_untextured) s->_untextured->boundMaterialStamp = 0;
    }
}

// A float is stored in x of a vector, so setting 2 reads back through GetGlobalVector as (2, 0, 0,
// 0), and GetGlobalFloat on a vector gives its x.
void Shader::SetGlobalFloat(const std::string& n, float value) { SetGlobalVector(n, Vector4(value, 0, 0, 0)); }

float Shader::GetGlobalFloat(const std::string& n) {
    const auto* g = detail::FindGlobal(n);
    return g && !g->isMatrix ? g->v.x : 0.0f;
}

void Shader::SetGlobalVector(const std::string& n, const Vector4& value) {
    auto& g = R().globals[n];
    // A name holds one kind of value at a time: setting a vector over a matrix makes
    // GetGlobalVector answer again, where it returned zeros for the matrix.
    g.isMatrix = false;
    g.v = value;
    // Programs must re-read globals: drop what they hold.
    ForgetBoundValues();
}

Vector4 Shader::GetGlobalVector(const std::string& n) {
    const auto* g = detail::FindGlobal(n);
    return g && !g->isMatrix ? g->v : Vector4{};
}

void Shader::SetGlobalMatrix(const std::string& n, const Matrix4x4& value) {
    auto& g = R().globals[n];
    g.isMatrix = true;
    g.m = value;
    ForgetBoundValues();
}

bool Shader::HasGlobal(const std::string& n) { return detail::FindGlobal(n) != nullptr; }

void Shader::ClearGlobals() {
    R().globals.clear();
    ForgetBoundValues();
}

// Makes the program current, compiling it first if it was not built in this GL context. False
// means there is no context or the build failed, and then the program in use has not been switched
// to this one.
bool Shader::Use() {
    if (!gpu::Available()) return false;
    if (_generation != gpu::Generation()) {
        // The old name is dropped without a delete, since it belongs to a context that is gone.
        // The generation is recorded before compiling, so a failing shader is not rebuilt on each
        // call; Replace or a new context lets it try again.
        _program = 0;
        _failed = false;
        _generation = gpu::Generation();
        cameraStamp = 0;
        boundMaterialStamp = 0;
        if (!Compile()) _failed = true;
    }
    if (_failed) return false;
    glUseProgram(_program);
    return true;
}

bool Shader::Compile() {
    GLuint p = gpu::BuildProgram("Shader '" + name() + "'", _vs, _fs);
    if (!p) return false;
    _program = p;
    // Locations belong to one linked program, so those of the previous program must go.
    _locations.clear();
    _uniforms.clear();
    // glUniform1i writes to the program in use, so this has to come before the sampler units are
    // set below.
    glUseProgram(p);
    _std = Standard{};
    // A uniform that the program lacks, or that the GLSL compiler removed as unused, gives -1.
    _std.viewProj = glGetUniformLocation(p, "u_ViewProj");
    _std.view = glGetUniformLocation(p, "u_View");
    _std.proj = glGetUniformLocation(p, "u_Proj");
    _std.cameraPos = glGetUniformLocation(p, "u_CameraPos");
    _std.lightDir = glGetUniformLocation(p, "u_LightDir");
    _std.lightColor = glGetUniformLocation(p, "u_LightColor");
    _std.ambient = glGetUniformLocation(p, "u_Ambient");
    _std.fogColor = glGetUniformLocation(p, "u_FogColor");
    _std.fogParams = glGetUniformLocation(p, "u_FogParams");
    _std.heightFogColor = glGetUniformLocation(p, "u_HeightFogColor");
    _std.heightFogParams = glGetUniformLocation(p, "u_HeightFogParams");
    _std.heightFogDensity = glGetUniformLocation(p, "u_HeightFogDensity");
    _std.invViewProj = glGetUniformLocation(p, "u_InvViewProj");
    _std.time = glGetUniformLocation(p, "u_Time");
    _std.color = glGetUniformLocation(p, "_Color");
    _std.mainTex = glGetUniformLocation(p, "_MainTex");
    _std.mainTexSt = glGetUniformLocation(p, "_MainTex_ST");
    _std.depthTex = glGetUniformLocation(p, "_CameraDepthTexture");
    // Unit 0 is reserved for the main texture and unit 1 for the camera depth. A program keeps its
    // uniform values, so setting the units once per build is enough.
    if (_std.mainTex >= 0) glUniform1i(_std.mainTex, 0);
    if (_std.depthTex >= 0) glUniform1i(_std.depthTex, 1);

    GLint count = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
    int nextUnit = 2;
    for (GLint i = 0; i < count; ++i) {
        char buffer[128] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p, static_cast<GLuint>(i), sizeof(buffer) - 1, &length, &size, &type, buffer);
        std::string uniformName(buffer, static_cast<std::size_t>(length));
        // rfind with position 0 tests for the prefix alone. Names starting with u_ and the four
        // listed are kept out of _uniforms, so a new shader's material properties must not start
        // with u_.
        if (uniformName.rfind("u_", 0) == 0 || uniformName == "_Color" || uniformName == "_MainTex" ||
            uniformName == "_MainTex_ST" || uniformName == "_CameraDepthTexture")
            continue;
        Uniform u;
        u.name = uniformName;
        u.location = glGetUniformLocation(p, buffer);
        u.type = type;
        if (type == GL_SAMPLER_2D) {
            // Other 2D samplers take units from 2 up in the order GL lists them: two of them get 2
            // and 3.
            u.textureUnit = nextUnit++;
            glUniform1i(u.location, u.textureUnit);
        }
        // The search runs to the end of the list, so when a name appears twice the later default
        // wins.
        for (const auto& [dn, dv] : _options.defaults) {
            if (dn == uniformName) {
                u.hasDefault = true;
                u.defaultValue = dv;
            }
        }
        _uniforms.push_back(std::move(u));
    }
    gpu::CheckError("shader compile");
    return true;
}

// Misses are cached as -1 too, sparing a GL query for names the program lacks. With no program
// built, -1 is returned without being cached, so the name is looked up properly once there is one.
int Shader::Location(const std::string& uniformName) {
    if (!_program) return -1;
    auto it = _locations.find(uniformName);
    if (it != _locations.end()) return it->second;
    const int loc = glGetUniformLocation(_program, uniformName.c_str());
    _locations.emplace(uniformName, loc);
    return loc;
}

}  // namespace platform
