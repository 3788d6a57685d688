/*
 * Reads and writes the described fields of live objects by name, as JSON. DescribedTypeOf finds an
 * object's TypeInfo, FindField picks the field, Self gives the typed pointer its address is taken
 * from, and the field's own write or read function converts the value. Objects without a
 * description behave as if they had no fields.
 */
#include "platform/scene/reflect.h"

#include "platform/data/assets.h"
#include "platform/scene/component.h"

namespace platform {

namespace {
// Values set by name cannot name objects: there is no file to look them up in.
class NoReferences : public LoadContext {
public:
    void* Resolve(const Json&, void* (*)(Object*), const char*) override {
        throw DataError("references cannot be set by name");
    }
};

void* Self(const TypeInfo& type, const Object& object) {
    return type.fromObject ? type.fromObject(const_cast<Object*>(&object)) : nullptr;
}
}  // namespace

const TypeInfo* DescribedTypeOf(const Object& object) {
    if (auto* c = dynamic_cast<const Component*>(&object)) return &c->type();
    if (dynamic_cast<const DataAsset*>(&object)) {
        // The typeid must match exactly, so an asset of an undescribed subclass is not reported
        // under its base class's description.
        for (TypeInfo* t : TypeRegistry::All())
            if (t->isAsset && t->cpp && *t->cpp == typeid(object)) return t;
    }
    return nullptr;
}

bool HasField(const Object& object, const std::string& field) {
    const TypeInfo* t = DescribedTypeOf(object);
    return t && t->FindField(field);
}

Json GetField(const Object& object, const std::string& field) {
    const TypeInfo* t = DescribedTypeOf(object);
    const FieldInfo* f = t ? t->FindField(field) : nullptr;
    if (!f) return nullptr;
    return f->write(f->address(Self(*t, object)));
}

bool SetField(Object& object, const std::string& field, const Json& value, std::string& error) {
    const TypeInfo* t = DescribedTypeOf(object);
    const FieldInfo* f = t ? t->FindField(field) : nullptr;
    if (!f) {
        error = "'" + object.name() + "' has no field '" + field + "'";
        return false;
    }
    // A failed conversion and a refused reference both arrive as DataError and become a false
    // result; on success `error` is left untouched.
    try {
        NoReferences ctx;
        f->read(f->address(Self(*t, object)), value, ctx);
        return true;
    } catch (const DataError& e) {
        error = "field '" + field + "': " + e.what();
        return false;
    }
}

std::vector<FieldValue> ListFields(const Object& object) {
    std::vector<FieldValue> out;
    const TypeInfo* t = DescribedTypeOf(object);
    if (!t) return out;
    for (const auto& f : t->fields) out.push_back({f.name, f.typeName, f.write(f.address(Self(*t, object)))});
    return out;
}

}  // namespace platform
