#pragma once
// Height fog as an image effect on a camera: after the camera has drawn, every pixel's world
// position is rebuilt from the depth image and the inverse view-projection, and the fog
// colour is mixed in by how low the point lies and how far it is from the camera. The look
// (colour, heights, distances, strength) lives on the fog material:
//
//   {"type": "Material", "_shader": "HeightFog",
//    "_values": {"_FogColor": [0.75, 0.85, 1, 1], "_FogHeightStart": -20, "_FogHeightEnd": 40,
//                "_FogDistanceStart": 150, "_FogDistanceEnd": 2500, "_FogDensity": 0.85}}
//
// Full fog lies at and below _FogHeightStart and thins out up to _FogHeightEnd; along the
// view it grows from _FogDistanceStart to _FogDistanceEnd; _FogDensity caps its opacity
// (times the alpha of _FogColor).
//
// With _inShaders set, the same fog is drawn by the world's own shaders (and the sky) as they
// shade each pixel, from the same material's values: no depth image and no full-screen
// passes, which a phone's fill rate cannot spare. The component then only hands the
// material's values to the renderer while it is enabled, and the image passes through.

#include <cstdint>
#include <string>

#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace platform {
class RenderTexture;
}  // namespace platform

class PostProcessHeightFog : public platform::Component {
public:
    static constexpr const char* DEBUG_LOG_PREFIX = "[PostProcessHeightFog] ";
    static constexpr const char* SHADER_NAME = "HeightFog";
    static constexpr const char* INV_VP_MATRIX = "_Matrix_Inv_VP";

    // Adds the fog shader to the shader registry (done once when the program starts; safe
    // to call again).
    static void RegisterShader();
    // The inverse of (the projection as the GPU uses it into a texture x world-to-camera):
    // maps clip-space points (x, y, depth in -1..1) back to the world.
    static platform::Matrix4x4 InverseViewProjection(const platform::Camera& camera);

    platform::Camera* _pCamera() const { return _camera.get(); }
    void _pCamera(platform::Camera* value) {
        _camera = value;
        _publishedStamp = 0;
    }
    platform::Material* _pFogMaterial() const { return _fogMaterial.get(); }
    void _pFogMaterial(platform::Material* value);

    bool _pInShaders() const { return _inShaders; }
    void _pInShaders(bool value);

    void OnEnable() override;
    void OnStart() override;
    void OnLateUpdate() override;
    void OnDisable() override;
    bool OnRenderImage(platform::RenderTexture& source, platform::RenderTexture& destination) override;

    static void Describe(platform::TypeBuilder<PostProcessHeightFog>& t);

private:
    void Publish();
    void Withdraw();
    void AskCameraAgain();

    platform::Ref<platform::Camera> _camera;
    platform::Ref<platform::Material> _fogMaterial;
    bool _inShaders = false;
    // The material values last handed to the renderer (0: none).
    std::uint64_t _publishedStamp = 0;
    bool _reportedNoCamera = false;
    bool _reportedNoMaterial = false;
};
