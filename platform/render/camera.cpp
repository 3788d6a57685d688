/*
 * Keeps the list of enabled cameras and converts points between world, viewport and screen space.
 * Sizes flow one way: the target's size gives the pixel rectangle, that gives the aspect, and the
 * aspect feeds the projection matrix that the conversions use. Nothing is cached, so a change to a
 * public field, the transform or the target shows in the next call. Screen conversions go through
 * viewport space, so the pixel rectangle is applied in just two places.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include "platform/render/graphics.h"
#include "platform/scene/scene_object.h"

namespace platform {

namespace {
// Raw pointers that own nothing: a camera must leave the list before its memory goes, which
// OnDisable and the destructor both see to.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> list;
    return list;
}
int g_fallbackWidth = 540;
int g_fallbackHeight = 960;
}  // namespace

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("_orthographic", &Camera::orthographic)
        .Field("_fieldOfView", &Camera::fieldOfView)
        .Field("_orthographicSize", &Camera::orthographicSize)
        .Field("_near", &Camera::nearClipPlane)
        .Field("_far", &Camera::farClipPlane)
        .Field("_rect", &Camera::rect)
        .Field("_depth", &Camera::depth)
        .Field("_clearFlags", &Camera::clearFlags)
        .Field("_backgroundColor", &Camera::backgroundColor)
        .Field("_cullingMask", &Camera::cullingMask)
        .Field("_depthTextureMode", &Camera::depthTextureMode)
        .Field("_targetTexture", &Camera::_target);
}

Camera* Camera::main() {
    for (Camera* c : Cameras())
        if (c->sceneObject().CompareTag("MainCamera")) return c;
    return nullptr;
}

const std::vector<Camera*>& Camera::allCameras() { return Cameras(); }

void Camera::SetFallbackScreenSize(int width, int height) {
    g_fallbackWidth = std::max(1, width);
    g_fallbackHeight = std::max(1, height);
}

void Camera::OnEnable() {
    auto& c = Cameras();
    // The search keeps a repeated enable from listing the camera twice.
    if (std::find(c.begin(), c.end(), this) == c.end()) c.push_back(this);
}

void Camera::OnDisable() {
    auto& c = Cameras();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

Camera::~Camera() {
    auto& c = Cameras();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    delete _effectTextures[0];
    delete _effectTextures[1];
}

RenderTexture* Camera::EffectTexture(int index, int width, int height, bool depthTexture) {
    // A reference to the slot, so replacing the texture below updates the member. The camera owns
    // the result, and asking for the other depth kind in the same slot deletes it.
    RenderTexture*& t = _effectTextures[index & 1];
    const RenderTextureDepth want = depthTexture ? RenderTextureDepth::Texture : RenderTextureDepth::Buffer;
    if (t && t->depth() != want) {
        delete t;
        t = nullptr;
    }
    if (!t) {
        t = new RenderTexture(width, height, want);
        t->name("CameraEffect");
    }
    t->Resize(width, height);
    return t;
}

int Camera::targetWidth() const {
    if (RenderTexture* t = _target.get()) return t->width();
    int w = 0, h = 0;
    if (detail::WindowPixelSize(w, h)) return w;
    return g_fallbackWidth;
}

int Camera::targetHeight() const {
    if (RenderTexture* t = _target.get()) return t->height();
    int w = 0, h = 0;
    if (detail::WindowPixelSize(w, h)) return h;
    return g_fallbackHeight;
}

Rect Camera::pixelRect() const {
    const float w = static_cast<float>(targetWidth()), h = static_cast<float>(targetHeight());
    // Edges are clamped, not the size: x = -0.25 with width 0.5 spans 0 to 0.25, which is 135
    // pixels of a 540 pixel target.
    const float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    const float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
    return Rect(x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h);
}

// Rounds to the nearest pixel and stays at least 1, so aspect() cannot divide by zero even when
// the viewport is empty.
int Camera::pixelWidth() const { return std::max(1, static_cast<int>(pixelRect().width + 0.5f)); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(pixelRect().height + 0.5f)); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Matrix4x4 Camera::projectionMatrix() const {
    // Far is kept beyond near, since equal planes would make the depth terms divide by zero.
    const float n = std::max(nearClipPlane, 1e-4f);
    const float f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        const float h = orthographicSize, w = h * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, n, f);
    }
    return Matrix4x4::Perspective(Mathf::Clamp(fieldOfView, 1e-3f, 179.0f), aspect(), n, f);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // The object's own scale is left out, so it cannot distort the view. The z flip makes forward
    // negative: a point 5 units ahead has view z = -5.
    return Matrix4x4::Scale({1, 1, -1}) * Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one()).inverse();
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Matrix4x4 view = worldToCameraMatrix();
    const Vector3 v = view.MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(v, 1.0f);
    // In perspective w reaches zero level with the camera. Points behind it still get x and y, so
    // callers must check for a negative z.
    const float w = std::fabs(clip.w) < 1e-7f ? 1e-7f : clip.w;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -v.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& p) const {
    const Rect r = pixelRect();
    return {r.x + p.x * r.width, r.y + p.y * r.height, p.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& p) const {
    const Rect r = pixelRect();
    return {(p.x - r.x) / std::max(r.width, 1.0f), (p.y - r.y) / std::max(r.height, 1.0f), p.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& p) const {
    // The point on the view-space plane z = -distance under the viewport point.
    const Matrix4x4 invProj = projectionMatrix().inverse();
    const float ndcX = p.x * 2 - 1, ndcY = p.y * 2 - 1;
    Vector3 viewPoint;
    if (orthographic) {
        // Orthographic x and y do not vary with depth, so any depth works here and only z is
        // replaced.
        const Vector3 a = invProj.MultiplyPoint({ndcX, ndcY, -1});
        viewPoint = {a.x, a.y, -p.z};
    } else {
        const Vector3 a = invProj.MultiplyPoint({ndcX, ndcY, -1});  // on the near plane
        // Stretches the near-plane point along its line from the eye: with a.z = -0.3 and distance
        // 6 the scale is 20.
        const float scale = a.z != 0 ? -p.z / a.z : 0;
        viewPoint = a * scale;
    }
    return cameraToWorldMatrix().MultiplyPoint3x4(viewPoint);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& p) const {
    const Matrix4x4 invVP = (projectionMatrix() * worldToCameraMatrix()).inverse();
    const float ndcX = p.x * 2 - 1, ndcY = p.y * 2 - 1;
    // Unprojecting both ends of the depth range gives a direction that suits either projection,
    // parallel rays included.
    const Vector3 nearPoint = invVP.MultiplyPoint({ndcX, ndcY, -1});
    const Vector3 farPoint = invVP.MultiplyPoint({ndcX, ndcY, 1});
    return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace platform
