// Draws the canvases: screen canvases in the window's UI pass, world canvases with each
// camera that sees their layer. Quads are batched per texture and clip rectangle; on screen a
// quad joins an earlier batch of its texture when nothing drawn since then touches it.

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/gl.h"
#include "platform/render/graphics.h"
#include "platform/render/text_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/ui_system.h"
#include "platform/window/window.h"

namespace platform {

namespace detail {

Vector2 ProjectToScreen(const Vector3& world, Camera* camera) {
    if (!camera) return Vector2(world.x, world.y);
    const Vector3 s = camera->WorldToScreenPoint(world);
    return Vector2(s.x, s.y);
}

void SortedRootCanvases(std::vector<Canvas*>& out, bool world) {
    out.clear();
    for (Canvas* c : Canvas::all()) {
        if (!c->isActiveAndEnabled() || !c->rectTransform() || !c->isRootCanvas()) continue;
        if ((c->renderMode() == RenderMode::WorldSpace) == world) out.push_back(c);
    }
    // Insertion sort: stable (enable order breaks ties) and no scratch buffer.
    auto rank = [](const Canvas* c) { return c->effectiveMode() == RenderMode::ScreenSpaceOverlay ? 1 : 0; };
    auto before = [&](const Canvas* a, const Canvas* b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return a->sortingOrder() < b->sortingOrder();
    };
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && before(out[j], out[j - 1]); --j) std::swap(out[j], out[j - 1]);
}

namespace {
struct WalkState {
    float alpha;
    bool blocks;
    bool clipped;
    Rect clip;
};

Rect ScreenRectOf(const RectTransform& rt, Camera* camera) {
    Vector3 corners[4];
    rt.GetWorldCorners(corners);
    Vector2 lo(1e30f, 1e30f), hi(-1e30f, -1e30f);
    for (const Vector3& c : corners) {
        const Vector2 s = ProjectToScreen(c, camera);
        lo = Vector2::Min(lo, s);
        hi = Vector2::Max(hi, s);
    }
    return Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

void Walk(const SceneObject& o, bool isRoot, WalkState state, Camera* camera, std::vector<UiDrawEntry>& out) {
    if (!o.activeInHierarchy()) return;
    bool hasMask = false;
    for (Component* c : o.components()) {
        if (auto* g = dynamic_cast<CanvasGroup*>(c); g && g->isActiveAndEnabled()) {
            state.alpha = g->ignoreParentGroups ? g->alpha : state.alpha * g->alpha;
            state.blocks = g->ignoreParentGroups ? g->blocksRaycasts : (state.blocks && g->blocksRaycasts);
        } else if (auto* cv = dynamic_cast<Canvas*>(c); cv && !isRoot && !cv->enabled()) {
            return;  // a disabled nested canvas hides what it holds
        } else if (auto* m = dynamic_cast<RectMask2D*>(c); m && m->isActiveAndEnabled()) {
            hasMask = true;
        }
    }
    if (hasMask) {
        if (auto* rt = dynamic_cast<const RectTransform*>(&o.transform())) {
            const Rect r = ScreenRectOf(*rt, camera);
            state.clip = state.clipped ? Intersect(state.clip, r) : r;
            state.clipped = true;
        }
    }
    for (Component* c : o.components()) {
        auto* g = dynamic_cast<Graphic*>(c);
        if (!g || !g->isActiveAndEnabled()) continue;
        UiDrawEntry e;
        e.graphic = g;
        e.alpha = state.alpha;
        e.blocks = state.blocks;
        e.clipped = state.clipped;
        e.clip = state.clip;
        out.push_back(e);
    }
    for (Transform* child : o.transform().children()) Walk(child->sceneObject(), false, state, camera, out);
}
}  // namespace

void CollectGraphics(Canvas& root, Camera* camera, std::vector<UiDrawEntry>& out) {
    if (!camera && root.effectiveMode() != RenderMode::ScreenSpaceOverlay) camera = root.eventCamera();
    Walk(root.sceneObject(), true, WalkState{1, true, false, Rect()}, camera, out);
}

}  // namespace detail

namespace {

// Quads of one texture (or font atlas) and clip rectangle, drawn in one go.
struct Batch {
    Texture* texture = nullptr;
    bool text = false;
    bool clipped = false;
    Rect clip;
    Rect bounds;  // what its quads cover, in the units they are drawn in
    std::vector<detail::DynamicVertex> vertices;
};

bool SameClip(const Batch& b, bool clipped, const Rect& clip) {
    return b.clipped == clipped && (!clipped || b.clip == clip);
}

// Whether two rectangles share any point (touching counts: nothing may slip between them).
bool Touch(const Rect& a, const Rect& b) {
    return a.xMin() <= b.xMax() && b.xMin() <= a.xMax() && a.yMin() <= b.yMax() && b.yMin() <= a.yMax();
}

struct Batcher {
    std::vector<detail::UiDrawEntry> entries;
    std::vector<Canvas*> canvases;
    std::vector<detail::DynamicVertex> local;
    // Batches waiting to be drawn, in drawing order; the first `open` are in use (the rest
    // keep their buffers for later frames, so steady frames allocate nothing).
    std::vector<Batch> batches;
    std::size_t open = 0;
    std::unique_ptr<Material> imageMaterial;
    bool screen = true;
    int width = 0, height = 0;

    void Draw(Batch& b) {
        if (b.vertices.empty()) return;
        const int quads = static_cast<int>(b.vertices.size() / 4);
        Material* m = nullptr;
        if (b.text) {
            m = &TextRenderer::MaterialFor(static_cast<Texture2D*>(b.texture));
        } else {
            if (!imageMaterial) {
                imageMaterial = std::make_unique<Material>("Sprite");
                imageMaterial->name("UI");
            }
            imageMaterial->mainTexture(b.texture);
            m = imageMaterial.get();
        }
        if (b.clipped) Graphics::SetClipRect(&b.clip);
        if (screen) {
            detail::BindPixelView(width, height);
            glDisable(GL_DEPTH_TEST);
        }
        detail::DrawDynamicQuads(*m, b.vertices.data(), quads);
        if (screen) glEnable(GL_DEPTH_TEST);
        if (b.clipped) Graphics::SetClipRect(nullptr);
        b.vertices.clear();
    }

    void Flush() {
        for (std::size_t i = 0; i < open; ++i) Draw(batches[i]);
        open = 0;
    }

    // The batch a graphic covering `bounds` goes into. On screen it may join an earlier
    // batch of its texture as long as nothing drawn after that batch touches it: the
    // picture is the same, and a HUD that alternates images and text costs two draws
    // instead of one per change. In the world (depth-tested, seen from any side) only the
    // last batch is joined.
    Batch& BatchFor(Texture* texture, bool isText, bool clipped, const Rect& clip, const Rect& bounds) {
        for (std::size_t i = open; i-- > 0;) {
            Batch& b = batches[i];
            if (b.texture == texture && b.text == isText && SameClip(b, clipped, clip)) {
                b.bounds = Rect::Union(b.bounds, bounds);
                return b;
            }
            if (!screen || Touch(b.bounds, bounds)) break;
        }
        if (open == batches.size()) batches.emplace_back();
        Batch& b = batches[open++];
        b.texture = texture;
        b.text = isText;
        b.clipped = clipped;
        b.clip = clip;
        b.bounds = bounds;
        b.vertices.clear();
        return b;
    }

    // Queues one root canvas. `camera` null: overlay pixels; screen=false: world units
    // in the current camera's view.
    void DrawCanvas(Canvas& root, Camera* camera) {
        entries.clear();
        detail::CollectGraphics(root, camera, entries);
        for (const detail::UiDrawEntry& e : entries) {
            Graphic& g = *e.graphic;
            if (e.alpha <= 0.0f || (e.clipped && (e.clip.width <= 0 || e.clip.height <= 0))) continue;
            const Matrix4x4& m = g.transform().localToWorldMatrix();
            float ppu = 1;
            if (screen) {
                const Vector2 o = detail::ProjectToScreen(m.MultiplyPoint3x4(Vector3::zero()), camera);
                const Vector2 y = detail::ProjectToScreen(m.MultiplyPoint3x4(Vector3(0, 1, 0)), camera);
                ppu = (y - o).magnitude();
            } else if (camera) {
                // World canvases: pixels per unit at their distance, for text sharpness.
                const Vector3 p = m.MultiplyPoint3x4(Vector3::zero());
                const Vector3 sp = camera->WorldToScreenPoint(p);
                const Vector3 sq = camera->WorldToScreenPoint(m.MultiplyPoint3x4(Vector3(0, 1, 0)));
                ppu = sp.z > 0 ? Vector2(sq.x - sp.x, sq.y - sp.y).magnitude() : 1;
            }
            local.clear();
            g.Populate(local, ppu);
            if (local.empty()) continue;
            Texture* tex = g.mainTexture();
            if (!tex) continue;
            const Color tint = g.tint();
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (detail::DynamicVertex& v : local) {
                const Vector3 w = m.MultiplyPoint3x4(Vector3(v.x, v.y, 0));
                if (screen) {
                    const Vector2 s = detail::ProjectToScreen(w, camera);
                    v.x = s.x;
                    v.y = s.y;
                    v.z = 0;
                } else {
                    v.x = w.x;
                    v.y = w.y;
                    v.z = w.z;
                }
                v.r *= tint.r;
                v.g *= tint.g;
                v.b *= tint.b;
                v.a *= tint.a * e.alpha;
                x0 = std::min(x0, v.x);
                y0 = std::min(y0, v.y);
                x1 = std::max(x1, v.x);
                y1 = std::max(y1, v.y);
            }
            Batch& b = BatchFor(tex, g.isText(), e.clipped, e.clip, Rect::MinMaxRect(x0, y0, x1, y1));
            b.vertices.insert(b.vertices.end(), local.begin(), local.end());
        }
    }
};

Batcher& B() {
    static Batcher b;
    return b;
}

void DrawScreenCanvases() {
    if (!gpu::Available()) return;
    Batcher& b = B();
    detail::SortedRootCanvases(b.canvases, false);
    if (b.canvases.empty()) return;
    const Vector2 pass = Graphics::currentPassSize();
    b.width = static_cast<int>(pass.x);
    b.height = static_cast<int>(pass.y);
    b.screen = true;
    for (std::size_t i = 0; i < b.canvases.size(); ++i) {
        Canvas* c = b.canvases[i];
        if (!IsAlive(c)) continue;
        c->UpdateRoot();
        Camera* cam = c->effectiveMode() == RenderMode::ScreenSpaceOverlay ? nullptr : c->eventCamera();
        b.DrawCanvas(*c, cam);
    }
    // Screen canvases are drawn in one pass without depth, so batches may run across them.
    b.Flush();
    detail::RestoreCameraView();
}

void DrawWorldCanvases(Camera& camera) {
    if (!gpu::Available()) return;
    Batcher& b = B();
    detail::SortedRootCanvases(b.canvases, true);
    if (b.canvases.empty()) return;
    b.screen = false;
    for (Canvas* c : b.canvases) {
        if (!(camera.cullingMask & (1u << (c->sceneObject().layer() & 31)))) continue;
        b.DrawCanvas(*c, &camera);
        b.Flush();
    }
    b.screen = true;
}

void UpdateCanvases() {
    detail::EnsureUiHooks();
    Batcher& b = B();
    detail::SortedRootCanvases(b.canvases, false);
    for (Canvas* c : b.canvases) c->UpdateRoot();
}

Window* g_hookedWindow = nullptr;
std::uint32_t g_hookedGeneration = 0;

[[maybe_unused]] const bool g_worldCanvasesDrawn = [] {
    Graphics::cameraPostRender().Add([](Camera& c) { DrawWorldCanvases(c); });
    return true;
}();

}  // namespace

namespace ui {
void JoinFrameLoop() { Engine::Join(FrameSlot::UiCanvases, &UpdateCanvases); }
}  // namespace ui

namespace detail {
void EnsureUiHooks() {
    // A window opened after another may reuse its address: its GL context's
    // generation tells them apart.
    Window* w = Window::Current();
    const std::uint32_t generation = w ? gpu::Generation() : 0;
    if (w == g_hookedWindow && generation == g_hookedGeneration) return;
    g_hookedWindow = w;
    g_hookedGeneration = generation;
    if (w) w->uiPass().Add(&DrawScreenCanvases);
}
}  // namespace detail

}  // namespace platform
