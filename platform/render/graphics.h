#pragma once
// Drawing outside the scene's renderers: full-screen passes (image effects), textured
// rectangles in pixels, and the pipeline that draws every camera.

#include <cstdint>

#include "platform/core/event.h"
#include "platform/math/math.h"
#include "platform/render/material.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"

namespace platform {

class Camera;

class Graphics {
public:
    // Draws `source` over all of `destination` through `material` (the "Blit" shader when
    // null): the material's shader reads the source as _MainTex (and, inside an image
    // effect, the camera's depth as _CameraDepthTexture).
    static void Blit(Texture& source, RenderTexture& destination, Material* material = nullptr);
    // Null destination: inside an image effect, the camera's final image (the window or
    // its target texture, within its viewport); elsewhere the current pass.
    static void Blit(Texture& source, RenderTexture* destination, Material* material = nullptr);

    // The projection as the GPU uses it when drawing into a texture (GL needs no change).
    static Matrix4x4 GetGPUProjectionMatrix(const Matrix4x4& projection, bool /*renderIntoTexture*/) {
        return projection;
    }

    // A textured, tinted rectangle in pixels of the current target (from the bottom left);
    // `uv` is the part of the texture to show. Draws into the current pass.
    static void DrawTexture(const Rect& pixels, Texture* texture, const Color& tint = Color::white(),
                            const Rect& uv = Rect(0, 0, 1, 1));

    // Limits drawing to a rectangle in pixels of the current pass (null lifts the limit);
    // UI clipping masks use it.
    static void SetClipRect(const Rect* pixels);

    // Draws a sub-mesh now, in the current camera's view (or the current pixel view).
    static void DrawMesh(Mesh& mesh, const Matrix4x4& model, Material& material, int subMesh = 0);

    // Raised while each camera draws, after its scene and before its image effects, with
    // the camera's view current: world- and camera-space overlays (UI canvases, gizmos)
    // draw here with the camera's depth buffer.
    static Event<Camera&>& cameraPostRender();

    // ---- the frame
    // Draws every enabled camera (by depth) into the window; black when there is none.
    static void RenderFrame();
    // Draws one camera now (into its target texture or the window).
    static void RenderCamera(Camera& camera);
    // The camera being drawn (null outside a camera's drawing).
    static const CameraView* currentView();
    // Pixel size of the current draw target pass (window, texture or camera viewport).
    static Vector2 currentPassSize();
};

namespace detail {
// Low-level drawing for renderer sources.

// Vertex of dynamic geometry (same layout as meshes).
struct DynamicVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float r, g, b, a;
};
// Draws triangles of dynamic vertices with `material` (bound here), the model matrix and
// instance data given as constant attributes. Counts one draw call.
void DrawDynamic(Material& material, const DynamicVertex* vertices, int vertexCount, const std::uint32_t* indices,
                 int indexCount, const Matrix4x4& model = Matrix4x4::identity(),
                 const Vector4& instanceData = Vector4(0, 0, 0, 1));
// Quads of four vertices each (0-1-2, 0-2-3), using a shared index buffer.
void DrawDynamicQuads(Material& material, const DynamicVertex* vertices, int quadCount,
                      const Matrix4x4& model = Matrix4x4::identity(),
                      const Vector4& instanceData = Vector4(0, 0, 0, 1));
// Sets blending, culling and depth writes for a material.
void ApplyState(const Material& material);
// Uploads the current camera's values into the shader's program when they changed.
void BindCameraUniforms(Shader& shader);
// A pixel-space view (origin bottom left) for 2D drawing into the current pass.
void BindPixelView(int width, int height);
// Restores the camera view after 2D drawing (no-op outside a camera).
void RestoreCameraView();
// The window size when a window is open.
bool WindowPixelSize(int& width, int& height);
// The window tells the renderer how to read the size of the surface it draws to; the
// renderer knows no window.
void SetSurfaceSizeSource(bool (*source)(int& width, int& height));
// Frees the pipeline's GL objects (the window calls this before dropping its context).
void ReleasePipeline();
}  // namespace detail

}  // namespace platform
