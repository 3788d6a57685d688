#pragma once
// Internal glue of the UI layer: frame hooks and shared geometry.

#include "platform/math/math.h"

namespace platform {

class Camera;
class Transform;

namespace ui {
// Canvases lay out once per frame, after the late-frame steps: takes that slot
// (engine/engine.h); the layer's registration calls it.
void JoinFrameLoop();
// Clips animate colours, alpha, fill and rectangles through the classes' setters, so
// that a change re-lays out what depends on it; the layer's registration calls it.
void RegisterAnimatableProperties();
}  // namespace ui

namespace detail {
// Joins the frame loop and the window's UI pass (again after a new window opens).
void EnsureUiHooks();
// The world point on the x-y plane of `plane` under a screen point, through `camera`
// (null: overlay, pixels). False when the ray misses.
bool ScreenToPlane(const Transform& plane, Vector2 screenPoint, Camera* camera, Vector3& world);
}  // namespace detail

}  // namespace platform

#include <vector>

namespace platform {

class Canvas;
class Graphic;

namespace detail {
// A graphic as its canvas draws it.
struct UiDrawEntry {
    Graphic* graphic = nullptr;
    float alpha = 1;       // product of the canvas groups above it
    bool blocks = true;    // no group above it lets pointer hits through
    bool clipped = false;  // inside a clipping mask
    Rect clip;             // the mask's screen rectangle (pixels), when clipped
};
// Enabled root canvases of the screen (overlay and camera-space) or of the world, in
// draw order (first drawn first).
void SortedRootCanvases(std::vector<Canvas*>& out, bool world);
// Every drawable graphic of a root canvas in draw order. Clip rectangles are in screen
// pixels as seen through `camera` (null: the canvas's own event camera).
void CollectGraphics(Canvas& root, Camera* camera, std::vector<UiDrawEntry>& out);
// The screen pixel of a world point on `root` seen through `camera` (null: overlay).
Vector2 ProjectToScreen(const Vector3& world, Camera* camera);
}  // namespace detail

}  // namespace platform
