#pragma once
// Small shared helpers over the engine's scene objects, type registry and JSON documents.
// Main thread only.

#include <functional>
#include <string>

#include <utility>
#include <vector>

#include "platform/engine/random.h"
#include "platform/scene/scene_object.h"

class Extensions {
public:
    Extensions() = delete;

    // The object's T component, added (and handed to `onNewComponent`) when it has none.
    template <class T>
    static T& EnsureComponent(platform::SceneObject& object, const std::function<void(T&)>& onNewComponent = {}) {
        if (T* found = object.GetComponent<T>()) return *found;
        T* added = object.AddComponent<T>();
        if (onNewComponent) onNewComponent(*added);
        return *added;
    }
    template <class T>
    static T& EnsureComponent(const platform::Component& component,
                              const std::function<void(T&)>& onNewComponent = {}) {
        return EnsureComponent<T>(component.sceneObject(), onNewComponent);
    }

    // The path from the root: a root A gives "/A", its child B "/A/B".
    static std::string GetFullName(const platform::SceneObject& object, char separator = '/');
    static std::string GetFullName(const platform::Component& component, char separator = '/');

    // Every element leaves its place (each swaps with a random one before it), so two
    // elements always trade places. Draws from the engine's seeded random source.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        for (std::size_t i = list.size(); i-- > 1;) {
            const auto j = static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(i)));
            std::swap(list[i], list[j]);
        }
    }
};
