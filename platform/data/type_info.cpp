/*
 * Keeps the process-wide table of registered type descriptions and answers lookups by class name
 * and by method name. NewTypeInfo makes a description; Add then indexes it under its short name
 * and files its methods. Lookups return null for a name that was not added.
 */
#include "platform/data/type_info.h"

#include <map>

#include "platform/core/log.h"

namespace platform {

const FieldInfo* TypeInfo::FindField(const std::string& fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

namespace {
struct RegistryState {
    std::map<std::string, TypeInfo*> byName;
    std::vector<TypeInfo*> all;
    std::map<std::string, std::vector<const MethodInfo*>> methods;
};
RegistryState& Registry() {
    static RegistryState state;
    return state;
}
}  // namespace

namespace detail {
TypeInfo& NewTypeInfo(const std::type_info& cpp) {
    // Never freed: type descriptions live for the whole process.
    auto* info = new TypeInfo();
    info->cpp = &cpp;
    info->fullName = DemangledName(cpp);
    info->name = SimpleName(info->fullName);
    return *info;
}
}  // namespace detail

void TypeRegistry::Add(TypeInfo& info) {
    auto& reg = Registry();
    auto [it, inserted] = reg.byName.emplace(info.name, &info);
    // Adding the same description twice is harmless. A different class with a taken name is logged
    // and left out, so the first one keeps the name.
    if (!inserted && it->second != &info) {
        Log::Error("[TypeRegistry] Two classes registered as '" + info.name + "': " + it->second->fullName + " and " +
                   info.fullName);
        return;
    }
    if (inserted) {
        reg.all.push_back(&info);
        // Stores pointers into info.methods, so that vector must be complete before Add and must
        // not grow or shrink afterwards.
        for (const MethodInfo& m : info.methods) reg.methods[m.name].push_back(&m);
    }
    info.registered = true;
}

TypeInfo* TypeRegistry::Find(const std::string& name) {
    auto& reg = Registry();
    auto it = reg.byName.find(name);
    return it == reg.byName.end() ? nullptr : it->second;
}

const std::vector<TypeInfo*>& TypeRegistry::All() { return Registry().all; }

const std::vector<const MethodInfo*>* TypeRegistry::FindMethods(const std::string& name) {
    auto& reg = Registry();
    auto it = reg.methods.find(name);
    return it == reg.methods.end() ? nullptr : &it->second;
}

}  // namespace platform
