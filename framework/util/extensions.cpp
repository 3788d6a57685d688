#include "framework/util/extensions.h"

#include <vector>

std::string Extensions::GetFullName(const platform::SceneObject& object, char separator) {
    std::vector<const platform::Transform*> chain;
    for (const platform::Transform* t = &object.transform(); t; t = t->parent()) chain.push_back(t);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += separator;
        path += (*it)->sceneObject().name();
    }
    return path;
}

std::string Extensions::GetFullName(const platform::Component& component, char separator) {
    return GetFullName(component.sceneObject(), separator);
}
