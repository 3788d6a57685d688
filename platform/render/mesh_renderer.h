#pragma once
// Draws a mesh with one material per sub-mesh. The mesh is the renderer's own, or the
// shared mesh of a MeshFilter on the same object. As data:
//   {"type": "MeshRenderer", "_primitive": "box", "_materials": [{"asset": "materials/Red.json"}]}

#include <string>

#include "platform/render/renderer.h"

namespace platform {

// Holds the mesh of an object (for renderers and colliders that read it).
class MeshFilter : public Component {
public:
    Mesh* sharedMesh() const;
    void sharedMesh(Mesh* value) { _mesh = value; }
    // The primitive name used when no mesh is set ("box", "sphere", ...).
    const std::string& primitive() const { return _primitive; }
    void primitive(const std::string& value) { _primitive = value; }

    static void Describe(TypeBuilder<MeshFilter>& t);

private:
    Ref<Mesh> _mesh;
    std::string _primitive;
};

// Rewrites the mesh a MeshRenderer draws just before the renderer gathers it (deformers),
// so that frames nobody draws cost nothing. Whoever installs a hook removes it before it
// goes away.
class MeshDrawHook {
public:
    virtual void BeforeDraw() = 0;

protected:
    ~MeshDrawHook() = default;
};

class MeshRenderer : public Renderer {
public:
    // The mesh drawn: its own, else the MeshFilter's, else the named primitive.
    Mesh* mesh() const;
    void mesh(Mesh* value) { _mesh = value; }
    // The mesh set on the renderer itself (null when it draws its filter's or a primitive).
    Mesh* ownMesh() const { return _mesh.get(); }
    void primitive(const std::string& value) { _primitive = value; }
    const std::string& primitive() const { return _primitive; }

    // Shadows are not drawn; the flags are kept for data written with them.
    bool castShadows = false;
    bool receiveShadows = false;

    MeshDrawHook* drawHook() const { return _drawHook; }
    void drawHook(MeshDrawHook* hook) { _drawHook = hook; }

    Bounds bounds() const override;
    void Collect(const CameraView& view, std::vector<DrawItem>& out) override;

    static void Describe(TypeBuilder<MeshRenderer>& t);

private:
    Ref<Mesh> _mesh;
    std::string _primitive;
    MeshDrawHook* _drawHook = nullptr;
};

// World bounds of local bounds under a transform matrix.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m);

}  // namespace platform
