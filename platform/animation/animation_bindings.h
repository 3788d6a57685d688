#pragma once
// How clips write the properties they animate.
//
// A clip's curve names a property as (object path below the animated object, component
// type name, property name). When a clip is bound to an object that triple is resolved
// once to a float setter; sampling then only calls setters.
//
// Resolution order for a component type name:
//   1. "Transform": localPosition.x/.y/.z, localEulerAngles.x/.y/.z (degrees; also
//      spelled localRotation.x/.y/.z) and localScale.x/.y/.z. The axes of one transform
//      are gathered and written together once per sample, so animating a single Euler
//      axis never disturbs the others through a quaternion round trip; axes no curve
//      animates keep the values they had when the clip was bound.
//   2. "SceneObject": active (a value above 0.5 activates the object).
//   3. Bindings registered with AnimationBindings::Register (UI, materials, ...).
//   4. Authored fields of the component by name ("_alpha"), and single channels of
//      vector and colour fields ("_offset.y", "_tint.a"). Fields are written directly,
//      without any setter logic of the class: classes that must react to a change
//      register a binding instead.
// A triple that does not resolve logs one warning naming it and is skipped.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/math/math.h"

namespace platform {

class Component;
class SceneObject;
class Transform;

using FloatSetter = std::function<void(float)>;

class AnimationBindings {
public:
    // `factory` gets the target component and returns its setter (an empty function when
    // it cannot animate this property). The setter is only called while the component is
    // alive, so it may capture the component by pointer.
    using Factory = std::function<FloatSetter(Component& target)>;

    // Components whose registered type name or run-time type name is `typeName`.
    static void Register(const std::string& typeName, const std::string& property, Factory factory);

    // Any component of class T (or derived from it) when a clip names `typeName`.
    template <class T>
    static void Register(const std::string& typeName, const std::string& property,
                         std::function<FloatSetter(T& target)> factory) {
        RegisterMatching(
            typeName, property, [](Component& c) -> bool { return dynamic_cast<T*>(&c) != nullptr; },
            [factory = std::move(factory)](Component& c) -> FloatSetter { return factory(dynamic_cast<T&>(c)); });
    }

    // Resolves a triple on `target` (the object at the curve's path). Empty, with
    // `error` filled, when nothing can animate it. `owner` receives the object the
    // setter writes to (the setter must not be called once it is gone).
    static FloatSetter Resolve(SceneObject& target, const std::string& typeName, const std::string& property,
                               Ref<Object>& owner, std::string& error);

private:
    static void RegisterMatching(const std::string& typeName, const std::string& property,
                                 std::function<bool(Component&)> matches, Factory factory);
};

// The properties one player (an animator or a legacy clip player) writes, deduplicated
// across all its clips. Samples accumulate weighted values per channel; Apply writes
// each touched channel's weighted mean, so a cross-fade blends the channels both clips
// animate and takes the others from the one clip that has them.
class AnimatedProperties {
public:
    // The channel of (path, type, property) under `root`, binding it on first use; -1
    // (a warning naming `clipName` and the triple is logged) when it does not resolve.
    int Bind(SceneObject& root, const std::string& path, const std::string& typeName, const std::string& property,
             const std::string& clipName);

    void Accumulate(int channel, float value, float weight) {
        if (channel < 0) return;
        Channel& c = _channels[static_cast<std::size_t>(channel)];
        c.sum += value * weight;
        c.weight += weight;
    }
    // Writes every channel sampled since the last Apply and clears the samples.
    void Apply();
    void Clear();
    std::size_t channelCount() const { return _channels.size(); }

    // The object at `path` under `root` ("" is root itself; "a/b" walks child names).
    static SceneObject* FindPath(SceneObject& root, const std::string& path);

private:
    struct Channel {
        std::string path, typeName, property;
        Ref<Object> owner;
        FloatSetter setter;
        int pose = -1;  // transform channels: the pose slot and the axis (0-8)
        int axis = 0;
        float sum = 0;
        float weight = 0;
        bool failed = false;  // tried and did not resolve (warned once)
    };
    struct Pose {
        Ref<Transform> transform;
        float values[9] = {};        // position xyz, euler xyz, scale xyz
        std::uint16_t animated = 0;  // axes some channel writes
        bool touched = false;
    };
    int BindTransform(SceneObject& target, const std::string& property);

    std::vector<Channel> _channels;
    std::vector<Pose> _poses;
};

}  // namespace platform
