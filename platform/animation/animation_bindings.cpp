/*
 * Turns the targets of animation curves, named by child path, component type and property, into
 * channels that can be written each frame. Bind looks a target up once: transform properties share
 * one pose per transform, and the rest get a setter from AnimationBindings::Resolve, which uses a
 * registered factory or else an authored field. Apply turns each channel's weighted sum into a
 * value, writes it and resets the sum. Indices returned by Bind hold until Clear, because channels
 * are only ever appended.
 */
#include "platform/animation/animation_bindings.h"

#include <cmath>
#include <map>
#include <utility>

#include "platform/core/log.h"
#include "platform/data/fields.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene_object.h"

namespace platform {

namespace {

struct Registered {
    std::function<bool(Component&)> matches;  // empty: match by type name
    AnimationBindings::Factory factory;
};

// Built on first use, so a registration made during static initialisation finds the map ready
// whatever the order of the source files. Registering the same type and property again replaces
// the earlier entry.
std::map<std::pair<std::string, std::string>, Registered>& Registry() {
    static std::map<std::pair<std::string, std::string>, Registered> r;
    return r;
}

bool NamedAs(Component& c, const std::string& typeName) {
    return c.type().name == typeName || c.TypeName() == typeName;
}

// "localPosition.x" -> ("localPosition", 0). Axis -1 when there is no channel suffix.
std::pair<std::string, int> SplitChannel(const std::string& property) {
    // The suffix must be a single letter after the last dot: "a.b.x" gives ("a.b", 0), while
    // "size.xy" and "alpha" come back whole with -1.
    const auto dot = property.rfind('.');
    if (dot == std::string::npos || dot + 2 != property.size()) return {property, -1};
    const char c = property[dot + 1];
    int axis = -1;
    if (c == 'x' || c == 'r') axis = 0;
    else if (c == 'y' || c == 'g') axis = 1;
    else if (c == 'z' || c == 'b') axis = 2;
    else if (c == 'w' || c == 'a') axis = 3;
    if (axis < 0) return {property, -1};
    return {property.substr(0, dot), axis};
}

// A setter straight into an authored field of `component`.
FloatSetter FieldSetter(Component& component, const std::string& property, std::string& error) {
    const TypeInfo& type = component.type();
    void* self = type.fromObject ? type.fromObject(&component) : nullptr;
    // The full name is tried before any channel is split off: a float field "speed" is found here,
    // while "tint.r" normally goes on to the vector part below.
    const FieldInfo* whole = type.FindField(property);
    if (whole && self) {
        void* address = whole->address(self);
        const std::string& kind = whole->typeName;
        // The setter holds a raw address inside the component, so it may be called only while the
        // component lives. Resolve reports the owner for this reason, and Apply checks it first.
        if (kind == "float") return [address](float v) { *static_cast<float*>(address) = v; };
        if (kind == "double") return [address](float v) { *static_cast<double*>(address) = v; };
        if (kind == "bool" || kind == "int" || kind == "long" || kind == "unsigned" || kind == "enum") {
            // These kinds are written through the field's own reader, so its checks on the value
            // apply.
            const auto read = whole->read;
            const bool isBool = kind == "bool";
            const bool isUnsigned = kind == "unsigned";
            return [address, read, isBool, isUnsigned](float v) {
                // Values the field rejects (a negative unsigned, an out-of-range enum) are skipped.
                struct NoRefs : LoadContext {
                    void* Resolve(const Json&, void* (*)(Object*), const char*) override { return nullptr; }
                } ctx;
                try {
                    // Above 0.5 is true. A negative value for an unsigned field is written as 0.
                    // The rest round to the nearest whole number, halves away from zero: 2.5
                    // stores 3 and -2.5 stores -3.
                    if (isBool) read(address, Json(v > 0.5f), ctx);
                    else if (isUnsigned && v < 0) read(address, Json(0), ctx);
                    else read(address, Json(static_cast<long long>(std::lround(v))), ctx);
                } catch (const DataError&) {}
            };
        }
        // A field that exists but is no number ends the search here: "offset" on a Vector3 field
        // is refused, whereas "offset.x" names one of its floats.
        error = "field '" + property + "' of " + type.name + " is a " + kind + ", not a number";
        return {};
    }
    const auto [base, axis] = SplitChannel(property);
    const FieldInfo* vec = axis >= 0 ? type.FindField(base) : nullptr;
    if (vec && self) {
        const std::string& kind = vec->typeName;
        int count = 0;
        if (kind == "Vector2") count = 2;
        else if (kind == "Vector3") count = 3;
        else if (kind == "Vector4" || kind == "Color" || kind == "Rect") count = 4;
        // Refuses types without channels and axes the type lacks: ".z" on a Vector2 is axis 2 with
        // a count of 2.
        if (count == 0 || axis >= count) {
            error = "field '" + base + "' of " + type.name + " (" + kind + ") has no channel '" + property + "'";
            return {};
        }
        // These types are plain arrays of floats (x, y, z, w / r, g, b, a).
        float* channel = static_cast<float*>(vec->address(self)) + axis;
        return [channel](float v) { *channel = v; };
    }
    error = type.name + " has no animatable property '" + property + "'";
    return {};
}

}  // namespace

void AnimationBindings::Register(const std::string& typeName, const std::string& property, Factory factory) {
    Registry()[{typeName, property}] = Registered{{}, std::move(factory)};
}

void AnimationBindings::RegisterMatching(const std::string& typeName, const std::string& property,
                                         std::function<bool(Component&)> matches, Factory factory) {
    // Here the type name is only the key that clips use; the predicate decides which components
    // qualify.
    Registry()[{typeName, property}] = Registered{std::move(matches), std::move(factory)};
}

// Takes the first component that yields a setter and stores in `owner` the object the setter
// writes to. On failure the setter is empty, `error` says why and `owner` is left alone.
FloatSetter AnimationBindings::Resolve(SceneObject& target, const std::string& typeName, const std::string& property,
                                       Ref<Object>& owner, std::string& error) {
    if (typeName == "SceneObject") {
        if (property != "active") {
            error = "SceneObject has no animatable property '" + property + "' (only 'active')";
            return {};
        }
        owner = &target;
        SceneObject* object = &target;
        return [object](float v) {
            const bool active = v > 0.5f;
            // A curve that holds its value would otherwise call SetActive on every write.
            if (object->activeSelf() != active) object->SetActive(active);
        };
    }
    const auto& registry = Registry();
    const auto reg = registry.find({typeName, property});
    bool typeFound = false;
    for (Component* c : target.components()) {
        // A registration takes the place of the authored fields: they are not tried even if its
        // factory declines.
        if (reg != registry.end()) {
            const bool matches = reg->second.matches ? reg->second.matches(*c) : NamedAs(*c, typeName);
            if (!matches) continue;
            typeFound = true;
            // An empty setter means that this component declines, and the search moves on to the
            // next match.
            if (FloatSetter s = reg->second.factory(*c)) {
                owner = c;
                return s;
            }
            continue;
        }
        if (!NamedAs(*c, typeName)) continue;
        typeFound = true;
        // Drops the message of an earlier component of the same type, so a success leaves no stale
        // error behind.
        error.clear();
        if (FloatSetter s = FieldSetter(*c, property, error)) {
            owner = c;
            return s;
        }
    }
    if (!typeFound) error = "'" + target.name() + "' has no " + typeName + " component";
    else if (error.empty()) error = typeName + " cannot animate '" + property + "'";
    return {};
}

// ---- AnimatedProperties -----------------------------------------------------------------

SceneObject* AnimatedProperties::FindPath(SceneObject& root, const std::string& path) {
    SceneObject* at = &root;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        // Empty parts are skipped, so "Body//Wheel/" leads to the same object as "Body/Wheel", and
        // an empty path is the root itself.
        if (slash > start) {
            Transform* child = at->transform().Find(path.substr(start, slash - start));
            if (!child) return nullptr;
            at = &child->sceneObject();
        }
        start = slash + 1;
    }
    return at;
}

// Fills in the last channel, so Bind must have appended it first. Returns -1 and leaves it
// untouched when the property is not a transform channel.
int AnimatedProperties::BindTransform(SceneObject& target, const std::string& property) {
    const auto [base, axis] = SplitChannel(property);
    int group = -1;
    // localRotation falls into the Euler group too, so its curves are read as angles and not as
    // quaternion parts.
    if (base == "localPosition") group = 0;
    else if (base == "localEulerAngles" || base == "localRotation") group = 1;
    else if (base == "localScale") group = 2;
    if (group < 0 || axis < 0 || axis > 2) return -1;
    Transform& t = target.transform();
    // One pose per transform, so curves on x and y of the same position end in a single write.
    std::size_t slot = 0;
    for (; slot < _poses.size(); ++slot)
        if (_poses[slot].transform.get() == &t) break;
    if (slot == _poses.size()) {
        Pose p;
        p.transform = &t;
        const Vector3 pos = t.localPosition();
        const Vector3 euler = t.localEulerAngles();
        const Vector3 scale = t.localScale();
        const float init[9] = {pos.x, pos.y, pos.z, euler.x, euler.y, euler.z, scale.x, scale.y, scale.z};
        for (int i = 0; i < 9; ++i) p.values[i] = init[i];
        _poses.push_back(p);
    }
    // Position, Euler angles and scale take three slots each: localEulerAngles.z is 1 * 3 + 2 = 5
    // and sets bit 5 of the mask.
    const int index = group * 3 + axis;
    _poses[slot].animated = static_cast<std::uint16_t>(_poses[slot].animated | (1u << index));
    Channel& c = _channels.back();
    c.pose = static_cast<int>(slot);
    c.axis = index;
    c.owner = &t;
    return static_cast<int>(_channels.size() - 1);
}

int AnimatedProperties::Bind(SceneObject& root, const std::string& path, const std::string& typeName,
                             const std::string& property, const std::string& clipName) {
    // An equal target reuses its channel, so several clips can feed one property. Failures are
    // remembered as well, which keeps the warning from repeating.
    for (std::size_t i = 0; i < _channels.size(); ++i) {
        const Channel& c = _channels[i];
        if (c.path == path && c.typeName == typeName && c.property == property)
            return c.failed ? -1 : static_cast<int>(i);
    }
    // Appended before the lookup, so that a failure can be marked on it and BindTransform has a
    // channel to fill.
    _channels.push_back(Channel{path, typeName, property, {}, {}, -1, 0, 0, 0, false});
    const std::string where = "[Animation] clip '" + clipName + "' on '" + root.name() +
                              "': " + (path.empty() ? std::string("") : "'" + path + "' ") + typeName + "." + property +
                              ": ";
    SceneObject* target = FindPath(root, path);
    if (!target) {
        Log::Warning(where + "no child object at this path");
        _channels.back().failed = true;
        return -1;
    }
    if (typeName == "Transform") {
        const int index = BindTransform(*target, property);
        if (index < 0) {
            Log::Warning(where + "Transform has no animatable property '" + property +
                         "' (localPosition, localEulerAngles, localScale with .x/.y/.z)");
            _channels.back().failed = true;
        }
        return index;
    }
    std::string error;
    Ref<Object> owner;
    FloatSetter setter = AnimationBindings::Resolve(*target, typeName, property, owner, error);
    if (!setter) {
        Log::Warning(where + error);
        _channels.back().failed = true;
        return -1;
    }
    _channels.back().owner = std::move(owner);
    _channels.back().setter = std::move(setter);
    return static_cast<int>(_channels.size() - 1);
}

void AnimatedProperties::Apply() {
    for (Channel& c : _channels) {
        // A channel that received no weight since the last Apply is not written, so its property
        // keeps its value.
        if (c.weight <= 0) continue;
        // A weighted average: 2 with weight 1 and 4 with weight 3 make a sum of 14 over 4, which
        // is 3.5.
        const float value = c.sum / c.weight;
        // Cleared before the owner check, so nothing piles up for an owner that is gone.
        c.sum = 0;
        c.weight = 0;
        if (!c.owner) continue;
        if (c.pose >= 0) {
            Pose& p = _poses[static_cast<std::size_t>(c.pose)];
            p.values[c.axis] = value;
            // Only marked here; the transform is written below, once all channels have delivered
            // their values.
            p.touched = true;
        } else {
            c.setter(value);
        }
    }
    for (Pose& p : _poses) {
        if (!p.touched) continue;
        p.touched = false;
        Transform* t = p.transform.get();
        if (!t) continue;
        // Axes no curve animates follow the transform's current position and scale, so
        // a clip that moves only x leaves y to the game. Euler axes keep their bound values:
        // reading them back from the rotation could give an equivalent but different triple.
        float* v = p.values;
        const Vector3 pos = t->localPosition();
        const Vector3 scale = t->localScale();
        // The three zeros are placeholders: the loop below leaves out slots 3 to 5, the Euler
        // angles.
        const float current[9] = {pos.x, pos.y, pos.z, 0, 0, 0, scale.x, scale.y, scale.z};
        for (int i : {0, 1, 2, 6, 7, 8})
            if (!(p.animated & (1u << i))) v[i] = current[i];
        // Each mask covers the three bits of one group: 0x007 position, 0x038 Euler angles, 0x1c0
        // scale. A group without curves is not written at all.
        if (p.animated & 0x007) t->localPosition(Vector3(v[0], v[1], v[2]));
        if (p.animated & 0x038) t->localEulerAngles(Vector3(v[3], v[4], v[5]));
        if (p.animated & 0x1c0) t->localScale(Vector3(v[6], v[7], v[8]));
    }
}

// Both lists go together, since channels refer to poses by index. Indices handed out earlier are
// invalid afterwards, so clips must be bound again.
void AnimatedProperties::Clear() {
    _channels.clear();
    _poses.clear();
}

}  // namespace platform
