#include "framework/util/extensions.h"

#include <algorithm>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/reflect.h"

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

std::string Extensions::ToRGBHash(const platform::Color& colour) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out = "#";
    for (float channel : {colour.r, colour.g, colour.b}) {
        const int v = std::clamp(static_cast<int>(channel * 255.0f), 0, 255);
        out += kHex[v >> 4];
        out += kHex[v & 15];
    }
    return out;
}

// ---- member access by name ----------------------------------------------------------

namespace {
void LogNotFound(const platform::Object& target, const std::string& name) {
    platform::Log::Error("Property \"" + name + "\" not found on " + target.ToString() + "!");
}
}  // namespace

bool Extensions::HasFieldOrProperty(const platform::Object& target, const std::string& name) {
    return platform::HasField(target, name);
}

Extensions::Json Extensions::GetFieldOrProperty(const platform::Object& target, const std::string& name,
                                                bool logErrorIfNotFound) {
    if (!platform::HasField(target, name)) {
        if (logErrorIfNotFound) LogNotFound(target, name);
        return nullptr;
    }
    return Json::parse(platform::GetField(target, name).dump());
}

std::string Extensions::GetFieldOrPropertyType(const platform::Object& target, const std::string& name,
                                               bool logErrorIfNotFound) {
    for (const platform::FieldValue& f : platform::ListFields(target))
        if (f.name == name) return f.typeName;
    if (logErrorIfNotFound) {
        const platform::TypeInfo* type = platform::DescribedTypeOf(target);
        platform::Log::Error("Property \"" + name + "\" not found on type " +
                             (type ? type->name : target.TypeName()) + "!");
    }
    return "";
}

bool Extensions::SetFieldOrProperty(platform::Object& target, const std::string& name, const Json& value,
                                    bool logErrorIfNotFound) {
    if (!platform::HasField(target, name)) {
        if (logErrorIfNotFound) LogNotFound(target, name);
        return false;
    }
    std::string error;
    if (platform::SetField(target, name, platform::Json::parse(value.dump()), error)) return true;
    if (logErrorIfNotFound) platform::Log::Error(error + ", Field=" + name + ", Target=" + target.ToString());
    return false;
}
