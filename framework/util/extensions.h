#pragma once
// Small shared helpers over the engine's scene objects, type registry and JSON documents.
// Main thread only.

#include <functional>
#include <string>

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
};
