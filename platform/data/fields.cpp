/*
 * Moves whole records between JSON and C++ objects by walking a type's field list and calling each
 * field's stored accessor on the address it computes. Reading follows the keys in the data, while
 * writing and copying follow the described fields. Failures surface as DataError, and each level
 * that rethrows puts its own location in front.
 */
#include "platform/data/fields.h"

#include <algorithm>

namespace platform {

namespace detail {

std::string JsonKindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "the whole number " + value.dump();
        case Json::value_t::number_float: return "the number " + value.dump();
        case Json::value_t::string: return "the string " + value.dump();
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "an unsupported value";
    }
}

void ThrowExpected(const char* what, const Json& got) {
    throw DataError(std::string("expected ") + what + ", got " + JsonKindName(got));
}

void ReadFields(const TypeInfo& type, void* owner, const Json& data, LoadContext& ctx,
                const std::vector<std::string>& reserved) {
    // Described fields absent from the data keep their current value in `owner`. A throw midway
    // leaves the fields already read changed.
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(reserved.begin(), reserved.end(), key) != reserved.end()) continue;
        const FieldInfo* field = type.FindField(key);
        if (!field) throw DataError("field '" + key + "': " + type.name + " has no such field");
        try {
            field->read(field->address(owner), it.value(), ctx);
        } catch (const DataError& e) {
            // Nested records and arrays build a path this way, such as "field 'a': element 2:
            // field 'b': expected a string, got null".
            throw DataError("field '" + key + "': " + e.what());
        } catch (const Json::exception& e) {
            // Json exceptions are not DataErrors, so converting them lets the enclosing levels add
            // their prefixes too.
            throw DataError("field '" + key + "': " + e.what());
        }
    }
}

Json WriteFields(const TypeInfo& type, const void* owner) {
    Json out = Json::object();
    for (const auto& f : type.fields) out[f.name] = f.write(f.address(const_cast<void*>(owner)));
    return out;
}

void CopyFields(const TypeInfo& type, void* dst, const void* src, CopyContext& ctx) {
    for (const auto& f : type.fields) f.copy(f.address(dst), f.address(const_cast<void*>(src)), ctx);
}

}  // namespace detail

}  // namespace platform
