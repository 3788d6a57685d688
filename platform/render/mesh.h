#pragma once
// Meshes: vertex positions, normals, texture coordinates and colours with triangle lists
// (one list per sub-mesh, each drawn with its renderer's material of the same index).
//
// Winding: a triangle's front face is the side from which its corners run clockwise,
// matching the left-handed world (cross(b - a, c - a) points out of the front face).
// Built-in primitives follow the usual sizes: a unit box and sphere, a cylinder and a
// capsule 2 high and 1 across, a 10 x 10 plane facing up and a unit quad facing -z.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/math/math.h"

namespace platform {

class Mesh : public Object {
public:
    Mesh();
    ~Mesh() override;

    // A shared built-in mesh: "box" (or "cube"), "segmentedBox" (the box with each face cut
    // into 6 x 6 quads, for parts that a deformer bends), "sphere", "cylinder", "capsule",
    // "plane", "quad" (names ignore case). Never destroy it. Null, with an error logged, for
    // an unknown name.
    static Mesh* Primitive(const std::string& name);
    // A new flat strip `width` wide along `points`, its surface facing `ups` (one per
    // point, one for all, or none for world up); u runs across (0 left, 1 right), v along
    // in units of the width. The caller owns it. Fewer than two points give an empty mesh.
    static Mesh* Ribbon(const std::vector<Vector3>& points, const std::vector<Vector3>& ups, float width);

    const std::vector<Vector3>& vertices() const { return _vertices; }
    // Setting the positions recalculates the bounds.
    void vertices(std::vector<Vector3> value);
    const std::vector<Vector3>& normals() const { return _normals; }
    void normals(std::vector<Vector3> value);
    const std::vector<Vector2>& uv() const { return _uv; }
    void uv(std::vector<Vector2> value);
    const std::vector<Color>& colors() const { return _colors; }
    void colors(std::vector<Color> value);
    // Exchange the positions (recalculating the bounds) or the normals with `other`, so that
    // a mesh rewritten every frame can recycle its previous array instead of allocating.
    void SwapVertices(std::vector<Vector3>& other);
    void SwapNormals(std::vector<Vector3>& other);

    // Every triangle of every sub-mesh, three indices each.
    const std::vector<std::uint32_t>& indices() const { return _indices; }
    // Replaces all triangles with one sub-mesh.
    void indices(std::vector<std::uint32_t> value);
    // Sets the triangles of one sub-mesh (sub-meshes before it are created empty).
    void SetIndices(const std::vector<std::uint32_t>& value, int subMesh);
    std::vector<std::uint32_t> GetIndices(int subMesh) const;
    int subMeshCount() const { return static_cast<int>(_subMeshes.size()); }
    int vertexCount() const { return static_cast<int>(_vertices.size()); }
    int triangleCount(int subMesh) const;

    const Bounds& bounds() const { return _bounds; }
    void RecalculateBounds();
    // Smooth normals from the triangles (area weighted).
    void RecalculateNormals();
    void Clear();
    // Meshes rewritten often (trails, deformers) keep a dynamic GPU buffer.
    void MarkDynamic() { _dynamic = true; }

    std::string TypeName() const override { return "Mesh"; }

    // ---- renderer use
    struct SubMesh {
        std::uint32_t start = 0;  // first index
        std::uint32_t count = 0;  // number of indices
    };
    const SubMesh& subMesh(int index) const { return _subMeshes[static_cast<std::size_t>(index)]; }
    // Binds the mesh's vertex array for drawing (uploading first if it changed), with the
    // per-instance attributes read from `instanceBuffer`. False when there is nothing valid
    // to draw (no GL context, no triangles, or indices outside the vertices).
    bool Bind(unsigned instanceBuffer);

    // A simpler stand-in drawn instead of this mesh while its bounds span fewer than
    // `belowPixels` pixels of the screen's height (a level of detail). The stand-in is not
    // owned; the built-in sphere and cylinder come with theirs.
    void AddLod(Mesh* simpler, float belowPixels);
    // The mesh to draw at that on-screen size (this one when it is big enough).
    Mesh* LodFor(float pixels);
    bool hasLods() const { return !_lods.empty(); }

private:
    void Invalidate() { _dirty = true; }
    struct Lod {
        Mesh* mesh = nullptr;
        float belowPixels = 0;
    };
    std::vector<Lod> _lods;  // finest first (largest threshold)
    void ReleaseGpu();

    std::vector<Vector3> _vertices;
    std::vector<Vector3> _normals;
    std::vector<Vector2> _uv;
    std::vector<Color> _colors;
    std::vector<std::uint32_t> _indices;
    std::vector<SubMesh> _subMeshes;
    Bounds _bounds;

    std::vector<float> _interleaved;  // upload scratch, kept to avoid reallocating
    unsigned _vao = 0;
    unsigned _vbo = 0;
    unsigned _ibo = 0;
    unsigned _boundInstanceBuffer = 0;
    std::uint32_t _generation = 0;
    std::size_t _vboBytes = 0;
    std::size_t _iboBytes = 0;
    bool _dirty = true;
    bool _valid = false;
    bool _dynamic = false;
    bool _reportedInvalid = false;
};

}  // namespace platform
