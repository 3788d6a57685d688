/*
 * Hashes animator names and creates state behaviours from controller entries. Create takes the
 * type name from the entry, looks it up in the shared registry, makes an instance and fills its
 * fields from the JSON; bad entries come back as null with an error text.
 */
#include "platform/animation/state_machine_behaviour.h"

#include <map>

namespace platform {

int AnimatorStringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name) {
        // Without the cast, bytes above 127 would be sign-extended where char is signed, and
        // non-ASCII names would hash differently between platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    // The result may be negative: "a" hashes to 3826002220, returned as -468965076. A negative
    // hash therefore does not mean "none".
    return static_cast<int>(h);
}

bool AnimatorStateInfo::IsName(const std::string& name) const {
    const int h = AnimatorStringToHash(name);
    return h == shortNameHash || h == fullPathHash;
}

bool AnimatorStateInfo::IsTag(const std::string& tag) const { return AnimatorStringToHash(tag) == tagHash; }

namespace {

// The registry also holds other kinds of types, so a name registered outside this family yields
// null, just like an unknown name.
const TypeInfo* FindBehaviour(const std::string& typeName) {
    const TypeInfo* t = TypeRegistry::Find(typeName);
    return t && t->family && *t->family == typeid(StateMachineBehaviour) ? t : nullptr;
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

bool StateMachineBehaviours::Has(const std::string& typeName) { return FindBehaviour(typeName) != nullptr; }

std::unique_ptr<StateMachineBehaviour> StateMachineBehaviours::Create(const Json& entry, std::string& error) {
    std::string typeName;
    if (entry.is_string()) {
        typeName = entry.get<std::string>();
    } else if (entry.is_object() && entry.contains("type") && entry["type"].is_string()) {
        typeName = entry["type"].get<std::string>();
    } else {
        error =
            "a state behaviour is \"TypeName\" or {\"type\": \"TypeName\", ...}, got " + detail::JsonKindName(entry);
        return nullptr;
    }
    const TypeInfo* type = FindBehaviour(typeName);
    if (!type) {
        error = "unknown state behaviour type '" + typeName + "'";
        return nullptr;
    }
    // The void pointer was made from a StateMachineBehaviour pointer, so it must be cast back to
    // exactly that type; fieldsOf then converts from it to the concrete class.
    std::unique_ptr<StateMachineBehaviour> b(static_cast<StateMachineBehaviour*>(type->createInFamily()));
    if (entry.is_object()) {
        // The "type" key itself accounts for one entry, so {"type": "ScreenExit"} passes for a
        // class without fields and any further key is an error.
        if (type->fields.empty() && entry.size() > 1) {
            error = typeName + " has no fields";
            return nullptr;
        }
        if (!type->fields.empty()) {
            try {
                NoReferences ctx;
                detail::ReadFields(*type, type->fieldsOf(b.get()), entry, ctx, {"type"});
            } catch (const DataError& e) {
                error = typeName + ": " + e.what();
                return nullptr;
            }
        }
    }
    return b;
}

}  // namespace platform
