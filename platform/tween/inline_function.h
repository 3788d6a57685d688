#pragma once
// A move-only callable whose state lives inside the object, never on the heap.
//
// Tweens are started every few frames while a game plays, and std::function may allocate
// for any capture larger than its small buffer (which differs between standard libraries).
// InlineFunction refuses, at compile time, a callable larger than its capacity, so storing
// one can never allocate. Capture little: a `this` pointer and a value or two. Something
// bigger can still be passed by wrapping it in a std::function first (which fits inline and
// allocates once, where the caller can see it).

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

namespace detail {
template <class T>
struct IsStdFunction : std::false_type {};
template <class S>
struct IsStdFunction<std::function<S>> : std::true_type {};
}  // namespace detail

template <class Signature, std::size_t Capacity = 48>
class InlineFunction;

template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
public:
    static constexpr std::size_t capacity = Capacity;

    InlineFunction() = default;
    InlineFunction(std::nullptr_t) {}

    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, InlineFunction> && std::is_invocable_r_v<R, D&, Args...>>>
    InlineFunction(F&& f) {  // NOLINT: converting on purpose, like std::function
        static_assert(sizeof(D) <= Capacity,
                      "callable too large to keep inline: capture a pointer and little else "
                      "(or wrap it in a std::function)");
        static_assert(alignof(D) <= alignof(std::max_align_t), "over-aligned callable");
        static_assert(std::is_nothrow_move_constructible_v<D>, "callable must be nothrow movable");
        // A null function pointer or an empty std::function makes an empty function.
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> || detail::IsStdFunction<D>::value) {
            if (f == nullptr) return;
        }
        ::new (static_cast<void*>(_storage)) D(std::forward<F>(f));
        _ops = &OpsFor<D>::ops;
    }

    InlineFunction(InlineFunction&& other) noexcept { MoveFrom(other); }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    explicit operator bool() const { return _ops != nullptr; }

    // Calling an empty function is a programming error; it returns R{} rather than crash.
    R operator()(Args... args) const {
        if (!_ops) {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        return _ops->invoke(const_cast<unsigned char*>(_storage), std::forward<Args>(args)...);
    }

    void Reset() {
        if (_ops) {
            _ops->destroy(_storage);
            _ops = nullptr;
        }
    }

private:
    struct Ops {
        R (*invoke)(void* self, Args&&... args);
        void (*move)(void* dst, void* src);  // move-constructs dst from src, then destroys src
        void (*destroy)(void* self);
    };

    template <class D>
    struct OpsFor {
        static R Invoke(void* self, Args&&... args) {
            return static_cast<R>((*static_cast<D*>(self))(std::forward<Args>(args)...));
        }
        static void Move(void* dst, void* src) {
            ::new (dst) D(std::move(*static_cast<D*>(src)));
            static_cast<D*>(src)->~D();
        }
        static void Destroy(void* self) { static_cast<D*>(self)->~D(); }
        static constexpr Ops ops{&Invoke, &Move, &Destroy};
    };

    void MoveFrom(InlineFunction& other) noexcept {
        if (other._ops) {
            other._ops->move(_storage, other._storage);
            _ops = other._ops;
            other._ops = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char _storage[Capacity];
    const Ops* _ops = nullptr;
};

}  // namespace platform
