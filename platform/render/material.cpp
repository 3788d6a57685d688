/*
 * Stores a material's shader name, draw state and named values, and pushes them to the current GL
 * program in Bind(). Setters write a field or a Param slot and call Touch(), which takes a new
 * number from one counter shared by all materials; Bind() and the batch cache compare that number
 * to skip work already done. Authored JSON values are turned into Param slots on first use, so
 * code that reads or writes _params runs ParseAuthoredValues() first. Draw state left unset is
 * resolved through shader(). The second half derives a batch key and the emission for shaders that
 * take colour per instance, and SameBatch() confirms a matching key by full comparison.
 */
#include "platform/render/material.h"

#include "platform/core/log.h"
#include "platform/data/math_fields.h"
#include "platform/render/gl.h"

namespace platform {

namespace {
// One counter serves every material, so two materials never hold the same stamp. With a counter
// per material, two of them could both stand at 3, and Bind() would take one's uniforms for the
// other's.
std::uint64_t g_stampCounter = 0;
}

// The strings are the keys used in data files, so renaming one breaks existing files. "_shader"
// maps to the name string, not to the cached Shader pointer.
void Material::Describe(TypeBuilder<Material>& t) {
    t.Field("_shader", &Material::_shaderName)
        .Field("_color", &Material::_color)
        .Field("_texture", &Material::_texture)
        .Field("_textureScale", &Material::_textureScale)
        .Field("_textureOffset", &Material::_textureOffset)
        .Field("_renderQueue", &Material::_renderQueue)
        .Field("_blend", &Material::_blend)
        .Field("_cull", &Material::_cull)
        .Field("_values", &Material::_values);
}

Material::Material() {
    name("Material");
    // Moves the stamp off 0, the initial value of _batchStamp, so the first RefreshBatchInfo()
    // does compute.
    Touch();
}

Material::Material(const std::string& shader) : Material() { _shaderName = shader; }

// The shader and batch caches are not copied; the new material fills its own on demand.
Material* Material::Copy(const Material& s) {
    auto* m = new Material();
    m->name(s.name());
    m->_shaderName = s._shaderName;
    m->_color = s._color;
    m->_texture = s._texture;
    m->_textureScale = s._textureScale;
    m->_textureOffset = s._textureOffset;
    m->_renderQueue = s._renderQueue;
    m->_blend = s._blend;
    m->_cull = s._cull;
    m->_zWrite = s._zWrite;
    m->_values = s._values;
    // Copied together with _params: if the source had already parsed _values, the copy must not
    // parse them again, or the authored numbers would overwrite values set at run time.
    m->_valuesRead = s._valuesRead;
    m->_params = s._params;
    m->Touch();
    return m;
}

void Material::Touch() { _stamp = ++g_stampCounter; }

void Material::shaderName(const std::string& value) {
    _shaderName = value;
    Touch();
}

// Looks the shader up again only when the name differs from the one last searched for, or when
// nothing was found. _shaderFor records the requested name even if "Unlit" was substituted, so an
// unknown name is not searched for on each call.
Shader* Material::shader() {
    if (!_shader || _shaderFor != _shaderName) {
        _shaderFor = _shaderName;
        _shader = Shader::Find(_shaderName);
        if (!_shader) _shader = Shader::Find("Unlit");
    }
    // The cache holds the base shader, and the untextured variant is chosen per call. Setting or
    // clearing the main texture therefore switches variants without a new lookup.
    if (!_shader || _texture.get()) return _shader;
    return _shader->untextured();
}

void Material::color(const Color& value) {
    _color = value;
    Touch();
}
void Material::mainTexture(Texture* value) {
    _texture = value;
    Touch();
}
void Material::mainTextureScale(Vector2 value) {
    _textureScale = value;
    Touch();
}
void Material::mainTextureOffset(Vector2 value) {
    _textureOffset = value;
    Touch();
}

// Turns the JSON object _values into Param slots, once. A number becomes a Float and an array of 1
// to 4 numbers a Vector; a bad entry is logged and skipped while the rest still load.
void Material::ParseAuthoredValues() {
    if (_valuesRead) return;
    // Set before the checks, so malformed data is reported once and not on every later access.
    _valuesRead = true;
    if (_values.is_null()) return;
    if (!_values.is_object()) {
        Log::Error("Material '" + name() + "': _values must be an object of name: number or [numbers]");
        return;
    }
    for (auto it = _values.begin(); it != _values.end(); ++it) {
        const Json& v = it.value();
        if (v.is_number()) {
            Slot(it.key(), Param::Float).v = Vector4(v.get<float>(), 0, 0, 0);
        } else if (v.is_array() && v.size() >= 1 && v.size() <= 4) {
            // Missing components become 0, except w, which becomes 1: [0.5, 0.25] gives (0.5,
            // 0.25, 0, 1), and a three-number colour comes out opaque.
            Vector4 out(0, 0, 0, v.size() == 4 ? 0.0f : 1.0f);
            bool ok = true;
            // Writes through &out.x, which relies on x, y, z and w lying next to each other as
            // floats. The loop runs on after a bad element, but out is stored only if ok is still
            // true.
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_number()) ok = false;
                else (&out.x)[i] = v[i].get<float>();
            }
            if (ok) Slot(it.key(), Param::Vector).v = out;
            else Log::Error("Material '" + name() + "': value '" + it.key() + "' has a non-number element");
        } else {
            Log::Error("Material '" + name() + "': value '" + it.key() + "' must be a number or 1 to 4 numbers");
        }
    }
}

// The pointer goes into _params, so it holds only until a new name is added and the vector may
// reallocate.
Material::Param* Material::FindParam(const std::string& n) {
    ParseAuthoredValues();
    for (Param& p : _params)
        if (p.name == n) return &p;
    return nullptr;
}

const Material::Param* Material::FindParam(const std::string& n) const {
    // Parsing on first read counts as filling a cache, hence the cast in a const method.
    const_cast<Material*>(this)->ParseAuthoredValues();
    for (const Param& p : _params)
        if (p.name == n) return &p;
    return nullptr;
}

// Finds or adds the entry for a name, sets its kind and advances the stamp; the caller then writes
// the member that matches the kind. As entries are added only here, names in _params stay unique.
// Use the reference at once, since the next added name can move the vector's storage.
Material::Param& Material::Slot(const std::string& n, Param::Kind kind) {
    Param* p = nullptr;
    for (Param& q : _params)
        if (q.name == n) p = &q;
    if (!p) {
        _params.push_back(Param{});
        p = &_params.back();
        p->name = n;
    }
    p->kind = kind;
    Touch();
    return *p;
}

void Material::SetFloat(const std::string& n, float value) {
    // Parsing has to come before the write. If it ran later, the authored value of the same name
    // would replace the one set here.
    ParseAuthoredValues();
    Slot(n, Param::Float).v = Vector4(value, 0, 0, 0);
}
float Material::GetFloat(const std::string& n) const {
    const Param* p = FindParam(n);
    // A Vector value answers with its x component; an unknown name or a matrix gives 0.
    return p && p->kind != Param::Matrix ? p->v.x : 0.0f;
}
void Material::SetVector(const std::string& n, const Vector4& value) {
    // Kept in _color alone, so color() and the named access cannot disagree. SetColor() passes
    // through here too.
    if (n == "_Color") {
        color(Color(value.x, value.y, value.z, value.w));
        return;
    }
    ParseAuthoredValues();
    Slot(n, Param::Vector).v = value;
}
Vector4 Material::GetVector(const std::string& n) const {
    if (n == "_Color") return Vector4(_color.r, _color.g, _color.b, _color.a);
    const Param* p = FindParam(n);
    // A Float reads back as (value, 0, 0, 0), the form in which SetFloat() stores it.
    return p && p->kind != Param::Matrix ? p->v : Vector4{};
}
void Material::SetColor(const std::string& n, const Color& value) {
    SetVector(n, Vector4(value.r, value.g, value.b, value.a));
}
Color Material::GetColor(const std::string& n) const {
    const Vector4 v = GetVector(n);
    return Color(v.x, v.y, v.z, v.w);
}
void Material::SetMatrix(const std::string& n, const Matrix4x4& value) {
    ParseAuthoredValues();
    Slot(n, Param::Matrix).m = value;
}
Matrix4x4 Material::GetMatrix(const std::string& n) const {
    const Param* p = FindParam(n);
    // Identity stands in for a missing name or a value of another kind, so callers cannot tell it
    // from a stored identity; HasProperty() can tell whether the name exists.
    return p && p->kind == Param::Matrix ? p->m : Matrix4x4::identity();
}
void Material::SetTexture(const std::string& n, Texture* value) {
    // Goes to the main texture field, which also decides in shader() whether the untextured
    // variant is used.
    if (n == "_MainTex") {
        mainTexture(value);
        return;
    }
    ParseAuthoredValues();
    Slot(n, Param::Tex).texture = value;
}
Texture* Material::GetTexture(const std::string& n) const {
    if (n == "_MainTex") return _texture.get();
    const Param* p = FindParam(n);
    return p && p->kind == Param::Tex ? p->texture.get() : nullptr;
}
bool Material::HasProperty(const std::string& n) const {
    // These two are fields and have no Param entry, so a search of _params would not find them.
    if (n == "_Color" || n == "_MainTex") return true;
    return FindParam(n) != nullptr;
}

int Material::renderQueue() const {
    // A negative number means "not set here", so passing -1 to the setter hands the choice back to
    // the shader.
    if (_renderQueue >= 0) return _renderQueue;
    // shader() may fill its cache, which is why the const getters cast.
    Shader* s = const_cast<Material*>(this)->shader();
    return s ? s->options().renderQueue : kOpaqueQueue;
}
void Material::renderQueue(int value) {
    _renderQueue = value;
    Touch();
}
BlendMode Material::blendMode() const {
    if (_blend != BlendMode::Default) return _blend;
    Shader* s = const_cast<Material*>(this)->shader();
    return s ? s->options().blend : BlendMode::Opaque;
}
void Material::blendMode(BlendMode value) {
    _blend = value;
    Touch();
}
CullMode Material::cullMode() const {
    if (_cull != CullMode::Default) return _cull;
    Shader* s = const_cast<Material*>(this)->shader();
    return s ? s->options().cull : CullMode::Back;
}
void Material::cullMode(CullMode value) {
    _cull = value;
    Touch();
}
bool Material::zWrite() const {
    // Three states: -1 asks the shader, 0 is off, 1 is on. The setter writes 0 or 1, so it cannot
    // return to the shader's choice.
    if (_zWrite >= 0) return _zWrite != 0;
    Shader* s = const_cast<Material*>(this)->shader();
    return s ? s->options().zWrite : true;
}
void Material::zWrite(bool value) {
    _zWrite = value ? 1 : 0;
    Touch();
}

namespace {
// Binds a texture to a unit, using the white texture when there is none or its GL name is 0.
void BindTexture(int unit, Texture* t) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    unsigned n = t ? t->glName() : 0;
    if (!n) n = Texture2D::whiteTexture()->glName();
    // Selected again after the names are resolved, so the bind lands on this unit even if glName()
    // or whiteTexture() changed the active one.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, n);
}

// Sends as many components as the uniform's type holds. Integers and booleans take x with its
// fraction cut off, so 2.9 becomes 2; types not listed are left alone.
void SetUniform(const Shader::Uniform& u, const Vector4& v) {
    switch (u.type) {
        case GL_FLOAT: glUniform1f(u.location, v.x); break;
        case GL_FLOAT_VEC2: glUniform2f(u.location, v.x, v.y); break;
        case GL_FLOAT_VEC3: glUniform3f(u.location, v.x, v.y, v.z); break;
        case GL_FLOAT_VEC4: glUniform4f(u.location, v.x, v.y, v.z, v.w); break;
        case GL_INT:
        case GL_BOOL: glUniform1i(u.location, static_cast<int>(v.x)); break;
        default: break;
    }
}
}  // namespace

// Textures are bound on every call because units are context state that other draws change.
// Uniform values stay in the program, so they are sent only when the program last received a
// different stamp.
bool Material::Bind() {
    Shader* s = shader();
    if (!s || !s->Use()) return false;
    // Parsing can advance _stamp, so it has to finish before the comparison below.
    ParseAuthoredValues();
    const auto& st = s->standard();
    const bool upload = s->boundMaterialStamp != _stamp;
    if (upload) {
        s->boundMaterialStamp = _stamp;
        if (st.color >= 0) glUniform4f(st.color, _color.r, _color.g, _color.b, _color.a);
        if (st.mainTexSt >= 0)
            glUniform4f(st.mainTexSt, _textureScale.x, _textureScale.y, _textureOffset.x, _textureOffset.y);
    }
    if (st.mainTex >= 0) BindTexture(0, _texture.get());
    for (const Shader::Uniform& u : s->uniforms()) {
        const Param* p = nullptr;
        for (const Param& q : _params)
            if (q.name == u.name) p = &q;
        if (u.textureUnit >= 0) {
            // A missing value, or one that is not a texture, binds white, so no texture from an
            // earlier draw remains on the unit.
            BindTexture(u.textureUnit, p && p->kind == Param::Tex ? p->texture.get() : nullptr);
            continue;
        }
        if (!upload) continue;
        if (u.type == GL_FLOAT_MAT4) {
            // A global matrix is looked up only if the material has no value of this name; a value
            // of another kind therefore gives identity, not the global.
            const detail::GlobalValue* g = p ? nullptr : detail::FindGlobal(u.name);
            const Matrix4x4 m =
                p && p->kind == Param::Matrix ? p->m : (g && g->isMatrix ? g->m : Matrix4x4::identity());
            glUniformMatrix4fv(u.location, 1, GL_FALSE, m.m);
            continue;
        }
        // Order of precedence: the material's value, then a global of the same name, then the
        // shader's default, then zero.
        if (p && p->kind != Param::Matrix) {
            SetUniform(u, p->v);
        } else if (const detail::GlobalValue* g = detail::FindGlobal(u.name); g && !g->isMatrix) {
            SetUniform(u, g->v);
        } else {
            SetUniform(u, u.hasDefault ? u.defaultValue : Vector4{});
        }
    }
    // Leaves unit 0 active, so later code does not start on whichever sampler came last.
    glActiveTexture(GL_TEXTURE0);
    return true;
}

}  // namespace platform

namespace platform {

namespace {
// Emission is supplied per instance, so it is kept out of the key and the comparison.
const char* const kEmissionName = "_EmissionColor";

// FNV-1a over the bytes of a value.
void Mix(std::uint64_t& h, const void* data, std::size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
}
template <class T>
void MixValue(std::uint64_t& h, const T& v) {
    Mix(h, &v, sizeof(v));
}
}  // namespace

// Recomputes the key and the emission when the stamp has moved since the last time.
void Material::RefreshBatchInfo() const {
    if (_batchStamp == _stamp) return;
    _batchStamp = _stamp;
    auto* self = const_cast<Material*>(this);
    self->ParseAuthoredValues();
    Shader* s = self->shader();
    _emission = Vector4(0, 0, 0, 0);
    // The shader's default comes first, so that the material's own vector can override it below.
    if (s)
        for (const auto& [n, v] : s->options().defaults)
            if (n == kEmissionName) _emission = v;
    for (const Param& p : _params)
        if (p.name == kEmissionName && p.kind == Param::Vector) _emission = p.v;
    std::uint64_t h = 1469598103934665603ull;
    if (!s || !s->options().colorPerInstance) {
        // Its own batch: the material's identity.
        MixValue(h, this);
        _batchKey = h;
        return;
    }
    MixValue(h, s);
    // The key leaves out _color, which travels per instance: a red and a blue material that match
    // otherwise share a batch.
    MixValue(h, _texture.get());
    MixValue(h, _textureScale);
    MixValue(h, _textureOffset);
    // The getters give resolved values, so a material that sets a queue explicitly matches one
    // whose shader supplies the same number.
    MixValue(h, renderQueue());
    MixValue(h, blendMode());
    MixValue(h, cullMode());
    MixValue(h, zWrite());
    // Order-independent over the values, like SameBatch.
    std::uint64_t values = 0;
    for (const Param& p : _params) {
        if (p.name == kEmissionName) continue;
        std::uint64_t v = 1469598103934665603ull;
        Mix(v, p.name.data(), p.name.size());
        MixValue(v, p.kind);
        if (p.kind == Param::Matrix) MixValue(v, p.m);
        else if (p.kind == Param::Tex) MixValue(v, p.texture.get());
        else MixValue(v, p.v);
        // Each value has its own hash and the sum does not depend on order, so setting _A then _B
        // gives the same key as _B then _A.
        values += v;
    }
    MixValue(h, values);
    _batchKey = h;
}

std::uint64_t Material::batchKey() const {
    RefreshBatchInfo();
    return _batchKey;
}

const Vector4& Material::instanceEmission() const {
    RefreshBatchInfo();
    return _emission;
}

// Compares keys first as a cheap rejection, then the real values, because different contents can
// hash alike. The batchKey() calls also make sure both materials have parsed their authored values
// before _params is walked.
bool Material::SameBatch(const Material& o) const {
    if (&o == this) return true;
    if (batchKey() != o.batchKey()) return false;
    Shader* s = const_cast<Material*>(this)->shader();
    if (!s || !s->options().colorPerInstance || s != const_cast<Material&>(o).shader()) return false;
    if (_texture.get() != o._texture.get() || !(_textureScale == o._textureScale) ||
        !(_textureOffset == o._textureOffset) || renderQueue() != o.renderQueue() || blendMode() != o.blendMode() ||
        cullMode() != o.cullMode() || zWrite() != o.zWrite())
        return false;
    const auto sameValues = [](const Material& a, const Material& b) {
        for (const Param& p : a._params) {
            if (p.name == kEmissionName) continue;
            const Param* q = b.FindParam(p.name);
            if (!q || q->kind != p.kind) return false;
            if (p.kind == Param::Matrix ? !(p.m == q->m)
                : p.kind == Param::Tex  ? p.texture.get() != q->texture.get()
                                        : !(p.v == q->v))
                return false;
        }
        return true;
    };
    // One direction is not enough: {_Glow} against {_Glow, _Tint} passes the first test, and the
    // second finds that _Tint is missing.
    return sameValues(*this, o) && sameValues(o, *this);
}

}  // namespace platform
