#pragma once
// Member access by name over the authored fields of components and data assets, for the
// developer tools and the helpers that address fields by name.

#include <string>
#include <vector>

#include "platform/data/fields.h"

namespace platform {

// The description of a live component or data asset; null for other objects.
const TypeInfo* DescribedTypeOf(const Object& object);

bool HasField(const Object& object, const std::string& field);
// The field's value as data (references as {"name", "instance"}). Null when absent.
Json GetField(const Object& object, const std::string& field);
// Sets a field from data, with the checks of file loading. References are not settable
// this way. False with `error` filled when the field is absent or the value is wrong.
bool SetField(Object& object, const std::string& field, const Json& value, std::string& error);
// Every field: name, type name and value.
struct FieldValue {
    std::string name;
    std::string typeName;
    Json value;
};
std::vector<FieldValue> ListFields(const Object& object);

}  // namespace platform
