#pragma once
// Canvases: the roots UI elements are laid out in and drawn from.
//
// Render modes:
//   ScreenSpaceOverlay  drawn over everything; element world positions ARE screen pixels
//                       (from the bottom left), whatever the canvas scale.
//   ScreenSpaceCamera   a plane in front of `worldCamera` at `planeDistance`, turned like
//                       the camera and scaled to exactly fill its view. With an
//                       orthographic UI camera of orthographicSize S the canvas is 2*S
//                       world units high (and 2*S*aspect wide) at any screen size: one
//                       canvas unit is 2*S / (canvas height in units) world units. The
//                       game's main canvas is of this kind, so motions written in world
//                       units (a rise of 0.1, a bulge of 0.2) are the same fraction of
//                       the screen on every phone. Without a camera it acts like an
//                       overlay canvas.
//   WorldSpace          a rectangle placed in the world like any object; `worldCamera`
//                       (the main camera when unset) is the camera its input is read through.
//
// The root canvas's rectangle is the screen (or the camera's view) divided by the
// scale of a CanvasScaler on the same object. Canvases nested in a canvas draw with
// their root, in hierarchy order; disabling a canvas hides what it holds. Root canvases
// draw by sortingOrder (overlay canvases above camera-space ones), then in the order
// they were enabled; elements inside a canvas draw in hierarchy order (later siblings on
// top).

#include <vector>

#include "platform/data/fields.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace platform {

class Camera;
class RectTransform;

#define EVOLVE_RENDER_MODE_MEMBERS(X) X(ScreenSpaceOverlay) X(ScreenSpaceCamera) X(WorldSpace)
EVOLVE_ENUM(RenderMode, int, EVOLVE_RENDER_MODE_MEMBERS)

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;

    RenderMode renderMode() const { return _renderMode; }
    void renderMode(RenderMode value);
    Camera* worldCamera() const { return _worldCamera.get(); }
    void worldCamera(Camera* value);
    float planeDistance() const { return _planeDistance; }
    void planeDistance(float value);
    int sortingOrder() const { return _sortingOrder; }
    void sortingOrder(int value) { _sortingOrder = value; }

    // No enabled canvas above it.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // Screen pixels per canvas unit (the scaler's factor).
    float scaleFactor() const;
    RectTransform* rectTransform() const;
    // The camera screen points are read through: null for overlay canvases (and camera
    // canvases without a camera), the world camera (or the main camera) otherwise.
    Camera* eventCamera() const;
    // The mode this canvas's elements are actually drawn in (its root's).
    RenderMode effectiveMode() const;

    // The world point on this canvas's plane under a screen point (pixels from the
    // bottom left), through its event camera. False when the ray misses the plane.
    bool ScreenToCanvasWorldPoint(Vector2 screenPoint, Vector3& world) const;
    // The screen point (pixels) of a world point, as this canvas is drawn.
    Vector2 WorldToScreen(const Vector3& world) const;

    // Fits a root canvas to its screen or camera now (done every frame by itself).
    void UpdateRoot();

    // Enabled canvases, in the order they were enabled.
    static const std::vector<Canvas*>& all();

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Canvas>& t);

private:
    RenderMode _renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> _worldCamera;
    float _planeDistance = 100.0f;
    int _sortingOrder = 0;
    bool _warnedNoRect = false;
};

#define EVOLVE_SCALE_MODE_MEMBERS(X) X(ConstantPixelSize) X(ScaleWithScreenSize)
EVOLVE_ENUM(ScaleMode, int, EVOLVE_SCALE_MODE_MEMBERS)

// How many screen pixels a canvas unit is. ScaleWithScreenSize blends (in log space) the
// width ratio and the height ratio to the reference resolution: match 0 = width, 1 = height.
class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0.0f;

    float ScaleFor(float screenWidth, float screenHeight) const;

    static void Describe(TypeBuilder<CanvasScaler>& t);
};

// Fades and gates a subtree: alpha multiplies every graphic below (and nested groups);
// interactable=false makes buttons below ignore input; blocksRaycasts=false lets pointer
// hits pass through its graphics to what lies under them.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The combined effect of the enabled groups on `object` and above it.
    static float AlphaAt(const SceneObject& object);
    static bool InteractableAt(const SceneObject& object);
    static bool BlocksRaycastsAt(const SceneObject& object);

    static void Describe(TypeBuilder<CanvasGroup>& t);
};

}  // namespace platform
