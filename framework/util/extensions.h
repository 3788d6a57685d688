#pragma once
// Small shared helpers over the engine's scene objects, type registry and JSON documents
// (the platform's document model, nlohmann's ordered_json: members keep their insertion
// order). The JSON helpers take a null pointer for "no node" and answer with null, false or
// the default rather than throwing. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <utility>
#include <vector>

#include "framework/util/json_writer.h"
#include "platform/data/type_info.h"
#include "platform/engine/random.h"
#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_object.h"
#include "platform/services/json.h"

namespace platform {
class RectTransform;
}

// The node kinds, numbered as stored files and tools know them.
enum class EJsonNodeKind : std::int32_t {
    None = 0,
    Object = 1,
    Array = 2,
    String = 3,
    Int = 4,
    Long = 5,
    Double = 6,
    Boolean = 7,
};
const char* EJsonNodeKindName(EJsonNodeKind kind);

class Extensions {
public:
    using Json = platform::OrderedJson;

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

    // "#RRGGBB" of the colour's channels x 255, truncated; alpha ignored.
    static std::string ToRGBHash(const platform::Color& colour);

    // The box around the rectangle's world corners; under a canvas drawn through a camera,
    // in that camera's screen pixels. `isZeroBottom` is kept for callers and changes nothing
    // (screen pixels start at the bottom already).
    static platform::Rect GetScreenSpaceRect(const platform::RectTransform& rect, bool isZeroBottom = false);
    // The smallest rectangle holding both.
    static platform::Rect Combine(const platform::Rect& thisRect, const platform::Rect& otherRect);
    // A new texture of that size (at least 1 x 1) filled with the colour.
    static std::unique_ptr<platform::Texture2D> GetSolidTexture(const platform::Color& colour, int width = 1,
                                                                int height = 1);

    // ---- member access by name, over the type registry's authored fields
    // (base classes' fields first, as the registry lists them)

    using FieldMatch = std::function<bool(const platform::FieldInfo&)>;

    // With `typeName`, only a member declared with that type counts.
    static bool HasFieldOrProperty(const platform::Object& target, const std::string& name,
                                   const std::string& typeName = "");
    static bool HasFieldOrProperty(const platform::Object& target, const std::string& name,
                                   const FieldMatch& isMatchField);
    // The same on a class (as the registry knows it).
    static bool HasFieldOrProperty(const platform::TypeInfo& type, const std::string& name,
                                   const std::string& typeName = "");
    static bool HasFieldOrProperty(const platform::TypeInfo& type, const std::string& name,
                                   const FieldMatch& isMatchField);
    static std::string GetFieldOrPropertyType(const platform::TypeInfo& type, const std::string& name,
                                              bool logErrorIfNotFound = false);
    // The member's value as data; null when there is none ("Property \"name\" not found on
    // target!" logged when asked).
    static Json GetFieldOrProperty(const platform::Object& target, const std::string& name,
                                   bool logErrorIfNotFound = false);
    // The member's declared type name; empty when there is none.
    static std::string GetFieldOrPropertyType(const platform::Object& target, const std::string& name,
                                              bool logErrorIfNotFound = false);
    // Sets the member with the checks of file loading; false when it is missing or the value
    // does not fit (logged when asked).
    static bool SetFieldOrProperty(platform::Object& target, const std::string& name, const Json& value,
                                   bool logErrorIfNotFound = false);

    // Arrays among members' types and values (a member's value comes as data).
    static bool IsArrayOrList(const std::string& typeName) { return typeName == "array"; }
    static bool IsArrayOrList(const Json& value) { return value.is_array(); }
    static int GetArrayOrListSize(const Json& value);
    // Null for anything but an array, and for an index outside it.
    static Json GetArrayOrListElement(const Json& value, int index);
    // Nothing for anything but an array; an index outside it is an error.
    static void SetArrayOrListElement(Json& value, int index, const Json& element);
    // The element type of an array member; empty for any other member.
    static std::string GetArrayOrListElementType(const platform::FieldInfo& field) { return field.elementTypeName; }

    // ---- JSON documents

    // A whole number is Int when it fits 32 bits, else Long.
    static EJsonNodeKind KindOf(const Json* node);

    // Null for empty or malformed text (the parse error is logged).
    static std::unique_ptr<Json> LoadJson(std::string_view text);
    // Walks keys separated by "/" (or "."); null as soon as one is missing.
    static const Json* JsonAtPath(const Json* root, std::string_view path);

    static const Json* TryGet(const Json* data, const std::string& key);
    static const Json* TryGet(const Json* data, const std::string& key, EJsonNodeKind kind);
    static std::string TryGetString(const Json* data, const std::string& key, const std::string& defaultValue = "");
    static std::int32_t TryGetInt(const Json* data, const std::string& key, std::int32_t defaultValue = 0);
    static double TryGetDouble(const Json* data, const std::string& key, double defaultValue = 0);
    static bool TryGetBool(const Json* data, const std::string& key, bool defaultValue = false);

    // Conversions with permission flags; false with a zero result when not allowed.
    static bool TryGetStringValue(const Json* node, std::string& result, bool allowNonString = false);
    static bool TryGetBoolValue(const Json* node, bool& result, bool allowString = false, bool allowInt = false);
    static bool TryGetIntValue(const Json* node, std::int32_t& result, bool allowDouble = true,
                               bool allowString = false, bool allowBool = false);
    static bool TryGetLongValue(const Json* node, std::int64_t& result, bool allowDouble = true,
                                bool allowString = false, bool allowBool = false);
    static bool TryGetULongValue(const Json* node, std::uint64_t& result, bool allowDouble = true,
                                 bool allowString = false, bool allowBool = false);
    static bool TryGetFloatValue(const Json* node, float& result, bool allowString = false);
    static bool TryGetDoubleValue(const Json* node, double& result, bool allowString = false);
    // The same on a member of an Object parent.
    static bool TryGetStringChildValue(const Json* parent, const std::string& key, std::string& result,
                                       bool allowNonString = false);
    static bool TryGetBoolChildValue(const Json* parent, const std::string& key, bool& result, bool allowString = false,
                                     bool allowInt = false);
    static bool TryGetIntChildValue(const Json* parent, const std::string& key, std::int32_t& result,
                                    bool allowDouble = true, bool allowString = false, bool allowBool = false);
    static bool TryGetLongChildValue(const Json* parent, const std::string& key, std::int64_t& result,
                                     bool allowDouble = true, bool allowString = false, bool allowBool = false);
    static bool TryGetDoubleChildValue(const Json* parent, const std::string& key, double& result,
                                       bool allowString = false);

    static std::string PrettyPrint(const Json* data);
    // A title line ending in ":" (when given), then one line per node: its path and kind.
    static std::string ToDebug(const Json* data, const std::string& title = "");

    static std::unique_ptr<Json> DeepCopyJson(const Json* node);
    // A copy of `a` (an empty object when `a` is not one) with `b` merged in; when `a` is not
    // an object but `b` is, a copy of `b`.
    static Json MergeJsonObjects(const Json* a, const Json* b);
    // Objects on both sides merge recursively; anything else in `b` replaces `a`'s member.
    static bool MergeJsonObjectChildren(Json* a, const Json* b);
    static bool TryRemove(Json* node, const std::string& key);
    // Removes the array element or object member that is `child` itself.
    static bool TryRemove(Json* node, const Json* child);
    // Copies every member of `root` into `data`.
    static void AddChildren(Json* data, const Json* root);
    static void Enumerate(const Json* data, const std::function<void(const std::string&, const Json&)>& action);

    // ---- writing JSON token by token

    // The one shared writer, opened with an object when asked; null (with an error) while
    // one is open already.
    static JsonWriter* BeginJson(bool isBeginObject = true, bool isWantValidate = true);
    // Closes the object BeginJson opened and returns the text; "" when none was begun.
    static std::string EndJson();

    // Named members of the current object. Anything else is written as its text.
    static bool WriteValue(JsonWriter& writer, const std::string& name, bool value);
    static bool WriteValue(JsonWriter& writer, const std::string& name, double value);
    static bool WriteValue(JsonWriter& writer, const std::string& name, std::int32_t value);
    static bool WriteValue(JsonWriter& writer, const std::string& name, std::int64_t value);
    static bool WriteValue(JsonWriter& writer, const std::string& name, std::uint64_t value);
    static bool WriteValue(JsonWriter& writer, const std::string& name, const std::string& value);
    static bool WriteValue(JsonWriter& writer, const std::string& name, const char* value) {
        return WriteValue(writer, name, std::string(value ? value : ""));
    }
    static bool WriteValue(JsonWriter& writer, const std::string& name, const platform::Object& value);
    template <class T>
    requires requires(const T& v) { ToString(v); }
    static bool WriteValue(JsonWriter& writer, const std::string& name, const T& value) {
        return WriteValue(writer, name, std::string(ToString(value)));
    }
    static bool WriteArray(JsonWriter& writer, const std::string& name, const std::vector<std::int32_t>& values);
    static bool WriteArray(JsonWriter& writer, const std::string& name, const std::vector<std::string>& values);
    static bool WriteArray(JsonWriter& writer, const std::string& name, const std::vector<bool>& values);
    template <class T>
    static bool WriteList(JsonWriter& writer, const std::string& name, const std::vector<T>& values) {
        return WriteArray(writer, name, values);
    }

    // Answers whether to go on after the problem it is told of.
    using JsonErrorHandler = std::function<bool(const std::string& message)>;
    // Writes the tree at the writer's current place. Problems ("Null JsonData", "Invalid
    // JsonData", "Null or invalid object key", "Null or invalid object value", "Null array
    // element") go to the handler, which says whether to skip the item and go on; without
    // one they are logged and writing stops. False when writing stopped.
    static bool WriteJsonData(JsonWriter& writer, const Json* node, const JsonErrorHandler& errorHandler = {});
    // The tree as compact text; "" for no node and when it cannot be written ("Cannot write
    // json", "Failed to write json" to the handler, else the log).
    static std::string SafeToJson(const Json* node, const JsonErrorHandler& errorHandler = {});
};
