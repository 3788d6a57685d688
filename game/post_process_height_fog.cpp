/*
 * Adds fog that thickens with distance and thins with height, in one of two ways chosen by
 * _inShaders. Either OnRenderImage blends it over the finished picture using the depth texture, or
 * Publish copies the material's values into the global render settings and no image pass is drawn.
 * Both ways take their values from the same fog material. _publishedStamp ties the second way
 * together: it holds the stamp of the material last copied, and zero means nothing is currently
 * handed over.
 */
#include "game/post_process_height_fog.h"

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/graphics.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/render_texture.h"
#include "platform/render/shader.h"
#include "platform/scene/scene_object.h"

using platform::Log;

namespace {

// Rebuilds each pixel's world position from its depth, then multiplies a height factor by a
// distance factor. With the default values, a point at height 10 is halfway between -20 and 40, so
// low is 0.5; at distance 1325 it is halfway between 150 and 2500, so far is 0.5. The amount is
// 0.5 * 0.5 * 0.85 * 1 = 0.2125 of fog colour.
const char* kFogFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
uniform mat4 _Matrix_Inv_VP;
uniform vec3 u_CameraPos;
uniform vec4 _FogColor;
uniform float _FogHeightStart;
uniform float _FogHeightEnd;
uniform float _FogDistanceStart;
uniform float _FogDistanceEnd;
uniform float _FogDensity;

// 0 at a, 1 at b, smooth in between; safe when the two ends meet or swap.
float ramp(float a, float b, float x) {
    float t = clamp((x - a) / max(b - a, 1e-4), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

void main() {
    vec4 scene = texture(_MainTex, v_uv);
    float depth = texture(_CameraDepthTexture, v_uv).r;
    vec4 clip = vec4(v_uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec4 world = _Matrix_Inv_VP * clip;
    vec3 p = world.xyz / world.w;
    float low = 1.0 - ramp(_FogHeightStart, _FogHeightEnd, p.y);
    float far = ramp(_FogDistanceStart, _FogDistanceEnd, distance(p, u_CameraPos));
    float amount = clamp(low * far * _FogDensity * _FogColor.a, 0.0, 1.0);
    o_color = vec4(mix(scene.rgb, _FogColor.rgb, amount), scene.a);
}
)";

// The look of a fog material that leaves a value out.
struct FogDefault {
    const char* name;
    // Single numbers sit in x and the other three parts stay zero; only the colour uses all four.
    platform::Vector4 value;
};
const FogDefault kFogDefaults[] = {{"_FogColor", {0.75f, 0.85f, 1.0f, 1.0f}}, {"_FogHeightStart", {-20.0f, 0, 0, 0}},
                                   {"_FogHeightEnd", {40.0f, 0, 0, 0}},       {"_FogDistanceStart", {150.0f, 0, 0, 0}},
                                   {"_FogDistanceEnd", {2500.0f, 0, 0, 0}},   {"_FogDensity", {0.85f, 0, 0, 0}}};
// These values index kFogDefaults and kNames, so their order must match the table: DENSITY is 5
// and picks the "_FogDensity" row. Reordering one alone would silently mix up the settings.
enum FogValue { FOG_COLOR, HEIGHT_START, HEIGHT_END, DISTANCE_START, DISTANCE_END, DENSITY };

platform::Vector4 FogValueOf(const platform::Material& m, FogValue which) {
    // Names built once: several are too long for a string's own buffer, and this runs on
    // frames where nothing may allocate.
    static const std::string kNames[] = {kFogDefaults[0].name, kFogDefaults[1].name, kFogDefaults[2].name,
                                         kFogDefaults[3].name, kFogDefaults[4].name, kFogDefaults[5].name};
    const std::string& n = kNames[which];
    return m.HasProperty(n) ? m.GetVector(n) : kFogDefaults[which].value;
}

// The shader is part of the program like the built-in ones: materials loaded before any
// fog component exists must find it.
const bool kShaderRegistered = (PostProcessHeightFog::RegisterShader(), true);

}  // namespace

void PostProcessHeightFog::RegisterShader() {
    platform::Shader::Options options;
    options.cull = platform::CullMode::Off;
    options.zWrite = false;
    // The shader gets its defaults from the same table that FogValueOf falls back on, so a
    // material that omits a value looks alike in both ways of drawing.
    for (const FogDefault& d : kFogDefaults) options.defaults.push_back({d.name, d.value});
    platform::Shader::Register(SHADER_NAME, platform::Shader::FullscreenVertexSource(), kFogFragment, options);
}

void PostProcessHeightFog::Describe(platform::TypeBuilder<PostProcessHeightFog>& t) {
    t.Field("_camera", &PostProcessHeightFog::_camera)
        .Field("_fogMaterial", &PostProcessHeightFog::_fogMaterial)
        .Field("_inShaders", &PostProcessHeightFog::_inShaders);
}

void PostProcessHeightFog::_pFogMaterial(platform::Material* value) {
    _fogMaterial = value;
    _reportedNoMaterial = false;
    // The old stamp belongs to another material. Clearing it keeps Publish from taking an equal
    // number on the new one for "unchanged".
    _publishedStamp = 0;
    if (isActiveAndEnabled() && _inShaders) Publish();
    AskCameraAgain();
}

void PostProcessHeightFog::_pInShaders(bool value) {
    if (_inShaders == value) return;
    _inShaders = value;
    if (!isActiveAndEnabled()) return;
    if (_inShaders) {
        Publish();
    } else {
        Withdraw();
        // OnStart leaves the depth mode alone while the shaders draw the fog, so the image pass
        // has to ask for depth here before it can rebuild positions.
        if (_camera) _camera->depthTextureMode = platform::DepthTextureMode::Depth;
    }
    AskCameraAgain();
}

// OnRenderImage's answer depends on the material and on _inShaders, so a change of either has to
// reach the camera. The referenced camera and the one on this object may differ; if they are the
// same, it is simply refreshed twice.
void PostProcessHeightFog::AskCameraAgain() {
    if (_camera) _camera->RefreshImageEffects();
    if (auto* beside = GetComponent<platform::Camera>()) beside->RefreshImageEffects();
}

void PostProcessHeightFog::Publish() {
    if (!_fogMaterial) {
        Withdraw();
        return;
    }
    platform::Material& m = *_fogMaterial;
    // OnLateUpdate, OnEnable and the setters can all lead here; an unchanged stamp means the
    // values are already in the settings and the copy is skipped.
    if (_publishedStamp == m.stamp()) return;
    _publishedStamp = m.stamp();
    platform::RenderSettings::HeightFog fog;
    const platform::Vector4 c = FogValueOf(m, FOG_COLOR);
    fog.color = platform::Color(c.x, c.y, c.z, c.w);
    fog.heightStart = FogValueOf(m, HEIGHT_START).x;
    fog.heightEnd = FogValueOf(m, HEIGHT_END).x;
    fog.distanceStart = FogValueOf(m, DISTANCE_START).x;
    fog.distanceEnd = FogValueOf(m, DISTANCE_END).x;
    fog.density = FogValueOf(m, DENSITY).x;
    // Like the image effect, the fog belongs to its camera alone.
    fog.cameraId = _camera ? _camera->GetInstanceID() : 0;
    platform::RenderSettings::heightFog = fog;
}

// Turns the published fog off by setting its density to zero and leaves the other values in place.
// The camera id must still be the one used in Publish, or the fog is taken for another camera's
// and stays.
void PostProcessHeightFog::Withdraw() {
    // Only the fog this component handed over: another camera's stays.
    if (_publishedStamp != 0 &&
        platform::RenderSettings::heightFog.cameraId == (_camera ? _camera->GetInstanceID() : 0))
        platform::RenderSettings::heightFog.density = 0;
    _publishedStamp = 0;
}

void PostProcessHeightFog::OnEnable() {
    if (_inShaders) Publish();
}

void PostProcessHeightFog::OnLateUpdate() {
    // The material may be changed at run time like any other.
    if (_inShaders && _publishedStamp != (_fogMaterial ? _fogMaterial->stamp() : 0)) Publish();
}

void PostProcessHeightFog::OnDisable() {
    if (_inShaders) Withdraw();
}

platform::Matrix4x4 PostProcessHeightFog::InverseViewProjection(const platform::Camera& camera) {
    const platform::Matrix4x4 projection = platform::Graphics::GetGPUProjectionMatrix(camera.projectionMatrix(), true);
    // The view matrix applies first and the projection second, so the inverse of this product
    // leads from clip space straight back to world space, as the fragment shader needs.
    return (projection * camera.worldToCameraMatrix()).inverse();
}

void PostProcessHeightFog::OnStart() {
    (void)kShaderRegistered;
    if (!_camera) {
        _camera = GetComponent<platform::Camera>();
        if (_camera)
            Log::Warning(std::string(DEBUG_LOG_PREFIX) + "No camera set on '" + sceneObject().name() +
                         "': using the camera beside it.");
    }
    // Drawn in the shaders, the fog needs no depth image.
    if (_camera && !_inShaders) _camera->depthTextureMode = platform::DepthTextureMode::Depth;
    else if (!_camera)
        Log::Error(std::string(DEBUG_LOG_PREFIX) + "No camera on '" + sceneObject().name() + "': no fog.");
    if (!_fogMaterial)
        Log::Error(std::string(DEBUG_LOG_PREFIX) + "No fog material on '" + sceneObject().name() + "': no fog.");
    if (_inShaders) {
        // OnEnable may have published before a missing _camera was filled in above, with camera id
        // 0. Clearing the stamp forces a second copy that carries the right id.
        _publishedStamp = 0;
        Publish();
    }
}

// Returns true only after it has written the destination; each false return leaves both images
// untouched.
bool PostProcessHeightFog::OnRenderImage(platform::RenderTexture& source, platform::RenderTexture& destination) {
    if (_inShaders) return false;
    if (!_camera || !_fogMaterial) {
        // Leave the image as it is; say so once, not every frame.
        if (!_camera && !_reportedNoCamera) {
            _reportedNoCamera = true;
            Log::Error(std::string(DEBUG_LOG_PREFIX) + "Drawing without a camera: the image passes through.");
        }
        if (!_fogMaterial && !_reportedNoMaterial) {
            _reportedNoMaterial = true;
            Log::Error(std::string(DEBUG_LOG_PREFIX) + "Drawing without a fog material: the image passes through.");
        }
        return false;
    }
    // Kept as a static string so that the name is not built again on every frame.
    static const std::string kInvVp = INV_VP_MATRIX;
    // Set anew before each blit, because the matrix follows the camera and an old one would place
    // the fog by last frame's view.
    _fogMaterial->SetMatrix(kInvVp, InverseViewProjection(*_camera));
    platform::Graphics::Blit(source, destination, _fogMaterial.get());
    return true;
}
