#pragma once
// Materials: a shader with its values (colour, main texture, named floats, vectors,
// colours, matrices and textures) and its draw state.
//
// Materials are shared: changing one changes every renderer that uses it. A renderer's
// material() makes that renderer its own copy first. As data, a material is a JSON file:
//   {"type": "Material", "_shader": "Lit", "_color": [1, 0.5, 0, 1],
//    "_texture": {"asset": "textures/road.png"}, "_blend": "Alpha",
//    "_values": {"_Glow": 2, "_Tint": [1, 0, 0, 1]}}

#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/assets.h"
#include "platform/math/math.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace platform {

class Material : public DataAsset {
public:
    Material();
    explicit Material(const std::string& shaderName);
    // A new material with the same shader, values and state (the caller owns it).
    static Material* Copy(const Material& source);

    const std::string& shaderName() const { return _shaderName; }
    void shaderName(const std::string& value);
    // The shader (the "Unlit" fallback when the name is unknown; null only without any).
    Shader* shader();

    const Color& color() const { return _color; }
    void color(const Color& value);
    Texture* mainTexture() const { return _texture.get(); }
    void mainTexture(Texture* value);
    Vector2 mainTextureScale() const { return _textureScale; }
    void mainTextureScale(Vector2 value);
    Vector2 mainTextureOffset() const { return _textureOffset; }
    void mainTextureOffset(Vector2 value);

    // Named values. "_Color" and "_MainTex" name the colour and the main texture.
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetVector(const std::string& name, const Vector4& value);
    Vector4 GetVector(const std::string& name) const;
    void SetColor(const std::string& name, const Color& value);
    Color GetColor(const std::string& name) const;
    void SetMatrix(const std::string& name, const Matrix4x4& value);
    Matrix4x4 GetMatrix(const std::string& name) const;
    void SetTexture(const std::string& name, Texture* value);
    Texture* GetTexture(const std::string& name) const;
    bool HasProperty(const std::string& name) const;

    // Draw order and state; the shader's own values unless set here.
    int renderQueue() const;
    void renderQueue(int value);
    BlendMode blendMode() const;
    void blendMode(BlendMode value);
    CullMode cullMode() const;
    void cullMode(CullMode value);
    bool zWrite() const;
    void zWrite(bool value);
    bool transparent() const { return renderQueue() >= kTransparentQueue; }

    // Changes whenever a value changes (the renderer skips re-uploading unchanged values).
    std::uint64_t stamp() const { return _stamp; }

    static void Describe(TypeBuilder<Material>& t);
    std::string TypeName() const override { return "Material"; }

    // ---- renderer use: makes the shader current with this material's values. False
    // when the shader cannot be used.
    bool Bind();
    // Where the shader takes colour and emission per instance, materials that differ in
    // nothing else draw in one batch: they share this key (other materials have keys of
    // their own) and SameBatch() holds between them.
    std::uint64_t batchKey() const;
    bool SameBatch(const Material& other) const;
    // The emitted colour a per-instance shader is given for this material.
    const Vector4& instanceEmission() const;

private:
    struct Param {
        enum Kind { Float, Vector, Matrix, Tex } kind = Float;
        std::string name;
        Vector4 v;
        Matrix4x4 m;
        Ref<Texture> texture;
    };
    Param* FindParam(const std::string& name);
    const Param* FindParam(const std::string& name) const;
    Param& Slot(const std::string& name, Param::Kind kind);
    void Touch();
    void ParseAuthoredValues();

    std::string _shaderName = "Lit";
    Shader* _shader = nullptr;
    std::string _shaderFor;  // the name _shader was found for
    Color _color = Color::white();
    Ref<Texture> _texture;
    Vector2 _textureScale{1, 1};
    Vector2 _textureOffset{0, 0};
    int _renderQueue = -1;
    BlendMode _blend = BlendMode::Default;
    CullMode _cull = CullMode::Default;
    int _zWrite = -1;  // -1: the shader's
    Json _values;      // authored named values, read on first use
    bool _valuesRead = false;
    std::vector<Param> _params;
    std::uint64_t _stamp = 0;
    void RefreshBatchInfo() const;
    mutable std::uint64_t _batchStamp = 0;  // the stamp the two below were made for
    mutable std::uint64_t _batchKey = 0;
    mutable Vector4 _emission;
};

}  // namespace platform
