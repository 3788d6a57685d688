/*
 * Builds hierarchy paths, hex colours and bounding rectangles from engine objects, and reads or
 * writes object members by name. The by-name checks on an object find its described type and pass
 * on to the overloads taking a TypeInfo, while reading or writing a value asks HasField first.
 * Values cross as ordered JSON, converted from and to the platform's own Json through text. Member
 * lookups report failure by their result and log it only when the caller asks.
 */
#include "framework/util/extensions.h"

#include <algorithm>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/scene/reflect.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

// Collects the chain from the object up to the root, then joins it backwards. Names go in
// unescaped, so one that holds the separator reads like an extra level.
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

// Components on one object share the same path, as the component itself adds nothing to it.
std::string Extensions::GetFullName(const platform::Component& component, char separator) {
    return GetFullName(component.sceneObject(), separator);
}

std::string Extensions::ToRGBHash(const platform::Color& colour) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out = "#";
    for (float channel : {colour.r, colour.g, colour.b}) {
        // Clamping keeps the digit indices within 0..15 for channels outside 0..1: 1.5 gives 382,
        // then 255, "FF". In range, 0.5 gives 127, whose halves 7 and 15 print as "7F".
        const int v = std::clamp(static_cast<int>(channel * 255.0f), 0, 255);
        out += kHex[v >> 4];
        out += kHex[v & 15];
    }
    return out;
}

platform::Rect Extensions::GetScreenSpaceRect(const platform::RectTransform& rect, bool /*isZeroBottom*/) {
    platform::Vector3 corners[4];
    rect.GetWorldCorners(corners);
    // Takes the extremes over all four corners, since after a rotation no fixed corner is the
    // lowest or highest. z is kept for the projection below.
    platform::Vector3 lo = corners[0], hi = corners[0];
    for (const platform::Vector3& c : corners) {
        lo = platform::Vector3::Min(lo, c);
        hi = platform::Vector3::Max(hi, c);
    }
    // A nested canvas is drawn as its root canvas is.
    platform::Canvas* canvas = rect.sceneObject().GetComponentInParent<platform::Canvas>();
    // Without a canvas, or with a root not drawn through a camera, the box stays in world
    // coordinates.
    platform::Canvas* root = canvas ? canvas->rootCanvas() : nullptr;
    if (root && root->renderMode() == platform::RenderMode::ScreenSpaceCamera && root->worldCamera()) {
        lo = root->worldCamera()->WorldToScreenPoint(lo);
        hi = root->worldCamera()->WorldToScreenPoint(hi);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Covers the gap between the two as well: x spans 0..2 and 5..6 give 0..6. A zero-sized rectangle
// still counts by its position, so joining several should start from the first one.
platform::Rect Extensions::Combine(const platform::Rect& thisRect, const platform::Rect& otherRect) {
    return platform::Rect::MinMaxRect(
        std::min(thisRect.xMin(), otherRect.xMin()), std::min(thisRect.yMin(), otherRect.yMin()),
        std::max(thisRect.xMax(), otherRect.xMax()), std::max(thisRect.yMax(), otherRect.yMax()));
}

std::unique_ptr<platform::Texture2D> Extensions::GetSolidTexture(const platform::Color& colour, int width, int height) {
    return std::unique_ptr<platform::Texture2D>(platform::Texture2D::Solid(width, height, colour));
}

// ---- member access by name ----------------------------------------------------------

namespace {
void LogNotFound(const platform::Object& target, const std::string& name) {
    platform::Log::Error("Property \"" + name + "\" not found on " + target.ToString() + "!");
}
}  // namespace

// Also false for an object that has no described type.
bool Extensions::HasFieldOrProperty(const platform::Object& target, const std::string& name,
                                    const std::string& typeName) {
    const platform::TypeInfo* type = platform::DescribedTypeOf(target);
    return type && HasFieldOrProperty(*type, name, typeName);
}

bool Extensions::HasFieldOrProperty(const platform::Object& target, const std::string& name,
                                    const FieldMatch& isMatchField) {
    const platform::TypeInfo* type = platform::DescribedTypeOf(target);
    return type && HasFieldOrProperty(*type, name, isMatchField);
}

bool Extensions::HasFieldOrProperty(const platform::TypeInfo& type, const std::string& name,
                                    const std::string& typeName) {
    const platform::FieldInfo* f = type.FindField(name);
    return f && (typeName.empty() || f->typeName == typeName);
}

bool Extensions::HasFieldOrProperty(const platform::TypeInfo& type, const std::string& name,
                                    const FieldMatch& isMatchField) {
    const platform::FieldInfo* f = type.FindField(name);
    // An empty matcher accepts any field; it is tested first because calling an empty
    // std::function throws.
    return f && (!isMatchField || isMatchField(*f));
}

std::string Extensions::GetFieldOrPropertyType(const platform::TypeInfo& type, const std::string& name,
                                               bool logErrorIfNotFound) {
    if (const platform::FieldInfo* f = type.FindField(name)) return f->typeName;
    if (logErrorIfNotFound) platform::Log::Error("Property \"" + name + "\" not found on type " + type.name + "!");
    return "";
}

int Extensions::GetArrayOrListSize(const Json& value) { return value.is_array() ? static_cast<int>(value.size()) : 0; }

// Returns a copy, so a change to it reaches the array only through SetArrayOrListElement. A null
// result may also be a stored null.
Extensions::Json Extensions::GetArrayOrListElement(const Json& value, int index) {
    if (!value.is_array() || index < 0 || static_cast<std::size_t>(index) >= value.size()) return nullptr;
    return value[static_cast<std::size_t>(index)];
}

void Extensions::SetArrayOrListElement(Json& value, int index, const Json& element) {
    if (!value.is_array()) return;
    // The array never grows here: with 3 elements, index 3 is refused and logged.
    if (index < 0 || static_cast<std::size_t>(index) >= value.size()) {
        platform::Log::Error("SetArrayOrListElement: index " + std::to_string(index) + " is outside the " +
                             std::to_string(value.size()) + " elements");
        return;
    }
    value[static_cast<std::size_t>(index)] = element;
}

Extensions::Json Extensions::GetFieldOrProperty(const platform::Object& target, const std::string& name,
                                                bool logErrorIfNotFound) {
    if (!platform::HasField(target, name)) {
        if (logErrorIfNotFound) LogNotFound(target, name);
        return nullptr;
    }
    // The platform's Json and the ordered Json are different types, so the value goes through
    // text. The result is a snapshot: changing it leaves the object as it was.
    return Json::parse(platform::GetField(target, name).dump());
}

std::string Extensions::GetFieldOrPropertyType(const platform::Object& target, const std::string& name,
                                               bool logErrorIfNotFound) {
    if (const platform::TypeInfo* type = platform::DescribedTypeOf(target))
        return GetFieldOrPropertyType(*type, name, logErrorIfNotFound);
    if (logErrorIfNotFound)
        platform::Log::Error("Property \"" + name + "\" not found on type " + target.TypeName() + "!");
    return "";
}

bool Extensions::SetFieldOrProperty(platform::Object& target, const std::string& name, const Json& value,
                                    bool logErrorIfNotFound) {
    if (!platform::HasField(target, name)) {
        if (logErrorIfNotFound) LogNotFound(target, name);
        return false;
    }
    std::string error;
    const platform::TypeInfo* type = platform::DescribedTypeOf(target);
    // field stays null when the type is not described; the array check is then skipped and
    // SetField alone decides.
    const platform::FieldInfo* field = type ? type->FindField(name) : nullptr;
    // An array is only ever taken by an array member (which is refilled from it).
    if (value.is_array() && field && !IsArrayOrList(field->typeName)) error = "Member is not array/list!";
    else if (platform::SetField(target, name, platform::Json::parse(value.dump()), error)) return true;
    // Despite its name, the flag also covers values that do not fit, not just missing members.
    if (logErrorIfNotFound) platform::Log::Error(error + ", Field=" + name + ", Target=" + target.ToString());
    return false;
}
