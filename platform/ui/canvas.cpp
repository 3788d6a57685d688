/*
 * Keeps the list of enabled canvases, fits each screen-space root canvas to the screen or its
 * camera's view, and answers group queries. Mode, scale and event camera are taken from the
 * outermost enabled canvas, so nested canvases follow their root. UpdateRoot does the fitting; it
 * runs on enable and from the setters here, and relies on scaleFactor, which asks the root's
 * CanvasScaler. Group alpha, interactability and raycast blocking are worked out by walking up the
 * parents on each query, with nothing cached.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/app/screen.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace platform {

namespace {
// Holds plain pointers and owns nothing: OnEnable adds a canvas, OnDisable and the destructor
// remove it. The static is built on first use, so it does not depend on initialisation order
// between files.
std::vector<Canvas*>& Canvases() {
    static std::vector<Canvas*> list;
    return list;
}
// Compares squared length, so 1e-12 means the points are less than about 1e-6 units apart.
bool SameV(const Vector3& a, const Vector3& b) { return (a - b).sqrMagnitude() < 1e-12f; }
}  // namespace

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Field("_renderMode", &Canvas::_renderMode)
        .Field("_worldCamera", &Canvas::_worldCamera)
        .Field("_planeDistance", &Canvas::_planeDistance)
        .Field("_sortingOrder", &Canvas::_sortingOrder);
}

Canvas::Canvas() = default;
Canvas::~Canvas() {
    auto& list = Canvases();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Canvas::renderMode(RenderMode value) {
    _renderMode = value;
    UpdateRoot();
}
void Canvas::worldCamera(Camera* value) {
    _worldCamera = value;
    UpdateRoot();
}
void Canvas::planeDistance(float value) {
    _planeDistance = value;
    UpdateRoot();
}

const std::vector<Canvas*>& Canvas::all() { return Canvases(); }

void Canvas::OnEnable() {
    auto& list = Canvases();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    detail::EnsureUiHooks();
    UpdateRoot();
}

void Canvas::OnDisable() {
    auto& list = Canvases();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

RectTransform* Canvas::rectTransform() const { return dynamic_cast<RectTransform*>(&transform()); }

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        // Disabled canvases are skipped, so disabling an outer canvas can turn a nested one into a
        // root.
        if (Canvas* c = t->sceneObject().GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return false;
    }
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        // No early exit: each enabled canvas found further up replaces the last, leaving the
        // outermost one.
        if (Canvas* c = t->sceneObject().GetComponent<Canvas>(); c && c->isActiveAndEnabled()) root = c;
    }
    return root;
}

RenderMode Canvas::effectiveMode() const {
    const Canvas* root = const_cast<Canvas*>(this)->rootCanvas();
    // Camera mode without a live camera counts as overlay, matching UpdateRoot, which then lays
    // out in screen pixels.
    if (root->_renderMode == RenderMode::ScreenSpaceCamera && !root->_worldCamera)
        return RenderMode::ScreenSpaceOverlay;
    return root->_renderMode;
}

float Canvas::scaleFactor() const {
    const Canvas* root = const_cast<Canvas*>(this)->rootCanvas();
    // A world-space root ignores any scaler, since its size is not tied to pixels.
    if (root->_renderMode == RenderMode::WorldSpace) return 1.0f;
    const CanvasScaler* s = root->GetComponent<CanvasScaler>();
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    if (root->_renderMode == RenderMode::ScreenSpaceCamera && root->_worldCamera) {
        w = static_cast<float>(root->_worldCamera->pixelWidth());
        h = static_cast<float>(root->_worldCamera->pixelHeight());
    }
    return s ? s->ScaleFor(w, h) : 1.0f;
}

Camera* Canvas::eventCamera() const {
    const Canvas* root = const_cast<Canvas*>(this)->rootCanvas();
    switch (root->_renderMode) {
        case RenderMode::ScreenSpaceOverlay: return nullptr;
        case RenderMode::ScreenSpaceCamera: return root->_worldCamera.get();
        // World space needs some camera to turn pointer positions into rays, so the main camera
        // stands in when none is set.
        case RenderMode::WorldSpace: return root->_worldCamera ? root->_worldCamera.get() : Camera::main();
    }
    return nullptr;
}

void Canvas::UpdateRoot() {
    RectTransform* rt = rectTransform();
    if (!rt) {
        if (!_warnedNoRect) {
            _warnedNoRect = true;
            Log::Error("Canvas on '" + sceneObject().name() + "' needs a RectTransform; it is ignored");
        }
        return;
    }
    // Nested and world-space canvases keep the transform they were given; only a screen-space root
    // is driven from here.
    if (!isActiveAndEnabled() || !isRootCanvas() || _renderMode == RenderMode::WorldSpace) return;
    Camera* cam = _renderMode == RenderMode::ScreenSpaceCamera ? _worldCamera.get() : nullptr;
    const float pw = cam ? static_cast<float>(cam->pixelWidth()) : static_cast<float>(Screen::width());
    const float ph = cam ? static_cast<float>(cam->pixelHeight()) : static_cast<float>(Screen::height());
    // With no usable pixel area the last layout stays, which also keeps size.y from being zero in
    // the division below.
    if (pw < 1 || ph < 1) return;
    const float scale = scaleFactor();
    // Size in canvas units: 1920x1080 pixels at scale 1.5 gives 1280x720.
    const Vector2 size(pw / scale, ph / scale);
    // With both anchors on one point, sizeDelta is the full size. Values are written only when
    // they differ, so a repeated call with unchanged inputs leaves the transform alone.
    if (rt->anchorMin() != Vector2(0.5f, 0.5f)) rt->anchorMin(Vector2(0.5f, 0.5f));
    if (rt->anchorMax() != Vector2(0.5f, 0.5f)) rt->anchorMax(Vector2(0.5f, 0.5f));
    if (rt->pivot() != Vector2(0.5f, 0.5f)) rt->pivot(Vector2(0.5f, 0.5f));
    if (rt->sizeDelta() != size) rt->sizeDelta(size);

    Vector3 position, worldScale;
    Quaternion rotation;
    if (!cam) {
        // In overlay one world unit is one pixel: centred here and scaled by `scale`, the
        // rectangle covers 0..pw by 0..ph.
        position = Vector3(pw * 0.5f, ph * 0.5f, 0);
        worldScale = Vector3(scale, scale, scale);
    } else {
        const Transform& ct = cam->transform();
        rotation = ct.rotation();
        position = ct.position() + ct.forward() * _planeDistance;
        // Height the camera sees at the plane. In perspective, distance 10 with a 60 degree field
        // of view gives 2 * 10 * tan(30°), about 11.55 units; for a canvas 720 units high, s is
        // then about 0.016.
        const float viewHeight = cam->orthographic
                                     ? 2.0f * cam->orthographicSize
                                     : 2.0f * _planeDistance * std::tan(cam->fieldOfView * 0.5f * Mathf::Deg2Rad);
        const float s = viewHeight / size.y;
        worldScale = Vector3(s, s, s);
    }
    if (!SameV(rt->position(), position)) rt->position(position);
    const Quaternion r = rt->rotation();
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    if (std::fabs(Quaternion::Dot(r, rotation)) < 0.999999f) rt->rotation(rotation);
    // World scale through the parent's scale (roots usually have none).
    Vector3 parentScale(1, 1, 1);
    if (const Transform* p = rt->parent()) parentScale = p->lossyScale();
    // A parent scale of 2 and a wanted world scale of 1.5 give 0.75 locally. A zero parent axis
    // leaves the value undivided instead of producing infinity.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    const Vector3 local(div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y),
                        div(worldScale.z, parentScale.z));
    if (!SameV(rt->localScale(), local)) rt->localScale(local);
}

bool Canvas::ScreenToCanvasWorldPoint(Vector2 screenPoint, Vector3& world) const {
    return detail::ScreenToPlane(transform(), screenPoint, eventCamera(), world);
}

Vector2 Canvas::WorldToScreen(const Vector3& world) const {
    // Overlay world coordinates already are screen pixels, so no projection is needed.
    if (effectiveMode() == RenderMode::ScreenSpaceOverlay) return Vector2(world.x, world.y);
    Camera* cam = eventCamera();
    if (!cam) return Vector2(world.x, world.y);
    const Vector3 s = cam->WorldToScreenPoint(world);
    return Vector2(s.x, s.y);
}

// ---- scaler ---------------------------------------------------------------------------

void CanvasScaler::Describe(TypeBuilder<CanvasScaler>& t) {
    t.Field("_uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("_scaleFactor", &CanvasScaler::scaleFactor)
        .Field("_referenceResolution", &CanvasScaler::referenceResolution)
        .Field("_matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

float CanvasScaler::ScaleFor(float w, float h) const {
    // A scale that is not positive becomes 1, because UpdateRoot divides by the result.
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1.0f;
    const float lw = std::log2(w / referenceResolution.x);
    const float lh = std::log2(h / referenceResolution.y);
    const float m = Mathf::Clamp01(matchWidthOrHeight);
    // Blends the two ratios in log space, so doubling one side and halving the other cancel out at
    // 0.5. With reference 1920x1080 and a 3840x1080 screen, lw is 1 and lh is 0: match 0 gives 2,
    // match 1 gives 1, and 0.5 gives about 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

// ---- groups ---------------------------------------------------------------------------

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
    t.Field("_alpha", &CanvasGroup::alpha)
        .Field("_interactable", &CanvasGroup::interactable)
        .Field("_blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("_ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

namespace {
// Visits enabled groups from the object itself up to the root of the hierarchy. A group that
// ignores its parents is still visited, and the walk stops only after the rest of its object's
// components, so their order does not matter.
template <class F>
void ForGroups(const SceneObject& object, F visit) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        const auto& comps = t->sceneObject().components();
        bool stop = false;
        for (Component* c : comps) {
            auto* g = dynamic_cast<CanvasGroup*>(c);
            if (!g || !g->isActiveAndEnabled()) continue;
            visit(*g);
            if (g->ignoreParentGroups) stop = true;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::AlphaAt(const SceneObject& object) {
    float a = 1.0f;
    // Alphas multiply: 0.5 inside 0.5 gives 0.25. With no group the result stays 1.
    ForGroups(object, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::InteractableAt(const SceneObject& object) {
    bool on = true;
    // One enabled group that is off switches off everything below it, unless a group in between
    // ignores its parents.
    ForGroups(object, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::BlocksRaycastsAt(const SceneObject& object) {
    bool on = true;
    ForGroups(object, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

}  // namespace platform
