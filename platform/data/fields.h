#pragma once
// Authored fields: how each kind of value is read from data, written back and copied.
//
// A class describes its fields (and the methods data may call by name) with a static
// `Describe(TypeBuilder<T>&)`:
//
//     static void Describe(platform::TypeBuilder<Pickup>& t) {
//         t.Field("_type", &Pickup::_type).Field("_points", &Pickup::_points);
//     }
//     static void Describe(platform::TypeBuilder<ScreenFrontEnd>& t) {
//         t.Method("OnBtnStartPressed", &ScreenFrontEnd::OnBtnStartPressed);
//     }
//
// Values: bool, integers, float, double, std::string, enums with names (see
// platform/core/enum_names.h), maths types, std::vector of any value, nested records
// (classes with a Describe), Json, and Ref<T> to scene objects, components and assets.

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/object.h"
#include "platform/data/type_info.h"

namespace platform {

// A data file that cannot be used. The message names the file, object and field.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Resolves references while a file is read.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Resolves a reference value ({"ref": id} inside the file, {"asset": path} to another
    // file) to an object of the wanted class. `cast` turns a candidate into the wanted
    // class (null when it is not one). Null data gives null. Throws DataError.
    virtual void* Resolve(const Json& value, void* (*cast)(Object*), const char* wantedName) = 0;
};

// Maps objects of a template to their copies while a copy is filled.
class CopyContext {
public:
    virtual ~CopyContext() = default;
    // The copy of `original` when it belongs to the copied tree; otherwise `original`.
    virtual Object* Remap(Object* original) = 0;
};

template <class T>
class TypeBuilder;

template <class T>
concept DescribedRecord = requires(TypeBuilder<T>& b) {
    T::Describe(b);
};

// ---- value traits -----------------------------------------------------------------

namespace detail {
[[noreturn]] void ThrowExpected(const char* what, const Json& got);
std::string JsonKindName(const Json& value);
}  // namespace detail

template <class T, class = void>
struct FieldTraits;  // a field of an unsupported type does not compile

template <>
struct FieldTraits<bool> {
    static const char* Name() { return "bool"; }
    static void Read(bool& v, const Json& j, LoadContext&) {
        if (!j.is_boolean()) detail::ThrowExpected("true or false", j);
        v = j.get<bool>();
    }
    static Json Write(const bool& v) { return v; }
    static void Copy(bool& d, const bool& s, CopyContext&) { d = s; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static const char* Name() { return std::is_signed_v<T> ? (sizeof(T) > 4 ? "long" : "int") : "unsigned"; }
    static void Read(T& v, const Json& j, LoadContext&) {
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) detail::ThrowExpected(Name(), j);
            v = static_cast<T>(u);
        } else if (j.is_number_integer()) {
            auto i = j.get<std::int64_t>();
            if constexpr (std::is_signed_v<T>) {
                if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    detail::ThrowExpected(Name(), j);
            } else if (i < 0) {
                detail::ThrowExpected(Name(), j);
            }
            v = static_cast<T>(i);
        } else {
            detail::ThrowExpected("a whole number", j);
        }
    }
    static Json Write(const T& v) { return v; }
    static void Copy(T& d, const T& s, CopyContext&) { d = s; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static const char* Name() { return sizeof(T) > 4 ? "double" : "float"; }
    static void Read(T& v, const Json& j, LoadContext&) {
        if (!j.is_number()) detail::ThrowExpected("a number", j);
        v = static_cast<T>(j.get<double>());
    }
    static Json Write(const T& v) { return v; }
    static void Copy(T& d, const T& s, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<std::string> {
    static const char* Name() { return "string"; }
    static void Read(std::string& v, const Json& j, LoadContext&) {
        if (!j.is_string()) detail::ThrowExpected("a string", j);
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v) { return v; }
    static void Copy(std::string& d, const std::string& s, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<Json> {
    static const char* Name() { return "json"; }
    static void Read(Json& v, const Json& j, LoadContext&) { v = j; }
    static Json Write(const Json& v) { return v; }
    static void Copy(Json& d, const Json& s, CopyContext&) { d = s; }
};

template <NamedEnum E>
struct FieldTraits<E> {
    static const char* Name() { return "enum"; }
    static void Read(E& v, const Json& j, LoadContext&) {
        if (j.is_string()) {
            if (!EnumFromName(j.get<std::string>(), v)) {
                std::string names;
                for (const auto& e : EnumEntries(E{})) names += (names.empty() ? "" : ", ") + std::string(e.name);
                throw DataError("unknown name '" + j.get<std::string>() + "' (expected one of " + names + ")");
            }
        } else if (j.is_number_integer()) {
            v = static_cast<E>(j.get<long long>());
        } else {
            detail::ThrowExpected("a name", j);
        }
    }
    static Json Write(const E& v) { return EnumName(v); }
    static void Copy(E& d, const E& s, CopyContext&) { d = s; }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static const char* Name() { return "array"; }
    static const char* ElementName() { return FieldTraits<T>::Name(); }
    static void Read(std::vector<T>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) detail::ThrowExpected("an array", j);
        v.clear();
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                if constexpr (std::is_same_v<T, bool>) {
                    bool b = false;
                    FieldTraits<bool>::Read(b, j[i], ctx);
                    v[i] = b;
                } else {
                    FieldTraits<T>::Read(v[i], j[i], ctx);
                }
            } catch (const DataError& e) {
                throw DataError("element " + std::to_string(i) + ": " + e.what());
            }
        }
    }
    static Json Write(const std::vector<T>& v) {
        Json out = Json::array();
        for (std::size_t i = 0; i < v.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>) out.push_back(static_cast<bool>(v[i]));
            else out.push_back(FieldTraits<T>::Write(v[i]));
        }
        return out;
    }
    static void Copy(std::vector<T>& d, const std::vector<T>& s, CopyContext& ctx) {
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>) d[i] = s[i];
            else FieldTraits<T>::Copy(d[i], s[i], ctx);
        }
    }
};

template <class T>
struct FieldTraits<Ref<T>> {
    static const char* Name() { return "reference"; }
    static void* Cast(Object* o) {
        if constexpr (std::is_base_of_v<Object, T>) return static_cast<void*>(dynamic_cast<T*>(o));
        else return static_cast<void*>(dynamic_cast<T*>(o));
    }
    static void Read(Ref<T>& v, const Json& j, LoadContext& ctx) {
        v = static_cast<T*>(ctx.Resolve(j, &Cast, TypeOf<T>().name.c_str()));
    }
    static Json Write(const Ref<T>& v) {
        T* p = v.get();
        if (!p) return nullptr;
        const Object* o = dynamic_cast<const Object*>(p);
        return o ? Json{{"name", o->name()}, {"instance", o->GetInstanceID()}} : Json(nullptr);
    }
    static void Copy(Ref<T>& d, const Ref<T>& s, CopyContext& ctx) {
        T* p = s.get();
        if (!p) {
            d = nullptr;
            return;
        }
        Object* original = dynamic_cast<Object*>(p);
        Object* mapped = original ? ctx.Remap(original) : nullptr;
        d = mapped ? dynamic_cast<T*>(mapped) : p;
    }
};

template <DescribedRecord T>
const TypeInfo& DescribeRecord();

// ---- field lists ------------------------------------------------------------------

namespace detail {
// Reads every member of `data` into the described fields of `owner`; unknown names are
// errors. Keys in `reserved` are skipped (they belong to the object format).
void ReadFields(const TypeInfo& type, void* owner, const Json& data, LoadContext& ctx,
                const std::vector<std::string>& reserved = {});
Json WriteFields(const TypeInfo& type, const void* owner);
void CopyFields(const TypeInfo& type, void* dst, const void* src, CopyContext& ctx);
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}

    template <class F, class Owner>
    TypeBuilder& Field(std::string fieldName, F Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T> || std::is_same_v<Owner, T>, "field of another class");
        FieldInfo f;
        f.name = std::move(fieldName);
        f.typeName = FieldTraits<F>::Name();
        if constexpr (requires { FieldTraits<F>::ElementName(); }) f.elementTypeName = FieldTraits<F>::ElementName();
        f.address = [member](void* owner) -> void* { return &(static_cast<T*>(owner)->*member); };
        f.read = [](void* field, const Json& value, LoadContext& ctx) {
            FieldTraits<F>::Read(*static_cast<F*>(field), value, ctx);
        };
        f.write = [](const void* field) -> Json { return FieldTraits<F>::Write(*static_cast<const F*>(field)); };
        f.copy = [](void* dst, const void* src, CopyContext& ctx) {
            FieldTraits<F>::Copy(*static_cast<F*>(dst), *static_cast<const F*>(src), ctx);
        };
        _info.fields.push_back(std::move(f));
        return *this;
    }

    // A method that data may call by name: UI events take none of the arguments; an
    // animation event passes its float, int or string, or the whole event.
    template <class Owner>
    TypeBuilder& Method(std::string methodName, void (Owner::*method)()) {
        return AddMethod(std::move(methodName), [method](T& t, const MethodArgument&) {
            (t.*method)();
            return true;
        });
    }
    template <class Owner>
    TypeBuilder& Method(std::string methodName, void (Owner::*method)(float)) {
        return AddMethod(std::move(methodName), [method](T& t, const MethodArgument& a) {
            (t.*method)(a.floatValue);
            return true;
        });
    }
    template <class Owner>
    TypeBuilder& Method(std::string methodName, void (Owner::*method)(int)) {
        return AddMethod(std::move(methodName), [method](T& t, const MethodArgument& a) {
            (t.*method)(a.intValue);
            return true;
        });
    }
    template <class Owner>
    TypeBuilder& Method(std::string methodName, void (Owner::*method)(const std::string&)) {
        return AddMethod(std::move(methodName), [method](T& t, const MethodArgument& a) {
            static const std::string empty;
            (t.*method)(a.stringValue ? *a.stringValue : empty);
            return true;
        });
    }
    template <class Owner, class Whole>
    TypeBuilder& Method(std::string methodName, void (Owner::*method)(const Whole&)) {
        return AddMethod(std::move(methodName), [method](T& t, const MethodArgument& a) {
            if (!a.whole || !a.wholeType || *a.wholeType != typeid(Whole)) return false;
            (t.*method)(*static_cast<const Whole*>(a.whole));
            return true;
        });
    }

    // Includes the fields a base class describes (they come first, like the base's
    // members) and its methods. The base's accessors expect a B*, so they are adapted to T*.
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        TypeInfo scratch;
        TypeBuilder<B> base(scratch);
        B::Describe(base);
        auto at = _info.fields.begin();
        for (auto& f : scratch.fields) {
            auto inner = std::move(f.address);
            f.address = [inner](void* owner) -> void* { return inner(static_cast<B*>(static_cast<T*>(owner))); };
            at = _info.fields.insert(at, std::move(f)) + 1;
        }
        for (auto& m : scratch.methods) _info.methods.push_back(std::move(m));
        return *this;
    }

    TypeBuilder& ExecutionOrder(int order) {
        _info.executionOrder = order;
        return *this;
    }

    TypeInfo& info() { return _info; }

private:
    template <class Call>
    TypeBuilder& AddMethod(std::string methodName, Call call) {
        static_assert(std::is_base_of_v<Object, T>, "methods are called on objects");
        MethodInfo m;
        m.name = std::move(methodName);
        m.call = [call](Object& object, const MethodArgument& argument) {
            T* t = dynamic_cast<T*>(&object);
            return t && call(*t, argument);
        };
        _info.methods.push_back(std::move(m));
        return *this;
    }

    TypeInfo& _info;
};

// Adds the fields a class describes, if it has a Describe.
template <class T>
void DescribeInto(TypeInfo& info) {
    if constexpr (DescribedRecord<T>) {
        TypeBuilder<T> b(info);
        T::Describe(b);
    }
}

// Fills the parts of a type description that components and data assets share.
template <class T>
TypeInfo& DescribeObjectType(bool isComponent) {
    TypeInfo& i = TypeOf<T>();
    i.isComponent = isComponent;
    i.isAsset = !isComponent;
    i.fromObject = [](Object* o) -> void* { return static_cast<void*>(dynamic_cast<T*>(o)); };
    DescribeInto<T>(i);
    return i;
}

template <DescribedRecord T>
const TypeInfo& DescribeRecord() {
    static const TypeInfo& info = []() -> const TypeInfo& {
        TypeInfo& i = TypeOf<T>();
        DescribeInto<T>(i);
        return i;
    }();
    return info;
}

// Nested records are described like components.
template <DescribedRecord T>
struct FieldTraits<T> {
    static const char* Name() { return TypeOf<T>().name.c_str(); }
    static void Read(T& v, const Json& j, LoadContext& ctx) {
        if (!j.is_object()) detail::ThrowExpected("an object", j);
        detail::ReadFields(DescribeRecord<T>(), &v, j, ctx);
    }
    static Json Write(const T& v) { return detail::WriteFields(DescribeRecord<T>(), &v); }
    static void Copy(T& d, const T& s, CopyContext& ctx) { detail::CopyFields(DescribeRecord<T>(), &d, &s, ctx); }
};

}  // namespace platform

#include "platform/data/math_fields.h"
