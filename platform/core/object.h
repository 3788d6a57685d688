#pragma once
// Engine objects (scene objects, components, loaded assets) and weak handles to them.
//
// Every engine object owns a small life record. A `Ref<T>` points at the object and at
// that record, so a handle to a destroyed object reads as null instead of dangling.
// All of this is main-thread only, like the rest of the engine.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace platform {

class Object;

namespace detail {
struct LifeRecord {
    Object* object = nullptr;   // null once the object is destroyed
    std::uint32_t handles = 0;  // live Ref<T> pointing here
};
void ReleaseLife(LifeRecord* life);
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return _name; }
    void name(std::string value) { _name = std::move(value); }

    // Unique among live objects and stable for the object's life.
    int GetInstanceID() const { return _instanceId; }

    // The object's text form for log lines: "name (Type)".
    std::string ToString() const;
    // How messages about something the object owns (a routine, say) name it; a
    // component names its scene object.
    virtual std::string OwnerLabel() const { return ToString(); }
    // The run-time class name (registered name, or the demangled C++ name).
    virtual std::string TypeName() const;

    detail::LifeRecord* life() const { return _life; }

    // Engine objects alive now (scene objects, components, assets), and the life records
    // still kept, which includes those of destroyed objects that handles point at: what
    // leak checks compare across scene loads.
    static std::size_t LiveCount();
    static std::size_t LiveRecordCount();

private:
    std::string _name;
    int _instanceId;
    detail::LifeRecord* _life;
};

// A weak handle to an engine object. Reads as null once the object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { Reset(object); }
    Ref(const Ref& other) : _ptr(other._ptr), _life(other._life) { Acquire(); }
    Ref(Ref&& other) noexcept : _ptr(other._ptr), _life(other._life) {
        other._ptr = nullptr;
        other._life = nullptr;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}
    ~Ref() { Release(); }

    Ref& operator=(const Ref& other) {
        if (this != &other) {
            Release();
            _ptr = other._ptr;
            _life = other._life;
            Acquire();
        }
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Release();
            _ptr = other._ptr;
            _life = other._life;
            other._ptr = nullptr;
            other._life = nullptr;
        }
        return *this;
    }
    Ref& operator=(T* object) {
        Reset(object);
        return *this;
    }

    T* get() const { return (_life && _life->object) ? _ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Equality compares what the handles point at now: two handles to one destroyed
    // object are both null and compare equal to nullptr.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

    void Reset(T* object = nullptr) {
        Release();
        if (object) {
            _ptr = object;
            _life = static_cast<const Object*>(object)->life();
            Acquire();
        }
    }

private:
    void Acquire() {
        if (_life) ++_life->handles;
    }
    void Release() {
        if (_life) detail::ReleaseLife(_life);
        _ptr = nullptr;
        _life = nullptr;
    }

    T* _ptr = nullptr;
    detail::LifeRecord* _life = nullptr;
};

// Casts a handle to another class of the same object (interfaces included).
template <class To, class From>
Ref<To> RefCast(const Ref<From>& from) {
    return Ref<To>(dynamic_cast<To*>(from.get()));
}

// Whether a raw pointer points at a live engine object of this handle family.
inline bool IsAlive(const Object* object) { return object && object->life() && object->life()->object; }

}  // namespace platform
