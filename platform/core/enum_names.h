#pragma once
// Enumerations with names, for data files and messages. An enumeration's members are
// written once, in a list macro that applies a given macro to each member, as
// X(member) or X(member, value):
//
//     #define EVOLVE_GAME_STATE_MEMBERS(X) X(FRONT_END, 0) X(FOLLOW_PLAYER, 1) X(RAMP, 2)
//     EVOLVE_ENUM(EGameState, std::int32_t, EVOLVE_GAME_STATE_MEMBERS)
//
// declares `enum class EGameState : std::int32_t { FRONT_END = 0, ... }` and its names, in
// member order. A member's name is its identifier less a trailing underscore, which keeps
// a member clear of a keyword or macro of the same name (NULL_ is named "NULL"). Inside a
// class, EVOLVE_MEMBER_ENUM declares the same as a nested enumeration. Further arguments
// are extra names accepted when reading; they follow the members, so a member's own name
// is the one written:
//
//     EVOLVE_ENUM(WrapMode, int, EVOLVE_WRAP_MODE_MEMBERS, {"Clamp", WrapMode::ClampForever})
//
// The list's parameter may be any name that is not one of its members (DeformAxis, with a
// member X, uses M). Comments inside a list macro are /* */ ones: a // comment would
// swallow the lines joined after it.

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

template <class E>
struct EnumEntry {
    std::string_view name;
    E value;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    EnumEntries(e);
};

namespace detail {
// The name of a member spelt `identifier`.
constexpr std::string_view EnumMemberName(std::string_view identifier) {
    if (!identifier.empty() && identifier.back() == '_') identifier.remove_suffix(1);
    return identifier;
}
}  // namespace detail

#define EVOLVE_ENUM_MEMBER_(member, ...) member __VA_OPT__(= __VA_ARGS__),
#define EVOLVE_ENUM_ENTRY_(member, ...) {::platform::detail::EnumMemberName(#member), EvolveEnum_::member},
#define EVOLVE_ENUM_ENTRIES_(E, LIST, ...)                                                                \
    const std::vector<::platform::EnumEntry<E>>& EnumEntries(E) {                                         \
        using EvolveEnum_ = E;                                                                            \
        static const std::vector<::platform::EnumEntry<E>> entries{LIST(EVOLVE_ENUM_ENTRY_) __VA_ARGS__}; \
        return entries;                                                                                   \
    }

// An enumeration with names, at namespace scope.
#define EVOLVE_ENUM(E, Underlying, LIST, ...)                \
    enum class E : Underlying { LIST(EVOLVE_ENUM_MEMBER_) }; \
    inline EVOLVE_ENUM_ENTRIES_(E, LIST, __VA_ARGS__)

// An enumeration with names, nested in a class (its names are found through the class).
#define EVOLVE_MEMBER_ENUM(E, Underlying, LIST, ...)         \
    enum class E : Underlying { LIST(EVOLVE_ENUM_MEMBER_) }; \
    friend EVOLVE_ENUM_ENTRIES_(E, LIST, __VA_ARGS__)

// The member's name, or its number when it has none.
template <NamedEnum E>
std::string EnumName(E value) {
    for (const auto& e : EnumEntries(E{}))
        if (e.value == value) return std::string(e.name);
    return std::to_string(static_cast<long long>(value));
}

template <NamedEnum E>
bool EnumFromName(const std::string& name, E& out) {
    for (const auto& e : EnumEntries(E{})) {
        if (name == e.name) {
            out = e.value;
            return true;
        }
    }
    return false;
}

}  // namespace platform
