/*
 * Draws a frame: RenderFrame orders the cameras by depth and RenderCamera draws each one, either
 * straight into its target or into an offscreen image that its components process first. DrawScene
 * collects draw items from the renderers, sorts them and passes them to DrawItems, which merges
 * neighbours into instanced draws. Immediate drawing (DrawMesh, DrawTexture, Blit and the dynamic
 * draws in detail) goes into whichever pass is current. All of it shares one Pipeline, which holds
 * the GL buffers, the current pass and the current camera view; EnsurePipeline must have run in
 * the present context before the buffers are used.
 */
#include "platform/render/graphics.h"

#include <algorithm>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/gl.h"
#include "platform/render/light.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

namespace platform {

namespace {

// A run of draw items that go out as one draw, for ordering the draws.
struct BatchRun {
    // A half-open range of indices into the item list.
    std::size_t begin = 0, end = 0;
    int queue = 0;
    bool custom = false;
    // Depth of the run's first item, which the earlier sort has made its nearest.
    float nearest = 0;
};

// The renderer's shared state. The vectors are scratch space that is cleared and refilled but not
// freed, so a steady scene soon stops allocating.
struct Pipeline {
    // The context the GL names below belong to; EnsurePipeline makes new ones when it no longer
    // matches.
    std::uint32_t generation = 0;
    GLuint instanceBuffer = 0;
    // Space allocated in the buffer, not the bytes in use. The dynamic byte counts below work the
    // same way.
    std::size_t instanceBytes = 0;
    GLuint dynamicVao = 0;
    GLuint dynamicVbo = 0;
    GLuint dynamicIbo = 0;
    std::size_t dynamicVboBytes = 0;
    std::size_t dynamicIboBytes = 0;
    GLuint quadIbo = 0;
    // Number of quads that quadIbo has indices for.
    int quadIboQuads = 0;
    std::vector<float> instanceData;
    std::vector<DrawItem> items;
    std::vector<DrawItem> sortedItems;
    std::vector<BatchRun> batchRuns;
    std::vector<std::uint32_t> quadIndices;
    std::vector<Camera*> cameras;
    std::vector<Component*> effects;
    // Runs parallel to `effects`: the same components in the same order.
    std::vector<int> effectIds;

    // The camera being drawn.
    CameraView view;
    bool inCamera = false;
    // Raised for each scene drawn; BindCameraUniforms compares it to tell whether a shader's
    // uniforms are out of date.
    std::uint64_t cameraStamp = 1;
    // The current pass: framebuffer and viewport.
    GLuint passFbo = 0;
    Rect passViewport;
    // The camera's depth texture during its image effects.
    GLuint effectDepth = 0;
    bool inEffects = false;
    // Final target of the camera whose effects run.
    GLuint finalFbo = 0;
    Rect finalViewport;
    // While set, BindCameraUniforms gives shaders pixelViewProj in place of the camera's matrix
    // and turns fog off.
    bool pixelView = false;
    Matrix4x4 pixelViewProj;

    // Made on first use and kept. ReleasePipeline leaves both materials alone, as they are not
    // tied to the buffers.
    Material* blitMaterial = nullptr;
    Material* drawTextureMaterial = nullptr;
};

Pipeline& P() {
    static Pipeline p;
    return p;
}

void EnsurePipeline() {
    Pipeline& p = P();
    // The second test catches a pipeline released while its context lives on, since
    // ReleasePipeline zeroes the names.
    if (p.generation == gpu::Generation() && p.instanceBuffer) return;
    p.generation = gpu::Generation();
    // The new buffers have no storage yet. Zero capacities make the first upload of each allocate
    // it; an old value would lead to writes into an empty buffer.
    p.instanceBytes = p.dynamicVboBytes = p.dynamicIboBytes = 0;
    p.quadIboQuads = 0;
    glGenBuffers(1, &p.instanceBuffer);
    glGenVertexArrays(1, &p.dynamicVao);
    glGenBuffers(1, &p.dynamicVbo);
    glGenBuffers(1, &p.dynamicIbo);
    glGenBuffers(1, &p.quadIbo);
    glBindVertexArray(p.dynamicVao);
    glBindBuffer(GL_ARRAY_BUFFER, p.dynamicVbo);
    // A vertex is 12 floats: position at 0, normal at 3, uv at 6 and colour at 8.
    const GLsizei stride = sizeof(detail::DynamicVertex);
    glEnableVertexAttribArray(gpu::kPosition);
    glVertexAttribPointer(gpu::kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(gpu::kNormal);
    glVertexAttribPointer(gpu::kNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(gpu::kUv);
    glVertexAttribPointer(gpu::kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(gpu::kColor);
    glVertexAttribPointer(gpu::kColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    // Slots 4 to 10 stay off in this vertex array, so dynamic draws take them from the constant
    // values that SetConstantInstance sets.
    for (GLuint c = 0; c < gpu::kInstanceSlots; ++c) glDisableVertexAttribArray(gpu::kModel0 + c);
    glBindVertexArray(0);
    gpu::CheckError("pipeline setup");
}

// Binds the target and remembers it. Clip rects, pixel views and the restoring at the end of Blit
// rely on that record, so a target bound directly with GL would upset them.
void SetPass(GLuint fbo, const Rect& viewport) {
    Pipeline& p = P();
    p.passFbo = fbo;
    p.passViewport = viewport;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
               static_cast<GLsizei>(viewport.height));
}

void UploadInstances(const std::vector<float>& data) {
    Pipeline& p = P();
    glBindBuffer(GL_ARRAY_BUFFER, p.instanceBuffer);
    const std::size_t bytes = data.size() * sizeof(float);
    if (bytes > p.instanceBytes) {
        // At least doubles, so that slowly growing scenes seldom reallocate: with 4096 bytes
        // allocated, a need for 5000 gives 8192.
        p.instanceBytes = std::max(bytes, p.instanceBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.instanceBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());
}

// What a material gives each of its instances: its colour and emission where the shader
// takes them per instance, else white and nothing (the shader reads its uniforms).
struct InstanceLook {
    Vector4 tint{1, 1, 1, 1};
    Vector4 emission{0, 0, 0, 0};
};
// A material without a shader, or whose shader does not take colour per instance, gets the neutral
// look.
InstanceLook LookOf(Material& material) {
    InstanceLook look;
    Shader* s = material.shader();
    if (s && s->options().colorPerInstance) {
        const Color& c = material.color();
        look.tint = Vector4(c.r, c.g, c.b, c.a);
        look.emission = material.instanceEmission();
    }
    return look;
}

void Append4(std::vector<float>& out, const Vector4& v) {
    out.push_back(v.x);
    out.push_back(v.y);
    out.push_back(v.z);
    out.push_back(v.w);
}

// One instance is 28 floats: 16 for the matrix, then 4 each for data, tint and emission. That is
// the order of the attribute slots from kModel0 to kEmission, and it must stay so.
void AppendInstance(std::vector<float>& out, const Matrix4x4& m, const Vector4& d, const InstanceLook& look) {
    out.insert(out.end(), m.m, m.m + 16);
    Append4(out, d);
    Append4(out, look.tint);
    Append4(out, look.emission);
}

// Sets the values GL uses for attributes whose arrays are disabled, which serves draws of a single
// object from the dynamic vertex array. No instance buffer is involved.
void SetConstantInstance(const Matrix4x4& m, const Vector4& d, const InstanceLook& look = InstanceLook{}) {
    // Each slot takes one column of the matrix, which is stored column by column.
    for (GLuint c = 0; c < 4; ++c) glVertexAttrib4fv(gpu::kModel0 + c, &m.m[c * 4]);
    glVertexAttrib4f(gpu::kInstanceData, d.x, d.y, d.z, d.w);
    glVertexAttrib4f(gpu::kTint, look.tint.x, look.tint.y, look.tint.z, look.tint.w);
    glVertexAttrib4f(gpu::kEmission, look.emission.x, look.emission.y, look.emission.z, look.emission.w);
}

Material& BlitMaterial() {
    Pipeline& p = P();
    if (!p.blitMaterial) {
        p.blitMaterial = new Material("Blit");
        p.blitMaterial->name("Blit");
    }
    return *p.blitMaterial;
}

// One quad over the whole target with the program already in use; blending, culling
// and depth are off for it (a full-screen pass needs none of them).
// With `behindEverything` the quad lies on the far plane and is depth-tested, so that it
// only shades the pixels nothing else has covered (the sky, drawn after the opaque world).
void DrawFullScreenQuad(bool behindEverything = false) {
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    if (behindEverything) {
        glEnable(GL_DEPTH_TEST);
        // The quad lies at depth 1, the value the depth buffer is cleared to, so an equal depth
        // must pass or no sky would appear.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // The quad must leave no depth behind; for the sky, things drawn later still test against the
    // world's depth.
    glDepthMask(GL_FALSE);
    const float z = behindEverything ? 1.0f : 0.0f;
    detail::DynamicVertex v[4] = {
        {-1, -1, z, 0, 0, 1, 0, 0, 1, 1, 1, 1},
        {1, -1, z, 0, 0, 1, 1, 0, 1, 1, 1, 1},
        {1, 1, z, 0, 0, 1, 1, 1, 1, 1, 1, 1},
        {-1, 1, z, 0, 0, 1, 0, 1, 1, 1, 1, 1},
    };
    // Bypass DrawDynamicQuads' material bind: the state above is what a full-screen pass needs.
    Pipeline& p = P();
    glBindVertexArray(p.dynamicVao);
    glBindBuffer(GL_ARRAY_BUFFER, p.dynamicVbo);
    // The buffer is shared with the dynamic draws, so it starts at their 64 KiB minimum rather
    // than at the size of four vertices.
    if (p.dynamicVboBytes < sizeof(v)) {
        p.dynamicVboBytes = std::max<std::size_t>(sizeof(v), 64 * 1024);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.dynamicVboBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(v), v);
    SetConstantInstance(Matrix4x4::identity(), Vector4(0, 0, 0, 1));
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    detail::CountDraw(2);
    // Depth state goes back to what scene drawing expects. Blending and culling stay off until
    // ApplyState sets them for the next material.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

// Draws one quad over the current pass with `material`, whose blend and cull modes are not
// applied. A null `source` leaves the material's own texture bound.
void DrawFullscreen(Material& material, Texture* source) {
    if (!material.Bind()) return;
    Shader* s = material.shader();
    // Comes after Bind, so that the source takes the place of whatever texture the material put on
    // unit 0.
    if (source) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source->glName());
    }
    if (s->standard().depthTex >= 0) {
        glActiveTexture(GL_TEXTURE1);
        // Outside image effects there is no depth texture. White reads as depth 1, so everything
        // then seems to lie at the far plane.
        glBindTexture(GL_TEXTURE_2D, P().effectDepth ? P().effectDepth : Texture2D::whiteTexture()->glName());
        glActiveTexture(GL_TEXTURE0);
    }
    detail::BindCameraUniforms(*s);
    DrawFullScreenQuad();
}

void DrawSky(const Rect&) {
    Shader* sky = Shader::Find("Sky");
    if (!sky || !sky->Use()) return;
    sky->boundMaterialStamp = 0;
    detail::BindCameraUniforms(*sky);
    const Color top = RenderSettings::skyTopColor, bottom = RenderSettings::skyBottomColor;
    glUniform4f(sky->Location("_SkyTop"), top.r, top.g, top.b, top.a);
    glUniform4f(sky->Location("_SkyBottom"), bottom.r, bottom.g, bottom.b, bottom.a);
    DrawFullScreenQuad(true);
}

// Gathers what drawing and culling need to know of a camera for a target of this size. The result
// is a snapshot: moving the camera later does not change it.
CameraView MakeView(Camera& cam, int width, int height) {
    CameraView v;
    v.camera = &cam;
    v.view = cam.worldToCameraMatrix();
    v.projection = cam.projectionMatrix();
    // The view is applied first and the projection second, so the order of the product matters.
    v.viewProjection = v.projection * v.view;
    v.inverseViewProjection = v.viewProjection.inverse();
    v.position = cam.transform().position();
    v.forward = cam.transform().forward();
    v.pixelWidth = width;
    v.pixelHeight = height;
    // Frustum planes from the rows of the view-projection matrix (normals point inwards).
    const Matrix4x4& m = v.viewProjection;
    // A point is inside when its clip x lies between -w and w. Row 3 plus row 0 gives the left
    // plane and row 3 minus row 0 the right one; y and z work alike.
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    const Vector4 planes[6] = {
        {r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w}, {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
        {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w}, {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
        {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w}, {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w},
    };
    // Dividing by the normal's length makes plane distances come out in world units: normal (0, 0,
    // 2) with w 10 becomes (0, 0, 1) with distance 5. A zero normal, from a degenerate matrix, is
    // replaced instead of divided by zero.
    for (int i = 0; i < 6; ++i) {
        const Vector3 n(planes[i].x, planes[i].y, planes[i].z);
        const float len = n.magnitude();
        v.frustum[i].normal = len > 0 ? n / len : Vector3::up();
        v.frustum[i].distance = len > 0 ? planes[i].w / len : 0;
    }
    return v;
}

int IdOf(const Object* o) { return o ? o->GetInstanceID() : 0; }

// Whether `next` goes out in the same instanced draw as the run that `first` starts: the same
// sub-mesh with the same material, or with one that differs only in what goes per instance.
bool JoinsDraw(const DrawItem& first, const DrawItem& next) {
    // Draws that draw themselves never merge here; DrawCustomRun decides how many items it takes.
    if (first.custom || next.custom || next.mesh != first.mesh || next.subMesh != first.subMesh) return false;
    if (next.material == first.material) return true;
    // Comparing keys is the cheap test. Equal keys are not taken as proof, so SameBatch has the
    // last word.
    return first.material && next.material && next.key == first.key && first.material->SameBatch(*next.material);
}

// Puts items that can share a draw next to each other, since DrawItems only merges neighbours.
// Dropping one of the comparisons would split batches or break the near-first order within them.
bool OpaqueBefore(const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if ((a.custom == nullptr) != (b.custom == nullptr)) return a.custom == nullptr;  // meshes first
    // Materials that differ only in what goes per instance sort together (their key), and
    // within them by mesh, so that one instanced draw takes all of a mesh.
    if (a.key != b.key) return a.key < b.key;
    // Instance ids give an order that does not depend on where objects lie in memory.
    if (a.mesh != b.mesh) return (a.mesh ? a.mesh->GetInstanceID() : 0) < (b.mesh ? b.mesh->GetInstanceID() : 0);
    if (a.subMesh != b.subMesh) return a.subMesh < b.subMesh;
    // Near to far inside a batch (its instances are rasterised in this order), so that the
    // depth test spares the shading of what the nearer ones hide.
    if (a.depth != b.depth) return a.depth < b.depth;
    return IdOf(a.material) < IdOf(b.material);
}

// The batches of the opaque queues in the order of their nearest item, near first: a batch
// is one instanced draw whatever its place, and drawing near things first lets the depth
// test reject the pixels they cover before anything is shaded there (on a software
// rasteriser most of a frame is shading). `items` is sorted by OpaqueBefore; draws that
// draw themselves keep their place after the meshes of their queue.
void OrderBatchesNearFirst(std::vector<DrawItem>& items, std::size_t count) {
    Pipeline& p = P();
    auto& runs = p.batchRuns;
    runs.clear();
    // Cuts the list into runs with the same test DrawItems uses, so each run stays whole as one
    // draw.
    for (std::size_t i = 0; i < count;) {
        std::size_t j = i + 1;
        while (j < count && items[j].queue == items[i].queue && JoinsDraw(items[i], items[j])) ++j;
        // Items are near first inside a run: its first item is its nearest.
        runs.push_back({i, j, items[i].queue, items[i].custom != nullptr, items[i].depth});
        i = j;
    }
    if (runs.size() < 2) return;
    std::sort(runs.begin(), runs.end(), [](const BatchRun& a, const BatchRun& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.custom != b.custom) return !a.custom;
        if (!a.custom && a.nearest != b.nearest) return a.nearest < b.nearest;
        // Starts are unique, so ties are settled in the existing order even though std::sort is
        // not stable. This is also what keeps custom draws in their sequence.
        return a.begin < b.begin;
    });
    // Runs are copied out and back, because they cannot trade places within one list. Items A5,
    // A9, B2, named by mesh and depth, become B2, A5, A9.
    auto& sorted = p.sortedItems;
    sorted.clear();
    for (const BatchRun& r : runs)
        sorted.insert(sorted.end(), items.begin() + static_cast<std::ptrdiff_t>(r.begin),
                      items.begin() + static_cast<std::ptrdiff_t>(r.end));
    std::copy(sorted.begin(), sorted.end(), items.begin());
}

// Order for blended items: queue, then sorting order, then depth. Sorting order outranks distance,
// so it can put a far item on top of a near one.
bool TransparentBefore(const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    // Far to near, because blending needs what lies behind to be drawn already.
    if (a.depth != b.depth) return a.depth > b.depth;
    return IdOf(a.material) < IdOf(b.material);
}

// Draws items[begin, end) in their given order, merging neighbours that JoinsDraw accepts. The
// list must be sorted beforehand.
void DrawItems(std::vector<DrawItem>& items, std::size_t begin, std::size_t end) {
    Pipeline& p = P();
    // The material whose program, uniforms and state are set now, so that successive runs with the
    // same one skip the work.
    Material* bound = nullptr;
    for (std::size_t i = begin; i < end;) {
        DrawItem& it = items[i];
        if (it.custom) {
            const int drawn = it.custom->DrawCustomRun(p.view, &items[i], static_cast<int>(end - i));
            // A custom draw may change program and state, so the next item must bind its material
            // again.
            bound = nullptr;
            // Counts as at least one item even when nothing was drawn; a result of 0 would
            // otherwise loop forever.
            i += static_cast<std::size_t>(std::max(1, drawn));
            continue;
        }
        std::size_t j = i + 1;
        while (j < end && JoinsDraw(it, items[j])) ++j;
        if (!it.material || !it.mesh) {
            i = j;
            continue;
        }
        // Only the first item's material is bound. The others in the run may be different objects,
        // but what sets them apart travels in their instance data.
        if (bound != it.material) {
            // A material that cannot bind costs its whole run, and the rest of the list still
            // draws.
            if (!it.material->Bind()) {
                i = j;
                continue;
            }
            detail::BindCameraUniforms(*it.material->shader());
            detail::ApplyState(*it.material);
            bound = it.material;
        }
        p.instanceData.clear();
        // Each item brings its own material's colour and emission, which is what lets different
        // materials share the draw.
        for (std::size_t k = i; k < j; ++k)
            AppendInstance(p.instanceData, items[k].model, items[k].instanceData, LookOf(*items[k].material));
        UploadInstances(p.instanceData);
        if (it.mesh->Bind(p.instanceBuffer)) {
            const Mesh::SubMesh& sm = it.mesh->subMesh(it.subMesh);
            const auto count = static_cast<GLsizei>(j - i);
            glDrawElementsInstanced(
                GL_TRIANGLES, static_cast<GLsizei>(sm.count), GL_UNSIGNED_INT,
                reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.start * sizeof(std::uint32_t))), count);
            // Triangles over all instances: a sub-mesh of 36 indices drawn 10 times counts 120.
            detail::CountDraw(static_cast<int>(sm.count / 3) * count);
            auto& st = detail::MutableStats();
            ++st.batches;
            st.instances += count;
        }
        i = j;
    }
    glBindVertexArray(0);
}

// Draws the scene as `cam` sees it into the current pass.
void DrawScene(Camera& cam, const Rect& viewport) {
    Pipeline& p = P();
    // Set before anything is collected, because renderers get this view in Collect.
    p.view = MakeView(cam, static_cast<int>(viewport.width), static_cast<int>(viewport.height));
    p.inCamera = true;
    p.pixelView = false;
    // Marks the uniforms of all shaders as stale, as they belong to the previous camera.
    ++p.cameraStamp;

    // glClear ignores the viewport. Without the scissor, a camera that covers part of the target
    // would wipe the rest.
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
              static_cast<GLsizei>(viewport.height));
    // Clearing depth obeys the write mask, and an earlier material may have left it off.
    glDepthMask(GL_TRUE);
    switch (cam.clearFlags) {
        case CameraClearFlags::Skybox:
            // The sky is drawn after the opaque world, where nothing covers it.
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::SolidColor: {
            const Color c = cam.backgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case CameraClearFlags::Nothing: break;
    }
    glDisable(GL_SCISSOR_TEST);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Clockwise triangles are the front faces; the cull modes in ApplyState depend on it.
    glFrontFace(GL_CW);

    auto& items = p.items;
    items.clear();
    for (Renderer* r : Renderer::All()) {
        if (!r->isActiveAndEnabled()) continue;
        const int layer = r->sceneObject().layer();
        // Layer 5 tests bit 0x20 of the mask. The & 31 keeps the shift within the width of the
        // mask.
        if (!(cam.cullingMask & (1u << (layer & 31)))) continue;
        const std::size_t before = items.size();
        r->Collect(p.view, items);
        // Visits just the items this renderer added. The key is stored here once, so that sorting
        // need not ask the material at each comparison.
        for (std::size_t k = before; k < items.size(); ++k) {
            items[k].sortingOrder = r->sortingOrder;
            items[k].key = items[k].material ? items[k].material->batchKey() : 0;
        }
    }
    // Opaque items go to the front and blended ones to the back; each part then gets its own
    // order. The partition keeps no order itself, which is harmless before the sorts.
    auto split =
        std::partition(items.begin(), items.end(), [](const DrawItem& d) { return d.queue < kTransparentQueue; });
    std::sort(items.begin(), split, OpaqueBefore);
    // Must follow the sort above, as it relies on equal items being adjacent and near first.
    OrderBatchesNearFirst(items, static_cast<std::size_t>(split - items.begin()));
    std::sort(split, items.end(), TransparentBefore);
    const auto opaqueCount = static_cast<std::size_t>(split - items.begin());
    DrawItems(items, 0, opaqueCount);
    // Between the two parts: after the opaque items, so that covered pixels are not shaded, and
    // before the blended ones, which must mix with the sky behind them.
    if (cam.clearFlags == CameraClearFlags::Skybox) DrawSky(viewport);
    DrawItems(items, opaqueCount, items.size());

    // The last material may have left depth writes off or blending on; the handlers below start
    // from a known state.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (!Graphics::cameraPostRender().Empty()) {
        Graphics::cameraPostRender().Raise(cam);
        // Handlers may draw with materials of their own, so the state is reset once more.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    p.inCamera = false;
}

// The components beside the camera that may process its image, into p.effects (and their
// ids into p.effectIds).
void GatherEffectCandidates(Camera& cam) {
    Pipeline& p = P();
    p.effects.clear();
    p.effectIds.clear();
    for (Component* c : cam.sceneObject().components()) {
        // The camera itself, transforms and renderers are left out, so that their presence alone
        // does not send the camera through the offscreen path.
        if (c == &cam || dynamic_cast<Transform*>(c) || dynamic_cast<Renderer*>(c)) continue;
        if (!c->isActiveAndEnabled()) continue;
        p.effects.push_back(c);
        p.effectIds.push_back(c->GetInstanceID());
    }
}

}  // namespace

namespace detail {

namespace {
bool (*g_surfaceSize)(int& width, int& height) = nullptr;
}  // namespace

void SetSurfaceSizeSource(bool (*source)(int& width, int& height)) { g_surfaceSize = source; }

// False, with width and height untouched, while no source has been set.
bool WindowPixelSize(int& width, int& height) { return g_surfaceSize && g_surfaceSize(width, height); }

void ApplyState(const Material& m) {
    switch (m.blendMode()) {
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            // Alpha has its own factors so that the target gathers coverage: 0.5 drawn over 0.5
            // gives 0.75. With the colour factors it would come to 0.5.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            // Adds light in proportion to source alpha and leaves the target's alpha as it was.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        default: glDisable(GL_BLEND); break;
    }
    switch (m.cullMode()) {
        case CullMode::Off: glDisable(GL_CULL_FACE); break;
        case CullMode::Front:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
    }
    // The depth test is left alone here, which is why DrawTexture can switch it off around its
    // draw.
    glDepthMask(m.zWrite() ? GL_TRUE : GL_FALSE);
}

// The shader's program must be in use, since glUniform writes to the current program. A location
// below 0 means the shader lacks that uniform, and it is skipped.
void BindCameraUniforms(Shader& s) {
    Pipeline& p = P();
    // World and pixel views of one camera get different stamps, 14 and 15 for camera stamp 7, so a
    // shader used in both is updated at each switch.
    const std::uint64_t stamp = p.pixelView ? p.cameraStamp * 2 + 1 : p.cameraStamp * 2;
    // Uniforms are written once per stamp. A light or fog setting changed in the middle of a
    // camera does not reach a shader that already has this stamp.
    if (s.cameraStamp == stamp) return;
    s.cameraStamp = stamp;
    const auto& st = s.standard();
    // Only the combined matrix is swapped for a pixel view; the separate view and projection stay
    // the camera's.
    const Matrix4x4 vp = p.pixelView ? p.pixelViewProj : p.view.viewProjection;
    if (st.viewProj >= 0) glUniformMatrix4fv(st.viewProj, 1, GL_FALSE, vp.m);
    if (st.view >= 0) glUniformMatrix4fv(st.view, 1, GL_FALSE, p.view.view.m);
    if (st.proj >= 0) glUniformMatrix4fv(st.proj, 1, GL_FALSE, p.view.projection.m);
    if (st.cameraPos >= 0) glUniform3f(st.cameraPos, p.view.position.x, p.view.position.y, p.view.position.z);
    if (st.lightDir >= 0 || st.lightColor >= 0) {
        Light* light = Light::main();
        // Without a light the direction is straight up and the colour black, so the shader gets
        // valid numbers and no light.
        Vector3 dir = light ? light->directionToLight() : Vector3(0, 1, 0);
        Color c = light ? light->color * light->intensity : Color::black();
        if (st.lightDir >= 0) glUniform3f(st.lightDir, dir.x, dir.y, dir.z);
        if (st.lightColor >= 0) glUniform3f(st.lightColor, c.r, c.g, c.b);
    }
    if (st.ambient >= 0) {
        const Color a = RenderSettings::ambientLight;
        glUniform3f(st.ambient, a.r, a.g, a.b);
    }
    if (st.fogColor >= 0) {
        const Color f = RenderSettings::fogColor;
        glUniform4f(st.fogColor, f.r, f.g, f.b, f.a);
    }
    // The third value switches fog on or off; it is off in pixel views, where distance from the
    // camera has no meaning.
    if (st.fogParams >= 0)
        glUniform3f(st.fogParams, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance,
                    (RenderSettings::fog && !p.pixelView) ? 1.0f : 0.0f);
    if (st.heightFogDensity >= 0) {
        const RenderSettings::HeightFog& h = RenderSettings::heightFog;
        // A camera id of 0 applies the height fog to all cameras.
        const bool thisCamera = !h.cameraId || (p.view.camera && p.view.camera->GetInstanceID() == h.cameraId);
        glUniform1f(st.heightFogDensity, p.pixelView || !thisCamera ? 0.0f : std::max(0.0f, h.density));
        if (st.heightFogColor >= 0) glUniform4f(st.heightFogColor, h.color.r, h.color.g, h.color.b, h.color.a);
        if (st.heightFogParams >= 0)
            glUniform4f(st.heightFogParams, h.heightStart, h.heightEnd, h.distanceStart, h.distanceEnd);
    }
    if (st.invViewProj >= 0) glUniformMatrix4fv(st.invViewProj, 1, GL_FALSE, p.view.inverseViewProjection.m);
    if (st.time >= 0) glUniform1f(st.time, static_cast<float>(Time::time()));
}

// Makes positions count in pixels from the bottom left corner: for 800 by 600, (400, 300) lands in
// the centre. It lasts until RestoreCameraView, or until the next scene is drawn.
void BindPixelView(int width, int height) {
    Pipeline& p = P();
    p.pixelView = true;
    p.pixelViewProj =
        Matrix4x4::Ortho(0, static_cast<float>(std::max(1, width)), 0, static_cast<float>(std::max(1, height)), -1, 1);
}

void RestoreCameraView() { P().pixelView = false; }

// Draws indexed triangles whose data is uploaded anew on each call. It goes into the current pass
// with the current view. Indices are not checked against vertexCount, so the caller must keep them
// in range.
void DrawDynamic(Material& material, const DynamicVertex* vertices, int vertexCount, const std::uint32_t* indices,
                 int indexCount, const Matrix4x4& model, const Vector4& instanceData) {
    if (!gpu::Available() || vertexCount <= 0 || indexCount <= 0) return;
    EnsurePipeline();
    // Binding comes first because the camera uniforms go to the program it puts in use.
    if (!material.Bind()) return;
    BindCameraUniforms(*material.shader());
    ApplyState(material);
    Pipeline& p = P();
    glBindVertexArray(p.dynamicVao);
    glBindBuffer(GL_ARRAY_BUFFER, p.dynamicVbo);
    const std::size_t vbytes = static_cast<std::size_t>(vertexCount) * sizeof(DynamicVertex);
    if (vbytes > p.dynamicVboBytes) {
        // Grows to twice the size or to the need, whichever is larger, and never below 64 KiB:
        // with 64 KiB allocated, a need for 100 gives 128.
        p.dynamicVboBytes = std::max(vbytes, std::max<std::size_t>(p.dynamicVboBytes * 2, 64 * 1024));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.dynamicVboBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), vertices);
    // The index buffer binding belongs to the vertex array bound above, which DrawDynamicQuads
    // shares with another index buffer, so it is set on each draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.dynamicIbo);
    const std::size_t ibytes = static_cast<std::size_t>(indexCount) * sizeof(std::uint32_t);
    if (ibytes > p.dynamicIboBytes) {
        p.dynamicIboBytes = std::max(ibytes, std::max<std::size_t>(p.dynamicIboBytes * 2, 32 * 1024));
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.dynamicIboBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), indices);
    SetConstantInstance(model, instanceData, LookOf(material));
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    CountDraw(indexCount / 3);
    glBindVertexArray(0);
}

// Like DrawDynamic for quads of four vertices each, given in order around the edge. Only vertices
// are uploaded per call, as the index pattern is the same for all quads.
void DrawDynamicQuads(Material& material, const DynamicVertex* vertices, int quadCount, const Matrix4x4& model,
                      const Vector4& instanceData) {
    if (!gpu::Available() || quadCount <= 0) return;
    EnsurePipeline();
    if (!material.Bind()) return;
    BindCameraUniforms(*material.shader());
    ApplyState(material);
    Pipeline& p = P();
    glBindVertexArray(p.dynamicVao);
    glBindBuffer(GL_ARRAY_BUFFER, p.dynamicVbo);
    const std::size_t vbytes = static_cast<std::size_t>(quadCount) * 4 * sizeof(DynamicVertex);
    if (vbytes > p.dynamicVboBytes) {
        p.dynamicVboBytes = std::max(vbytes, std::max<std::size_t>(p.dynamicVboBytes * 2, 64 * 1024));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.dynamicVboBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), vertices);
    if (quadCount > p.quadIboQuads) {
        // Room for at least 1024 quads, then doubling: 1500 quads after 1024 give 2048. A smaller
        // draw later uses the front part of the buffer.
        const int quads = std::max(quadCount, std::max(p.quadIboQuads * 2, 1024));
        p.quadIndices.resize(static_cast<std::size_t>(quads) * 6);
        for (int q = 0; q < quads; ++q) {
            // First vertex of the quad. Quad 2 starts at 8 and gets the triangles 8, 9, 10 and 8,
            // 10, 11.
            const auto b = static_cast<std::uint32_t>(q * 4);
            std::uint32_t* o = &p.quadIndices[static_cast<std::size_t>(q) * 6];
            o[0] = b;
            o[1] = b + 1;
            o[2] = b + 2;
            o[3] = b;
            o[4] = b + 2;
            o[5] = b + 3;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.quadIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.quadIndices.size() * sizeof(std::uint32_t)),
                     p.quadIndices.data(), GL_STATIC_DRAW);
        p.quadIboQuads = quads;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.quadIbo);
    SetConstantInstance(model, instanceData, LookOf(material));
    glDrawElements(GL_TRIANGLES, quadCount * 6, GL_UNSIGNED_INT, nullptr);
    CountDraw(quadCount * 2);
    glBindVertexArray(0);
}

void ReleasePipeline() {
    Pipeline& p = P();
    // Names from a lost context are not deleted, because in the present one they could belong to
    // something else.
    if (p.generation && p.generation == gpu::Generation()) {
        glDeleteBuffers(1, &p.instanceBuffer);
        glDeleteBuffers(1, &p.dynamicVbo);
        glDeleteBuffers(1, &p.dynamicIbo);
        glDeleteBuffers(1, &p.quadIbo);
        glDeleteVertexArrays(1, &p.dynamicVao);
    }
    // Zeroed names make EnsurePipeline build everything again on the next use.
    p.instanceBuffer = p.dynamicVbo = p.dynamicIbo = p.quadIbo = p.dynamicVao = 0;
    p.generation = 0;
}

}  // namespace detail

// The rect is relative to the current pass: with the pass at (100, 50), a rect at (10, 20) clips
// from (110, 70). Null ends clipping. The clip stays on until it is ended or replaced, or until a
// scene is drawn.
void Graphics::SetClipRect(const Rect* r) {
    if (!gpu::Available()) return;
    if (!r) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Rect& pass = P().passViewport;
    glEnable(GL_SCISSOR_TEST);
    // GL refuses a negative size and would keep the old clip, so such a rect becomes an empty one.
    glScissor(static_cast<GLint>(pass.x + r->x), static_cast<GLint>(pass.y + r->y),
              static_cast<GLsizei>(std::max(0.0f, r->width)), static_cast<GLsizei>(std::max(0.0f, r->height)));
}

Event<Camera&>& Graphics::cameraPostRender() {
    static Event<Camera&> e;
    return e;
}

// Draws one sub-mesh at once into the current pass, outside the sorting of DrawScene. A sub-mesh
// number out of range draws nothing.
void Graphics::DrawMesh(Mesh& mesh, const Matrix4x4& model, Material& material, int subMesh) {
    if (!gpu::Available() || subMesh < 0 || subMesh >= mesh.subMeshCount()) return;
    EnsurePipeline();
    if (!material.Bind()) return;
    detail::BindCameraUniforms(*material.shader());
    detail::ApplyState(material);
    Pipeline& p = P();
    p.instanceData.clear();
    // The instance data is the matrix's translation, elements 12 to 14, with 0 as the last value.
    // Even a single object goes through the instance buffer, since that is what the mesh is bound
    // with.
    AppendInstance(p.instanceData, model, Vector4(model.m[12], model.m[13], model.m[14], 0), LookOf(material));
    UploadInstances(p.instanceData);
    if (!mesh.Bind(p.instanceBuffer)) return;
    const Mesh::SubMesh& sm = mesh.subMesh(subMesh);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.count), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.start * sizeof(std::uint32_t))), 1);
    detail::CountDraw(static_cast<int>(sm.count / 3));
    glBindVertexArray(0);
}

// Set while a scene is drawn and while a camera's image effects run, otherwise null. It points at
// shared state that the next camera overwrites, so it should not be kept.
const CameraView* Graphics::currentView() { return P().inCamera ? &P().view : nullptr; }

Vector2 Graphics::currentPassSize() {
    const Rect& r = P().passViewport;
    return {r.width, r.height};
}

// Copies `source` over the whole destination, through `material` if one is given. The pass that
// was current is restored, so this can be called in the middle of another pass.
void Graphics::Blit(Texture& source, RenderTexture& destination, Material* material) {
    if (!gpu::Available()) return;
    EnsurePipeline();
    Pipeline& p = P();
    const GLuint prevFbo = p.passFbo;
    const Rect prevViewport = p.passViewport;
    source.glName();  // make sure the source exists before the target binds
    SetPass(destination.framebuffer(),
            Rect(0, 0, static_cast<float>(destination.width()), static_cast<float>(destination.height())));
    DrawFullscreen(material ? *material : BlitMaterial(), &source);
    SetPass(prevFbo, prevViewport);
}

// A null destination means the camera's final target while image effects run, and the current pass
// at other times.
void Graphics::Blit(Texture& source, RenderTexture* destination, Material* material) {
    if (destination) {
        Blit(source, *destination, material);
        return;
    }
    if (!gpu::Available()) return;
    EnsurePipeline();
    Pipeline& p = P();
    const GLuint prevFbo = p.passFbo;
    const Rect prevViewport = p.passViewport;
    source.glName();
    if (p.inEffects) SetPass(p.finalFbo, p.finalViewport);
    DrawFullscreen(material ? *material : BlitMaterial(), &source);
    SetPass(prevFbo, prevViewport);
}

void Graphics::DrawTexture(const Rect& r, Texture* texture, const Color& tint, const Rect& uv) {
    if (!gpu::Available()) return;
    Pipeline& p = P();
    if (!p.drawTextureMaterial) {
        p.drawTextureMaterial = new Material("Sprite");
        p.drawTextureMaterial->name("DrawTexture");
    }
    Material& m = *p.drawTextureMaterial;
    m.mainTexture(texture);
    // Remembered so that a caller already working in a pixel view keeps it after this draw.
    const bool wasPixel = p.pixelView;
    detail::BindPixelView(static_cast<int>(p.passViewport.width), static_cast<int>(p.passViewport.height));
    detail::DynamicVertex v[4] = {
        {r.xMin(), r.yMin(), 0, 0, 0, -1, uv.xMin(), uv.yMin(), tint.r, tint.g, tint.b, tint.a},
        {r.xMax(), r.yMin(), 0, 0, 0, -1, uv.xMax(), uv.yMin(), tint.r, tint.g, tint.b, tint.a},
        {r.xMax(), r.yMax(), 0, 0, 0, -1, uv.xMax(), uv.yMax(), tint.r, tint.g, tint.b, tint.a},
        {r.xMin(), r.yMax(), 0, 0, 0, -1, uv.xMin(), uv.yMax(), tint.r, tint.g, tint.b, tint.a},
    };
    // Later calls cover earlier ones, whatever depth the scene left behind.
    glDisable(GL_DEPTH_TEST);
    detail::DrawDynamicQuads(m, v, 1);
    glEnable(GL_DEPTH_TEST);
    if (!wasPixel) detail::RestoreCameraView();
}

// Draws one camera into its target texture or, without one, into the window. A viewport under one
// pixel in either direction is skipped.
void Graphics::RenderCamera(Camera& cam) {
    if (!gpu::Available()) return;
    EnsurePipeline();
    Pipeline& p = P();
    RenderTexture* target = cam.targetTexture();
    // Framebuffer 0 is the window.
    const GLuint targetFbo = target ? target->framebuffer() : 0;
    const Rect viewport = cam.pixelRect();
    if (viewport.width < 1 || viewport.height < 1) return;
    ++detail::MutableStats().cameras;

    const bool wantDepth = cam.depthTextureMode != DepthTextureMode::None;
    GatherEffectCandidates(cam);
    // The direct path saves a full-screen copy. It is taken when no depth texture is wanted and
    // the camera has either no candidate components or a set remembered as leaving the image
    // alone.
    if (!wantDepth && (p.effects.empty() || cam.PassesImageThrough(p.effectIds))) {
        SetPass(targetFbo, viewport);
        DrawScene(cam, viewport);
        return;
    }
    // Offscreen: draw into the camera's image, let its components process it, then copy
    // the result into the camera's viewport.
    const int w = static_cast<int>(viewport.width), h = static_cast<int>(viewport.height);
    // Effects read one image and write the other in turn. Only the first gets a depth texture,
    // because the scene is drawn into that one.
    RenderTexture* a = cam.EffectTexture(0, w, h, wantDepth);
    RenderTexture* b = cam.EffectTexture(1, w, h, false);
    SetPass(a->framebuffer(), Rect(0, 0, static_cast<float>(w), static_cast<float>(h)));
    // The offscreen image is the size of the viewport, so the scene starts at its origin and not
    // at the camera's place in the target.
    DrawScene(cam, Rect(0, 0, static_cast<float>(w), static_cast<float>(h)));
    p.effectDepth = a->depthTextureName();
    p.finalFbo = targetFbo;
    p.finalViewport = viewport;
    // The camera's view stays current during its effects (they read its matrices).
    p.inCamera = true;
    RenderTexture* src = a;
    RenderTexture* dst = b;
    p.inEffects = true;
    bool processed = false;
    for (Component* c : p.effects) {
        // An earlier effect may have destroyed this component.
        if (!IsAlive(c)) continue;
        // True means that the component wrote `dst`. After the swap `src` is again the newest
        // image; a component that returns false is passed over, and its `dst` is used again.
        if (c->OnRenderImage(*src, *dst)) {
            std::swap(src, dst);
            processed = true;
        }
    }
    p.inEffects = false;
    // Lets later frames take the direct path with the same components, but only if none of them
    // touched the image. The camera is checked first because an effect may have destroyed it.
    if (IsAlive(&cam)) cam.RememberImagePassThrough(p.effectIds, !processed && !wantDepth);
    SetPass(targetFbo, viewport);
    // `src` holds the last image written, or the untouched scene when no effect did anything.
    DrawFullscreen(BlitMaterial(), src);
    p.inCamera = false;
    p.effectDepth = 0;
}

// Draws all active cameras, lower depth first, so that a camera with a higher depth draws over the
// others. Does nothing without a GL context.
void Graphics::RenderFrame() {
    if (!gpu::Available()) return;
    EnsurePipeline();
    Pipeline& p = P();
    Renderer::BeginRenderedFrame();
    detail::MutableStats() = RenderStats{};
    // Stays 0 by 0 when there is no source for the window's size.
    int w = 0, h = 0;
    detail::WindowPixelSize(w, h);
    const Rect full(0, 0, static_cast<float>(w), static_cast<float>(h));
    SetPass(0, full);
    // A copy, because code that runs during rendering may add or remove cameras and change the
    // original list.
    p.cameras.assign(Camera::allCameras().begin(), Camera::allCameras().end());
    // Insertion sort: stable like the enable order, and no scratch buffer (std::stable_sort
    // would allocate one every frame).
    for (std::size_t i = 1; i < p.cameras.size(); ++i)
        for (std::size_t j = i; j > 0 && p.cameras[j]->depth < p.cameras[j - 1]->depth; --j)
            std::swap(p.cameras[j], p.cameras[j - 1]);
    bool drewScreen = false;
    for (Camera* c : p.cameras)
        if (!c->targetTexture()) drewScreen = true;
    // With no camera drawing to the window it is cleared to black, as nothing else would replace
    // its old contents.
    if (!drewScreen) {
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* c : p.cameras) {
        // Checked just before use, since drawing an earlier camera may have destroyed or disabled
        // this one.
        if (!IsAlive(c) || !c->isActiveAndEnabled()) continue;
        RenderCamera(*c);
    }
    // A camera may have left its own target or viewport bound; what is drawn after the frame goes
    // to the whole window.
    SetPass(0, full);
    gpu::CheckError("frame");
}

}  // namespace platform
