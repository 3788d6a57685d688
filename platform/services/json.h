#pragma once
// JSON: the document model (nlohmann::ordered_json, which keeps members in insertion
// order) and a record serializer by field name.
//
// Records: list the saved fields once, beside the type, and ToJson / FromJson do the rest:
//
//     struct Score { std::string player; int points = 0; std::function<void()> onChanged; };
//     PLATFORM_JSON_FIELDS(Score, player, points)        // onChanged is not saved
//
//     std::string text = platform::ToJson(score);        // {"player":"...","points":0}
//     Score back;
//     bool ok = platform::FromJson(text, back);
//
// Members are written in the order listed, under the field names. Reading fills the
// listed fields; one missing from the text keeps the value of a default-constructed record
// (so older saves still load), and a field of the wrong type makes FromJson fail.
// Fields may be numbers, bools, strings, std::vector / std::map of those, other records.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace platform {

using OrderedJson = nlohmann::ordered_json;

// Parses `text` into `out`. Never throws: on malformed text returns false, leaves `out`
// untouched and, when given, sets `error` to a message with the position.
bool ParseJson(std::string_view text, OrderedJson& out, std::string* error = nullptr);

// Text forms. Invalid UTF-8 in strings is replaced (U+FFFD) rather than thrown about.
std::string ToCompactText(const OrderedJson& json);
std::string ToIndentedText(const OrderedJson& json, int indent = 2);

namespace json_detail {
// Logs why a record of the type with this (mangled) name could not be read.
void LogReadError(const char* mangledTypeName, std::string_view message);
}  // namespace json_detail

// A record (a type with PLATFORM_JSON_FIELDS) as compact JSON text.
template <typename T>
std::string ToJson(const T& record) {
    return ToCompactText(OrderedJson(record));
}

// Fills `out` from JSON text. False, with an error logged, when the text is malformed or a
// field has the wrong type; `out` is then unchanged.
template <typename T>
bool FromJson(std::string_view text, T& out) {
    OrderedJson json;
    std::string error;
    if (!ParseJson(text, json, &error)) {
        json_detail::LogReadError(typeid(T).name(), error);
        return false;
    }
    try {
        T record = json.template get<T>();
        out = std::move(record);
        return true;
    } catch (const nlohmann::json::exception& e) {
        json_detail::LogReadError(typeid(T).name(), e.what());
        return false;
    }
}

}  // namespace platform

// Defines the JSON form of `Type` from the listed fields. Use at namespace scope, in the
// namespace of `Type`, for records whose fields are public.
#define PLATFORM_JSON_FIELDS(Type, ...)                                                            \
    inline void to_json(::platform::OrderedJson& nlohmann_json_j, const Type& nlohmann_json_t) {   \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                   \
    }                                                                                              \
    inline void from_json(const ::platform::OrderedJson& nlohmann_json_j, Type& nlohmann_json_t) { \
        PLATFORM_JSON_REQUIRE_OBJECT(nlohmann_json_j, Type);                                       \
        const Type nlohmann_json_default_obj{};                                                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))    \
    }

// The same inside the class body, for records with private fields.
#define PLATFORM_JSON_FIELDS_INTRUSIVE(Type, ...)                                                  \
    friend void to_json(::platform::OrderedJson& nlohmann_json_j, const Type& nlohmann_json_t) {   \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                   \
    }                                                                                              \
    friend void from_json(const ::platform::OrderedJson& nlohmann_json_j, Type& nlohmann_json_t) { \
        PLATFORM_JSON_REQUIRE_OBJECT(nlohmann_json_j, Type);                                       \
        const Type nlohmann_json_default_obj{};                                                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))    \
    }

// A record must come from an object; `null` or `[]` in its place is an error, not defaults.
#define PLATFORM_JSON_REQUIRE_OBJECT(j, Type)                                                          \
    if (!(j).is_object()) {                                                                            \
        throw ::nlohmann::json::type_error::create(                                                    \
            302, std::string("expected an object for ") + #Type + ", found " + (j).type_name(), &(j)); \
    }
