/*
 * Turns compiler type names into readable ones and shortens them.
 */
#include "platform/core/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform {

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    // The demangler returns a malloc'd buffer, hence std::free; on failure the raw name is
    // returned.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string SimpleName(const std::string& fullName) {
    // Cut template arguments, then namespaces.
    std::string base = fullName.substr(0, fullName.find('<'));
    // "a::Box<b::Item>" is now "a::Box", giving "Box"; uncut, the last "::" would give "Item>".
    auto colon = base.rfind("::");
    return colon == std::string::npos ? base : base.substr(colon + 2);
}

}  // namespace platform
