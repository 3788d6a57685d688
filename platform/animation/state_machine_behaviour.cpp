#include "platform/animation/state_machine_behaviour.h"

#include <map>

namespace platform {

int AnimatorStringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

bool AnimatorStateInfo::IsName(const std::string& name) const {
    const int h = AnimatorStringToHash(name);
    return h == shortNameHash || h == fullPathHash;
}

bool AnimatorStateInfo::IsTag(const std::string& tag) const { return AnimatorStringToHash(tag) == tagHash; }

namespace {

struct Entry {
    StateMachineBehaviours::Factory create;
    const TypeInfo* fields = nullptr;
    void* (*self)(StateMachineBehaviour*) = nullptr;
};

std::map<std::string, Entry>& Registry() {
    static std::map<std::string, Entry> r;
    return r;
}

// Behaviour fields come from the controller file, but they are read per animator, after
// the file is gone: references cannot be resolved there.
class NoReferences : public LoadContext {
public:
    void* Resolve(const Json&, void* (*)(Object*), const char*) override {
        throw DataError("state behaviours cannot hold references");
    }
};

}  // namespace

bool StateMachineBehaviours::Register(const std::string& typeName, Factory create, const TypeInfo* fields,
                                      void* (*self)(StateMachineBehaviour*)) {
    Registry()[typeName] = Entry{std::move(create), fields, self};
    return true;
}

bool StateMachineBehaviours::Has(const std::string& typeName) { return Registry().count(typeName) != 0; }

std::unique_ptr<StateMachineBehaviour> StateMachineBehaviours::Create(const Json& entry, std::string& error) {
    std::string typeName;
    if (entry.is_string()) {
        typeName = entry.get<std::string>();
    } else if (entry.is_object() && entry.contains("type") && entry["type"].is_string()) {
        typeName = entry["type"].get<std::string>();
    } else {
        error = "a state behaviour is \"TypeName\" or {\"type\": \"TypeName\", ...}, got " + detail::JsonKindName(entry);
        return nullptr;
    }
    const auto it = Registry().find(typeName);
    if (it == Registry().end()) {
        error = "unknown state behaviour type '" + typeName + "'";
        return nullptr;
    }
    std::unique_ptr<StateMachineBehaviour> b = it->second.create();
    if (entry.is_object()) {
        if (!it->second.fields && entry.size() > 1) {
            error = typeName + " has no fields";
            return nullptr;
        }
        if (it->second.fields) {
            try {
                NoReferences ctx;
                detail::ReadFields(*it->second.fields, it->second.self(b.get()), entry, ctx, {"type"});
            } catch (const DataError& e) {
                error = typeName + ": " + e.what();
                return nullptr;
            }
        }
    }
    return b;
}

}  // namespace platform
