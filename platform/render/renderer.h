#pragma once
// Renderers: components that put something on screen, and the frame's draw statistics.
//
// Every enabled renderer on an active object is drawn by every camera whose culling mask
// holds the object's layer. Opaque draws are sorted by material and mesh (then front to
// back) and runs of one material and mesh go out as one instanced draw; transparent draws
// (render queue >= 3000) go back to front.

#include <cstdint>
#include <vector>

#include "platform/math/math.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"

namespace platform {

class Camera;

struct RenderStats {
    int drawCalls = 0;  // GL draw calls, full-screen passes and text included
    int triangles = 0;
    int batches = 0;    // instanced runs of meshes
    int instances = 0;  // meshes drawn through those runs
    int cameras = 0;
};

// What a camera passes to the renderers it draws.
struct CameraView {
    Camera* camera = nullptr;
    Matrix4x4 view;
    Matrix4x4 projection;
    Matrix4x4 viewProjection;
    Matrix4x4 inverseViewProjection;
    Vector3 position;
    Vector3 forward;
    Plane frustum[6];
    int pixelWidth = 0;
    int pixelHeight = 0;
    // Whether the world-space bounds may be visible.
    bool Visible(const Bounds& worldBounds) const;
};

class Renderer;

// One thing to draw: a sub-mesh with a material at a pose, or a renderer's own drawing.
struct DrawItem {
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    int subMesh = 0;
    Matrix4x4 model;
    Vector4 instanceData;
    Renderer* custom = nullptr;  // draws itself through DrawCustom
    int queue = kOpaqueQueue;
    int sortingOrder = 0;
    float depth = 0;  // distance along the view direction
    std::uint64_t key = 0;
};

class Renderer : public Component {
public:
    ~Renderer() override;

    // Draw statistics of the last rendered frame.
    static const RenderStats& Stats();

    // The first material (the renderer's own copy once material() was called).
    Material* sharedMaterial() const;
    void sharedMaterial(Material* value);
    const std::vector<Ref<Material>>& sharedMaterials() const { return _materials; }
    void sharedMaterials(const std::vector<Material*>& value);
    // This renderer's own copy of the first material, made on first access; changes to it
    // touch no other renderer. The renderer destroys its copies with itself.
    Material* material();
    Material* materialAt(int index);

    // Among transparent draws of one queue, higher orders draw later (on top).
    int sortingOrder = 0;

    // World-space bounds of what it draws.
    virtual Bounds bounds() const;
    // Whether a camera drew it in the last frame.
    bool isVisible() const { return _visibleFrame == s_renderFrame; }

    // The renderer's items for one camera (visible ones only).
    virtual void Collect(const CameraView& view, std::vector<DrawItem>& out);
    // Draws what Collect queued with `custom` set (particles, trails, text).
    virtual void DrawCustom(const CameraView& /*view*/, const DrawItem& /*item*/) {}
    // Draws `items[0]` (this renderer's) and as many of the items after it as it can take
    // in the same draw; returns how many it drew. By default just the first.
    virtual int DrawCustomRun(const CameraView& view, const DrawItem* items, int count) {
        (void)count;
        DrawCustom(view, items[0]);
        return 1;
    }

    void OnEnable() override;
    void OnDisable() override;

    // The renderers to draw (engine use).
    static const std::vector<Renderer*>& All();
    void MarkVisible();
    // Starts a rendered frame (isVisible() then reports this frame's cameras).
    static void BeginRenderedFrame();

    static void Describe(TypeBuilder<Renderer>& t);

protected:
    Renderer() = default;
    std::vector<Ref<Material>> _materials;

private:
    void Register();
    void Unregister();
    std::vector<Material*> _owned;  // copies made by material()
    int _registryIndex = -1;
    std::int64_t _visibleFrame = -1;
    static std::int64_t s_renderFrame;
};

namespace detail {
// Draw-call accounting for everything that issues GL draws.
RenderStats& MutableStats();
void CountDraw(int triangles);
}  // namespace detail

}  // namespace platform
