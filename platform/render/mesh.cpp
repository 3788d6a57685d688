/*
 * Builds triangle meshes on the CPU and uploads them to GL when first drawn. The primitive makers
 * collect vertices in a Builder, which fixes the winding and hands the arrays to a Mesh;
 * Primitive() caches the results and attaches coarser versions for small sizes on screen. Methods
 * that change the arrays end in Invalidate(), and Bind() checks, interleaves and uploads the data
 * when _dirty is set or the GL generation has changed. Otherwise Bind() just binds the vertex
 * array, adding the per-instance attributes when the instance buffer differs from the last one.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/core/log.h"
#include "platform/render/gl.h"

namespace platform {

namespace {
// Twelve floats make 48 bytes per vertex, with normal, uv and colour at float offsets 3, 6 and 8.
// Bind() writes f[0] to f[11] and sets its attribute pointers by this layout, so the three must
// change together.
constexpr int kFloatsPerVertex = 12;  // position 3, normal 3, uv 2, colour 4

// Builds primitives; every triangle is checked against its corners' normals so that all
// of them face out (clockwise seen from the front).
struct Builder {
    // The first three arrays run in parallel: one index names a position, its normal and its uv.
    std::vector<Vector3> v;
    std::vector<Vector3> n;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> idx;

    // Vertices are not merged. Corners at the same place with different normals or uvs stay
    // separate, which keeps box edges hard.
    std::uint32_t Add(Vector3 p, Vector3 normal, Vector2 t) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(t);
        return static_cast<std::uint32_t>(v.size() - 1);
    }
    // Adds a triangle, swapping two corners if its cross product points against the sum of the
    // corner normals. In MakeQuad() the first triangle gives (0, 0, 1) against normals along -z,
    // so 0, 1, 2 is stored as 0, 2, 1. Callers need not care about winding, but their normals must
    // point outwards.
    void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Vector3 face = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
        const Vector3 normal = n[a] + n[b] + n[c];
        // The length of the cross product is twice the area, so this drops triangles under about
        // 5e-8 square units. At a sphere's pole a whole ring falls on one point, and half of each
        // quad there is such a sliver.
        if (face.sqrMagnitude() < 1e-14f) return;  // degenerate (poles)
        if (Vector3::Dot(face, normal) < 0) std::swap(b, c);
        idx.push_back(a);
        idx.push_back(b);
        idx.push_back(c);
    }
    // Corners must follow the outline in either direction; the split runs from a to c, and Tri()
    // winds each half.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // Moves the arrays out, so the builder is empty afterwards. The caller owns the returned mesh.
    Mesh* Finish(const std::string& meshName) {
        auto* m = new Mesh();
        m->name(meshName);
        m->vertices(std::move(v));
        m->normals(std::move(n));
        m->uv(std::move(uv));
        m->indices(std::move(idx));
        return m;
    }
};

// A unit box centred on the origin. Each face has its own four vertices for a flat normal and a
// full 0 to 1 uv square: 24 vertices and 12 triangles.
Mesh* MakeBox() {
    Builder b;
    const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& nrm : axes) {
        // Two axes spanning the face.
        Vector3 u = std::fabs(nrm.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        // u is never parallel to the normal, since the y faces use x and the others use y. The
        // cross product therefore has unit length and the face is exactly 1 by 1.
        Vector3 w = Vector3::Cross(nrm, u);
        const Vector3 c = nrm * 0.5f;
        std::uint32_t i0 = b.Add(c - u * 0.5f - w * 0.5f, nrm, {0, 0});
        std::uint32_t i1 = b.Add(c + u * 0.5f - w * 0.5f, nrm, {1, 0});
        std::uint32_t i2 = b.Add(c + u * 0.5f + w * 0.5f, nrm, {1, 1});
        std::uint32_t i3 = b.Add(c - u * 0.5f + w * 0.5f, nrm, {0, 1});
        b.Quad(i0, i1, i2, i3);
    }
    return b.Finish("Box");
}

// The unit box with every face cut into a grid of `cuts` x `cuts` quads, for meshes that
// are deformed (a bend needs vertices along the length to curve instead of shear).
Mesh* MakeSegmentedBox(int cuts) {
    // cuts must be at least 1, as it is a divisor. With 6, each face has 7 x 7 = 49 vertices and
    // 36 quads, which makes 294 vertices and 432 triangles in all.
    Builder b;
    const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const float step = 1.0f / static_cast<float>(cuts);
    for (const Vector3& nrm : axes) {
        const Vector3 u = std::fabs(nrm.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        const Vector3 w = Vector3::Cross(nrm, u);
        const Vector3 c = nrm * 0.5f;
        // Index of this face's first vertex; the grid indices below count from here.
        const auto base = static_cast<std::uint32_t>(b.v.size());
        for (int j = 0; j <= cuts; ++j) {
            for (int i = 0; i <= cuts; ++i) {
                const float fu = static_cast<float>(i) * step, fw = static_cast<float>(j) * step;
                b.Add(c + u * (fu - 0.5f) + w * (fw - 0.5f), nrm, {fu, fw});
            }
        }
        const auto stride = static_cast<std::uint32_t>(cuts + 1);
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(cuts); ++j) {
            for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(cuts); ++i) {
                // Rows are cuts + 1 vertices long. With cuts = 6, cell i = 2, j = 1 starts at base
                // + 9 and uses 9, 10, 17 and 16, going round the cell.
                const std::uint32_t a = base + j * stride + i;
                b.Quad(a, a + 1, a + stride + 1, a + stride);
            }
        }
    }
    return b.Finish("SegmentedBox");
}

// A sphere-like surface of revolution around y: rings from the bottom pole to the top.
void Revolve(Builder& b, const std::vector<Vector3>& profile /* (radius, y, normal angle) */, int segments,
             float vStart, float vEnd) {
    // The profile needs at least two entries, because v is divided by rings - 1, and segments must
    // be at least 1.
    const int rings = static_cast<int>(profile.size());
    // Lets the surface be appended to a builder that already holds vertices.
    const auto base = static_cast<std::uint32_t>(b.v.size());
    for (int r = 0; r < rings; ++r) {
        const float radius = profile[static_cast<std::size_t>(r)].x;
        const float y = profile[static_cast<std::size_t>(r)].y;
        const float phi = profile[static_cast<std::size_t>(r)].z;  // normal elevation, radians
        // The last column repeats the first position with u = 1 instead of 0. Sharing the vertices
        // would squeeze the whole texture backwards into the last segment.
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            const float cx = std::cos(theta), sz = std::sin(theta);
            // phi tilts the normal from horizontal: 0 points straight out, as on a cylinder wall,
            // and plus or minus a quarter turn points along y.
            Vector3 nrm(std::cos(phi) * cx, std::sin(phi), std::cos(phi) * sz);
            b.Add({radius * cx, y, radius * sz}, nrm,
                  {static_cast<float>(s) / static_cast<float>(segments),
                   vStart + (vEnd - vStart) * static_cast<float>(r) / static_cast<float>(rings - 1)});
        }
    }
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // Start of the quad in ring r, which joins columns s and s + 1 of this ring to those
            // of the next.
            const std::uint32_t a = base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
            b.Quad(a, a + 1, a + 1 + stride, a + stride);
        }
    }
}

// A sphere of diameter 1. rings counts the bands between the poles, so the profile has one entry
// more: 16 rings and 24 segments give 17 x 25 = 425 vertices.
Mesh* MakeSphere(int rings, int segments, const std::string& meshName) {
    Builder b;
    std::vector<Vector3> profile;
    for (int r = 0; r <= rings; ++r) {
        const float phi = -Mathf::PI / 2 + Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
        // On a sphere about the origin the normal's elevation equals the latitude, so phi serves
        // for both.
        profile.push_back({0.5f * std::cos(phi), 0.5f * std::sin(phi), phi});
    }
    Revolve(b, profile, segments, 0, 1);
    return b.Finish(meshName);
}

// Two half spheres of radius 0.5 centred at y = -0.5 and 0.5, so the capsule reaches from -1 to 1.
Mesh* MakeCapsule() {
    Builder b;
    std::vector<Vector3> profile;
    const int cap = 8;
    for (int r = 0; r <= cap; ++r) {  // bottom hemisphere
        const float phi = -Mathf::PI / 2 + (Mathf::PI / 2) * static_cast<float>(r) / cap;
        profile.push_back({0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), phi});
    }
    // The equator appears in both halves, at y = -0.5 and y = 0.5, each with a horizontal normal;
    // the band between those two rings is the straight wall. As v follows the ring number and not
    // the height, the wall covers only 8/17 to 9/17 of the texture.
    for (int r = 0; r <= cap; ++r) {  // top hemisphere
        const float phi = (Mathf::PI / 2) * static_cast<float>(r) / cap;
        profile.push_back({0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), phi});
    }
    Revolve(b, profile, 24, 0, 1);
    return b.Finish("Capsule");
}

// A flat cap of radius 0.5: a centre vertex and a rim of segments + 1, with the texture's
// inscribed circle mapped onto it. nrmY is 1 or -1, and through Tri() it also decides which side
// is the front.
void Disc(Builder& b, float y, float nrmY, int segments) {
    const std::uint32_t centre = b.Add({0, y, 0}, {0, nrmY, 0}, {0.5f, 0.5f});
    const auto first = static_cast<std::uint32_t>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
        const float theta = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        b.Add({0.5f * std::cos(theta), y, 0.5f * std::sin(theta)}, {0, nrmY, 0},
              {0.5f + 0.5f * std::cos(theta), 0.5f + 0.5f * std::sin(theta)});
    }
    for (int s = 0; s < segments; ++s)
        b.Tri(centre, first + static_cast<std::uint32_t>(s), first + static_cast<std::uint32_t>(s) + 1);
}

// Radius 0.5, from y = -1 to 1. The caps bring their own rim vertices, so the edge between wall
// and cap is lit as a sharp one.
Mesh* MakeCylinder(int segments, const std::string& meshName) {
    Builder b;
    Revolve(b, {{0.5f, -1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}}, segments, 0, 1);
    Disc(b, 1.0f, 1.0f, segments);
    Disc(b, -1.0f, -1.0f, segments);
    return b.Finish(meshName);
}

// Below this height on screen a round primitive is drawn from its coarse stand-in: with 8
// segments its outline strays from the circle by under a pixel and a half there (gems,
// mines and decorations far down the track are mostly that small).
constexpr float kRoundLodPixels = 40.0f;

// A 10 x 10 square in the xz plane facing up, in cells of one unit: 11 x 11 vertices, with the
// texture stretched once over the whole.
Mesh* MakePlane() {
    Builder b;
    const int cells = 10;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            b.Add({-5.0f + static_cast<float>(x), 0, -5.0f + static_cast<float>(z)}, {0, 1, 0},
                  {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Rows hold 11 vertices, so cell x = 2, z = 1 starts at 13 and uses 13, 14, 25 and 24.
            const auto a = static_cast<std::uint32_t>(z * (cells + 1) + x);
            b.Quad(a, a + 1, a + 1 + cells + 1, a + cells + 1);
        }
    return b.Finish("Plane");
}

// A unit square in the xy plane whose front looks towards -z.
Mesh* MakeQuad() {
    Builder b;
    const Vector3 nrm(0, 0, -1);
    std::uint32_t i0 = b.Add({-0.5f, -0.5f, 0}, nrm, {0, 0});
    std::uint32_t i1 = b.Add({0.5f, -0.5f, 0}, nrm, {1, 0});
    std::uint32_t i2 = b.Add({0.5f, 0.5f, 0}, nrm, {1, 1});
    std::uint32_t i3 = b.Add({-0.5f, 0.5f, 0}, nrm, {0, 1});
    b.Quad(i0, i1, i2, i3);
    return b.Finish("Quad");
}
}  // namespace

Mesh::Mesh() { name("Mesh"); }

Mesh::~Mesh() { ReleaseGpu(); }

// Deletes the GL objects only if they belong to the current generation; after a change the same
// numbers may name someone else's objects. Clearing the fields makes a second call harmless.
void Mesh::ReleaseGpu() {
    if (_generation && _generation == gpu::Generation()) {
        if (_vao) glDeleteVertexArrays(1, &_vao);
        if (_vbo) glDeleteBuffers(1, &_vbo);
        if (_ibo) glDeleteBuffers(1, &_ibo);
    }
    _vao = _vbo = _ibo = 0;
    _generation = 0;
    _vboBytes = _iboBytes = 0;
}

// Returns a shared mesh that the static cache owns: callers must not delete it, and changing it
// changes it for every user. Names ignore case, and "cube" means "box". An unknown name is logged
// and gives null; it is not cached, so asking again logs again.
Mesh* Mesh::Primitive(const std::string& primitiveName) {
    static std::map<std::string, std::unique_ptr<Mesh>> cache;
    std::string key = primitiveName;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (key == "cube") key = "box";
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    Mesh* made = nullptr;
    if (key == "box") made = MakeBox();
    else if (key == "segmentedbox") made = MakeSegmentedBox(6);
    else if (key == "sphere") made = MakeSphere(16, 24, "Sphere");
    else if (key == "cylinder") made = MakeCylinder(24, "Cylinder");
    else if (key == "capsule") made = MakeCapsule();
    else if (key == "plane") made = MakePlane();
    else if (key == "quad") made = MakeQuad();
    if (!made) {
        Log::Error("Unknown primitive mesh '" + primitiveName +
                   "' (expected box, segmentedBox, sphere, cylinder, capsule, plane or quad)");
        return nullptr;
    }
    cache[key].reset(made);
    // The coarse stand-ins live in the same cache, under names no caller asks for.
    if (key == "sphere") {
        // The cache owns the coarse mesh, while the detailed one refers to it through AddLod().
        // With 6 rings and 8 segments it has 63 vertices against 425.
        Mesh* coarse = MakeSphere(6, 8, "Sphere (coarse)");
        cache["sphere (coarse)"].reset(coarse);
        made->AddLod(coarse, kRoundLodPixels);
    } else if (key == "cylinder") {
        Mesh* coarse = MakeCylinder(8, "Cylinder (coarse)");
        cache["cylinder (coarse)"].reset(coarse);
        made->AddLod(coarse, kRoundLodPixels);
    }
    return made;
}

// Null and the mesh itself are ignored. Sorting by falling threshold is what LodFor() depends on.
void Mesh::AddLod(Mesh* simpler, float belowPixels) {
    if (!simpler || simpler == this) return;
    _lods.push_back({simpler, belowPixels});
    std::sort(_lods.begin(), _lods.end(), [](const Lod& a, const Lod& b) { return a.belowPixels > b.belowPixels; });
}

// The last match wins, which in falling order is the smallest threshold still above the size. With
// thresholds 40 and 10, 25 pixels picks the first, 5 picks the second, and exactly 40 keeps this
// mesh.
Mesh* Mesh::LodFor(float pixels) {
    Mesh* chosen = this;
    for (const Lod& l : _lods)
        if (pixels < l.belowPixels) chosen = l.mesh;
    return chosen;
}

// Lays a strip of the given width along the points, two vertices per point. The caller owns the
// result; fewer than two points give an empty mesh, not null.
Mesh* Mesh::Ribbon(const std::vector<Vector3>& points, const std::vector<Vector3>& ups, float width) {
    auto* m = new Mesh();
    m->name("Ribbon");
    if (points.size() < 2) return m;
    std::vector<Vector3> v, n;
    std::vector<Vector2> t;
    std::vector<std::uint32_t> idx;
    v.reserve(points.size() * 2);
    float along = 0;
    const float half = width * 0.5f;
    // Scales v by the width so that the texture keeps its proportions: on a ribbon 4 wide, 8 units
    // of length advance v by 2. A width near zero uses 1 to avoid the division.
    const float vScale = std::fabs(width) > 1e-6f ? 1.0f / std::fabs(width) : 1.0f;
    Vector3 lastRight(1, 0, 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // One up vector per point if the counts match; with any other count the first serves for
        // all, and with none the world's up.
        Vector3 up = ups.empty() ? Vector3::up() : (ups.size() == points.size() ? ups[i] : ups[0]);
        up = up.normalized();
        if (up == Vector3::zero()) up = Vector3::up();
        // The direction at an inner point runs from its predecessor to its successor, which evens
        // out the corner; the end points use their single neighbour.
        const Vector3 prev = points[i == 0 ? 0 : i - 1];
        const Vector3 next = points[i + 1 < points.size() ? i + 1 : i];
        const Vector3 tangent = (next - prev).normalized();
        Vector3 right = Vector3::Cross(up, tangent).normalized();  // left-handed: right = up x forward
        // The cross product vanishes where points coincide or the path runs along up. Keeping the
        // previous side direction stops the strip from collapsing there; at the first point it is
        // +x.
        if (right == Vector3::zero()) right = lastRight;
        lastRight = right;
        if (i > 0) along += Vector3::Distance(points[i], points[i - 1]);
        v.push_back(points[i] - right * half);
        v.push_back(points[i] + right * half);
        n.push_back(up);
        n.push_back(up);
        t.push_back({0, along * vScale});
        t.push_back({1, along * vScale});
    }
    // Point i owns vertices 2i (left) and 2i + 1 (right), so segment 0 uses 0 to 3 and forms the
    // triangles 0, 2, 3 and 0, 3, 1.
    for (std::uint32_t i = 0; i + 1 < points.size(); ++i) {
        const std::uint32_t l0 = i * 2, r0 = i * 2 + 1, l1 = i * 2 + 2, r1 = i * 2 + 3;
        // Seen from above, left -> forward-left -> forward-right runs clockwise.
        for (std::uint32_t tri[6] = {l0, l1, r1, l0, r1, r0}; std::uint32_t k : {0u, 3u}) {
            std::uint32_t a = tri[k], b = tri[k + 1], c = tri[k + 2];
            const Vector3 face = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
            // Turns triangles that face away from up, which also covers a negative width, where
            // left and right change places.
            if (Vector3::Dot(face, n[a]) < 0) std::swap(b, c);
            idx.push_back(a);
            idx.push_back(b);
            idx.push_back(c);
        }
    }
    m->vertices(std::move(v));
    m->normals(std::move(n));
    m->uv(std::move(t));
    m->indices(std::move(idx));
    return m;
}

// Bounds follow the positions at once, but normals, uvs and colours stay as they were. If their
// count no longer matches, Bind() uses defaults for them.
void Mesh::vertices(std::vector<Vector3> value) {
    _vertices = std::move(value);
    RecalculateBounds();
    Invalidate();
}
void Mesh::normals(std::vector<Vector3> value) {
    _normals = std::move(value);
    Invalidate();
}
// Exchanges buffers with the caller, who gets the old positions back. Code that deforms a mesh
// each frame can thus reuse two buffers without allocating or copying.
void Mesh::SwapVertices(std::vector<Vector3>& other) {
    _vertices.swap(other);
    RecalculateBounds();
    Invalidate();
}
void Mesh::SwapNormals(std::vector<Vector3>& other) {
    _normals.swap(other);
    Invalidate();
}
void Mesh::uv(std::vector<Vector2> value) {
    _uv = std::move(value);
    Invalidate();
}
void Mesh::colors(std::vector<Color> value) {
    _colors = std::move(value);
    Invalidate();
}

// Replaces the triangles of the whole mesh with a single sub-mesh. An incomplete last triangle is
// cut off, so 7 indices become 6.
void Mesh::indices(std::vector<std::uint32_t> value) {
    _indices = std::move(value);
    _indices.resize(_indices.size() - _indices.size() % 3);
    _subMeshes.assign(1, SubMesh{0, static_cast<std::uint32_t>(_indices.size())});
    // New indices deserve a new report, so Bind() may log again if these are invalid too.
    _reportedInvalid = false;
    Invalidate();
}

// Replaces one sub-mesh, adding empty ones up to its number if needed. The others are copied out
// and the shared index array is rebuilt, as a change of length moves every later range.
void Mesh::SetIndices(const std::vector<std::uint32_t>& value, int subMeshIndex) {
    if (subMeshIndex < 0 || subMeshIndex > 255) {
        Log::Error("Mesh::SetIndices: sub-mesh " + std::to_string(subMeshIndex) + " is out of range");
        return;
    }
    std::vector<std::vector<std::uint32_t>> lists;
    for (int i = 0; i < subMeshCount(); ++i) lists.push_back(GetIndices(i));
    if (static_cast<int>(lists.size()) <= subMeshIndex) lists.resize(static_cast<std::size_t>(subMeshIndex) + 1);
    lists[static_cast<std::size_t>(subMeshIndex)] = value;
    lists[static_cast<std::size_t>(subMeshIndex)].resize(value.size() - value.size() % 3);
    _indices.clear();
    _subMeshes.clear();
    for (auto& l : lists) {
        // The start is the length written so far: lists of 6, 0 and 3 indices become the ranges
        // (0, 6), (6, 0) and (6, 3).
        _subMeshes.push_back(
            SubMesh{static_cast<std::uint32_t>(_indices.size()), static_cast<std::uint32_t>(l.size())});
        _indices.insert(_indices.end(), l.begin(), l.end());
    }
    _reportedInvalid = false;
    Invalidate();
}

// Returns a copy, empty for a number out of range.
std::vector<std::uint32_t> Mesh::GetIndices(int subMeshIndex) const {
    if (subMeshIndex < 0 || subMeshIndex >= subMeshCount()) return {};
    const SubMesh& s = _subMeshes[static_cast<std::size_t>(subMeshIndex)];
    return {_indices.begin() + s.start, _indices.begin() + s.start + s.count};
}

int Mesh::triangleCount(int subMeshIndex) const {
    if (subMeshIndex < 0 || subMeshIndex >= subMeshCount()) return 0;
    return static_cast<int>(_subMeshes[static_cast<std::size_t>(subMeshIndex)].count / 3);
}

void Mesh::RecalculateBounds() {
    if (_vertices.empty()) {
        _bounds = Bounds{};
        return;
    }
    // Starts from a real vertex, not from zero, so the box of a mesh far from the origin does not
    // stretch back to it.
    Vector3 lo = _vertices[0], hi = _vertices[0];
    for (const Vector3& p : _vertices) {
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    _bounds = Bounds::FromMinMax(lo, hi);
}

// Sums the face vectors at each vertex and normalizes the result. The cross product grows with
// area, so large triangles weigh more. Smoothing follows shared indices: vertices that merely lie
// at the same place keep separate normals.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(_vertices.size(), Vector3::zero());
    for (std::size_t i = 0; i + 2 < _indices.size(); i += 3) {
        const std::uint32_t a = _indices[i], b = _indices[i + 1], c = _indices[i + 2];
        // Bad indices are skipped here without a message; Bind() is the place that reports them.
        if (a >= _vertices.size() || b >= _vertices.size() || c >= _vertices.size()) continue;
        const Vector3 face = Vector3::Cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    for (Vector3& v : n) {
        v = v.normalized();
        // A vertex in no triangle, or one whose faces cancel out, gets up, because a zero normal
        // has no direction.
        if (v == Vector3::zero()) v = Vector3::up();
    }
    normals(std::move(n));
}

// Empties the mesh but keeps its GL objects for later data. Until then Bind() finds no vertices
// and returns false.
void Mesh::Clear() {
    _vertices.clear();
    _normals.clear();
    _uv.clear();
    _colors.clear();
    _indices.clear();
    _subMeshes.clear();
    _bounds = Bounds{};
    Invalidate();
}

// Makes the mesh current for drawing and returns true, or returns false if there is no GPU or the
// data cannot be drawn. instanceBuffer is the GL buffer that holds the per-instance attributes.
bool Mesh::Bind(unsigned instanceBuffer) {
    if (!gpu::Available()) return false;
    // After a change of generation the old names mean nothing, so they are forgotten without being
    // deleted and everything is uploaded anew.
    if (_generation != gpu::Generation()) {
        _vao = _vbo = _ibo = 0;
        _vboBytes = _iboBytes = 0;
        _generation = gpu::Generation();
        _dirty = true;
    }
    if (_dirty) {
        // Cleared before the check, so an invalid mesh is examined once; later calls stop at the
        // _valid test below until the data changes.
        _dirty = false;
        const std::size_t count = _vertices.size();
        _valid = count > 0 && !_indices.empty();
        // One index past the end rules out the whole mesh, since the GPU would read beyond the
        // vertex buffer. _reportedInvalid keeps a mesh that is altered every frame from filling
        // the log.
        for (std::uint32_t i : _indices) {
            if (i >= count) {
                _valid = false;
                if (!_reportedInvalid) {
                    _reportedInvalid = true;
                    Log::Error("Mesh '" + name() + "' has index " + std::to_string(i) + " but only " +
                               std::to_string(count) + " vertices; it is not drawn");
                }
                break;
            }
        }
        if (!_valid) return false;
        _interleaved.resize(count * kFloatsPerVertex);
        // An array counts only if it has one entry per vertex. Otherwise every vertex gets the
        // default: normal up, uv zero, colour white.
        const bool hasN = _normals.size() == count, hasUv = _uv.size() == count, hasC = _colors.size() == count;
        for (std::size_t i = 0; i < count; ++i) {
            float* f = &_interleaved[i * kFloatsPerVertex];
            f[0] = _vertices[i].x;
            f[1] = _vertices[i].y;
            f[2] = _vertices[i].z;
            const Vector3 nrm = hasN ? _normals[i] : Vector3::up();
            f[3] = nrm.x;
            f[4] = nrm.y;
            f[5] = nrm.z;
            const Vector2 t = hasUv ? _uv[i] : Vector2{};
            f[6] = t.x;
            f[7] = t.y;
            const Color c = hasC ? _colors[i] : Color::white();
            f[8] = c.r;
            f[9] = c.g;
            f[10] = c.b;
            f[11] = c.a;
        }
        if (!_vao) {
            glGenVertexArrays(1, &_vao);
            glGenBuffers(1, &_vbo);
            glGenBuffers(1, &_ibo);
            // A new vertex array has no instance attributes yet, so the remembered buffer is
            // cleared to make the block at the end set them.
            _boundInstanceBuffer = 0;
        }
        glBindVertexArray(_vao);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        const std::size_t vbytes = _interleaved.size() * sizeof(float);
        const GLenum usage = _dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        // A dynamic mesh reuses its buffer while the data fits: after 100 vertices (4800 bytes),
        // 80 vertices are written into the same storage. _vboBytes keeps the allocated size, not
        // the size last used.
        if (vbytes > _vboBytes || !_dynamic) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbytes), _interleaved.data(), usage);
            _vboBytes = vbytes;
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), _interleaved.data());
        }
        const GLsizei stride = kFloatsPerVertex * sizeof(float);
        glEnableVertexAttribArray(gpu::kPosition);
        glVertexAttribPointer(gpu::kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(gpu::kNormal);
        glVertexAttribPointer(gpu::kNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(gpu::kUv);
        glVertexAttribPointer(gpu::kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(gpu::kColor);
        glVertexAttribPointer(gpu::kColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
        // The vertex array records the index buffer binding, so it has to be bound at this point;
        // later draws then need just glBindVertexArray().
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
        const std::size_t ibytes = _indices.size() * sizeof(std::uint32_t);
        if (ibytes > _iboBytes || !_dynamic) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ibytes), _indices.data(), usage);
            _iboBytes = ibytes;
        } else {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), _indices.data());
        }
        // A static mesh gives its staging memory back, while a dynamic one keeps it for the next
        // upload.
        if (!_dynamic) {
            _interleaved.clear();
            _interleaved.shrink_to_fit();
        }
    } else {
        if (!_valid) return false;
        glBindVertexArray(_vao);
    }
    // Attribute pointers are stored in the vertex array, so they are set again only when a
    // different buffer is passed. This must come after the array is bound above.
    if (_boundInstanceBuffer != instanceBuffer) {
        // Per-instance model matrix (4 columns), instance data, tint and emission: 28 floats
        // per instance.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // Each slot is four floats, or 16 bytes, so slot c starts at byte 16c and the 28 floats
        // make a stride of 112 bytes.
        const GLsizei stride = gpu::kInstanceSlots * 4 * sizeof(float);
        for (GLuint c = 0; c < gpu::kInstanceSlots; ++c) {
            glEnableVertexAttribArray(gpu::kModel0 + c);
            glVertexAttribPointer(gpu::kModel0 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(static_cast<std::uintptr_t>(c * 4 * sizeof(float))));
            // Advances the attribute once per instance, not per vertex, so all vertices of an
            // instance see the same matrix and colours.
            glVertexAttribDivisor(gpu::kModel0 + c, 1);
        }
        _boundInstanceBuffer = instanceBuffer;
    }
    return true;
}

}  // namespace platform
