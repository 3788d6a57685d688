#pragma once
// Run-time type descriptions: the name of each class the data files can name, how to
// create it, its authored fields, the methods data can call by name (UI events,
// animation events), and (for components) which lifecycle steps it has and its
// execution order.
//
// Nothing registers itself: each layer names its classes in one registration function
// (platform/registration.cpp and the framework's and game's counterparts), which the
// programs call before anything is loaded.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/type_name.h"

namespace platform {

class Object;
class LoadContext;
class CopyContext;
using Json = nlohmann::json;

// One authored field of a class: read from data, written back as data, copied when an
// object is instantiated (with references remapped).
struct FieldInfo {
    std::string name;
    std::string typeName;
    std::string elementTypeName;  // of an array's elements; empty for anything else
    std::function<void*(void* owner)> address;
    void (*read)(void* field, const Json& value, LoadContext& ctx) = nullptr;
    Json (*write)(const void* field) = nullptr;
    void (*copy)(void* dst, const void* src, CopyContext& ctx) = nullptr;
};

// What an engine hands to a method it calls by name: animation events carry a number, a
// text or themselves; UI events carry nothing.
struct MethodArgument {
    float floatValue = 0;
    int intValue = 0;
    const std::string* stringValue = nullptr;
    const void* whole = nullptr;  // the caller's own event record, of type `wholeType`
    const std::type_info* wholeType = nullptr;
};

// A method that data can name ("_onClick": [{"method": "OnBtnStartPressed"}], an
// animation clip's event).
struct MethodInfo {
    std::string name;
    // Calls the method on `object` when it is of the method's class; false when it is not
    // (or the argument is not what the method takes).
    std::function<bool(Object& object, const MethodArgument& argument)> call;
};

// Lifecycle steps a component class overrides; the engine only schedules what is there.
enum ComponentCallback : std::uint32_t {
    kCallbackUpdate = 1u << 0,
    kCallbackFixedUpdate = 1u << 1,
    kCallbackLateUpdate = 1u << 2,
    kCallbackStart = 1u << 3,
    kCallbackGui = 1u << 4,
    // Steps that (de)activation skips for classes that leave them empty: a pooled clone's
    // transforms and renderers then cost no virtual call and no exception frame.
    kCallbackCreate = 1u << 5,
    kCallbackEnable = 1u << 6,
    kCallbackDisable = 1u << 7,
    // The bits above were read from the class; a description made any other way has every
    // step called.
    kCallbacksKnown = 1u << 31,
};
// The steps that put a component on the frame loop's lists.
inline constexpr std::uint32_t kFrameCallbacks =
    kCallbackUpdate | kCallbackFixedUpdate | kCallbackLateUpdate | kCallbackStart | kCallbackGui;

struct TypeInfo {
    std::string name;      // the registered name, used by data files ("Player")
    std::string fullName;  // the C++ name with namespaces
    const std::type_info* cpp = nullptr;
    bool registered = false;  // named by a registration (not just seen)
    bool isComponent = false;
    bool isAsset = false;  // a data asset class (loaded from a file, not placed in scenes)
    int executionOrder = 0;
    std::uint32_t callbacks = 0;
    std::vector<FieldInfo> fields;
    std::function<Object*()> create;           // components and data assets
    std::function<void*(Object*)> fromObject;  // Object* -> this class's address, or null
    std::function<void*()> createRecord;       // plain records (nested in fields)
    std::function<void(void*)> destroyRecord;
    std::vector<MethodInfo> methods;
    // Classes that a subsystem makes outside scenes (animator state behaviours): the base
    // class they are made as, a maker returning a pointer to that base, and the address
    // the field accessors expect, from such a pointer.
    const std::type_info* family = nullptr;
    std::function<void*()> createInFamily;
    std::function<void*(void*)> fieldsOf;

    const FieldInfo* FindField(const std::string& fieldName) const;
};

namespace detail {
TypeInfo& NewTypeInfo(const std::type_info& cpp);
}

// The one description of T, created on first use.
template <class T>
TypeInfo& TypeOf() {
    static TypeInfo& info = detail::NewTypeInfo(typeid(T));
    return info;
}

class TypeRegistry {
public:
    static void Add(TypeInfo& info);
    static TypeInfo* Find(const std::string& name);
    static const std::vector<TypeInfo*>& All();
    // The methods of this name on the registered classes, in registration order (null when
    // none has one). A method of a base class serves its derived classes too.
    static const std::vector<const MethodInfo*>* FindMethods(const std::string& name);
};

}  // namespace platform
