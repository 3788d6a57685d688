#pragma once
// Readable names of C++ types, for messages and for types that have no registered name.

#include <string>
#include <typeinfo>

namespace platform {

// The full name, namespaces included ("platform::Transform").
std::string DemangledName(const std::type_info& type);
// The name without namespaces or template arguments' namespaces trimmed ("Transform").
std::string SimpleName(const std::string& fullName);

}  // namespace platform
