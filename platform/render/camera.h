#pragma once
// Cameras: what part of the world is drawn, how, and where to.
//
// Screen points are pixels from the bottom left of the window (or of the target texture);
// viewport points are 0..1 over the camera's viewport rectangle. z of a screen or viewport
// point is the distance in front of the camera, along its forward axis.

#include <cstdint>
#include <vector>

#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/render/render_texture.h"
#include "platform/scene/component.h"

namespace platform {

#define EVOLVE_CAMERA_CLEAR_FLAGS_MEMBERS(X) X(Skybox) X(SolidColor) X(Depth) X(Nothing)
EVOLVE_ENUM(CameraClearFlags, int, EVOLVE_CAMERA_CLEAR_FLAGS_MEMBERS)
#define EVOLVE_DEPTH_TEXTURE_MODE_MEMBERS(X) X(None) X(Depth)
EVOLVE_ENUM(DepthTextureMode, int, EVOLVE_DEPTH_TEXTURE_MODE_MEMBERS)

class Camera : public Component {
public:
    // The first enabled camera tagged "MainCamera" (null when none).
    static Camera* main();
    // Enabled cameras, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();
    // The screen size used without a window (and by cameras drawn before it opens).
    static void SetFallbackScreenSize(int width, int height);

    bool orthographic = false;
    float fieldOfView = 60.0f;      // vertical, degrees
    float orthographicSize = 5.0f;  // half the view height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Rect rect{0, 0, 1, 1};  // viewport, 0..1 of the target
    float depth = 0;        // lower draws first
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    std::uint32_t cullingMask = 0xFFFFFFFFu;  // bit per layer
    DepthTextureMode depthTextureMode = DepthTextureMode::None;

    RenderTexture* targetTexture() const { return _target.get(); }
    void targetTexture(RenderTexture* value) { _target = value; }

    // Size of the target (window, texture, or the fallback screen size).
    int targetWidth() const;
    int targetHeight() const;
    // The viewport in pixels of the target.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Matrix4x4 projectionMatrix() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // A ray from the near plane through the point (z ignored).
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

    static void Describe(TypeBuilder<Camera>& t);

    // ---- renderer use: the camera's offscreen images for image effects
    RenderTexture* EffectTexture(int index, int width, int height, bool depthTexture);

    // Components beside a camera may process its image (OnRenderImage). Drawing offscreen
    // for them costs two full-screen copies, so once every active one has passed the image
    // through, the camera draws straight into its target for as long as the same
    // components stay active. A component that starts to process the image while it stays
    // active (it was given its material, say) calls RefreshImageEffects() to be asked again.
    void RefreshImageEffects() { _passThroughKnown = false; }
    // Renderer use: whether these components (instance ids, in order) all passed the image
    // through the last time, and the record of that.
    bool PassesImageThrough(const std::vector<int>& componentIds) const {
        return _passThroughKnown && componentIds == _passThrough;
    }
    void RememberImagePassThrough(const std::vector<int>& componentIds, bool passedThrough) {
        _passThroughKnown = passedThrough;
        if (passedThrough) _passThrough = componentIds;
    }

private:
    std::vector<int> _passThrough;
    bool _passThroughKnown = false;
    Ref<RenderTexture> _target;
    RenderTexture* _effectTextures[2] = {nullptr, nullptr};
};

}  // namespace platform
