#pragma once
// Composite formatting: Format("{0} scored {1:F2} at {2:HH:mm}", name, score, when).
//
// Items are "{index[,alignment][:format]}". Indices may repeat and come in any order; "{{" and "}}"
// write single braces; a positive alignment pads on the left (right-aligns), a negative one on the
// right. The format after ':' goes to the argument's type: number specifiers for integers and floating
// point (see number_format.h), a date pattern for DateTime (culture.h), a time span pattern for TimeSpan.
//
// Default texts: bool "True"/"False", integers in decimal, float with 7 and double with 15 significant
// digits, strings as they are, DateTime as "MM/dd/yyyy HH:mm:ss", TimeSpan as "[-][d.]hh:mm:ss".
// Other types plug in, in this order of preference, through
//   ToText(const T&, std::string_view format)   ToText(const T&)   found by argument-dependent lookup
//   T::ToString(std::string_view format)        T::ToString()      members
// so a type declares ToText in its own namespace (platform types in namespace platform). An enum without
// ToText prints its underlying number.
//
// An unclosed or stray brace, a bad alignment, an index beyond the arguments or a format the argument
// cannot take throws FormatError with the offending format string in the message.
//
// This header also brings in the text helpers most callers want alongside (string_util.h, url.h,
// utf.h, version.h).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/text/culture.h"
#include "platform/text/date_time.h"
#include "platform/text/format_error.h"
#include "platform/text/number_format.h"
#include "platform/text/string_util.h"
#include "platform/text/url.h"
#include "platform/text/utf.h"
#include "platform/text/version.h"

namespace platform {

namespace format_detail {

// One argument, type-erased (string literals arrive as char arrays and format as strings): the formatter appends the text of *value for the given format.
struct Arg {
    const void* value;
    void (*append)(const void* value, std::string_view format, std::string& out);
};

std::string FormatArgs(std::string_view fmt, const Arg* args, std::size_t count);

void AppendString(std::string_view s, std::string_view format, std::string& out);
void AppendBool(bool b, std::string_view format, std::string& out);
void AppendChar(char c, std::string_view format, std::string& out);

template <typename T>
concept HasToTextFormat = requires(const T& v, std::string_view f) {
    { ToText(v, f) } -> std::convertible_to<std::string>;
};
template <typename T>
concept HasToText = requires(const T& v) {
    { ToText(v) } -> std::convertible_to<std::string>;
};
template <typename T>
concept HasToStringFormat = requires(const T& v, std::string_view f) {
    { v.ToString(f) } -> std::convertible_to<std::string>;
};
template <typename T>
concept HasToString = requires(const T& v) {
    { v.ToString() } -> std::convertible_to<std::string>;
};

template <typename T>
void Append(const void* p, std::string_view format, std::string& out) {
    const T& v = *static_cast<const T*>(p);
    if constexpr (std::is_same_v<T, bool>) {
        AppendBool(v, format, out);
    } else if constexpr (std::is_same_v<T, char>) {
        AppendChar(v, format, out);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        out += FormatInteger(static_cast<std::int64_t>(v), format, static_cast<int>(sizeof(T)));
    } else if constexpr (std::is_integral_v<T>) {
        out += FormatUnsignedInteger(static_cast<std::uint64_t>(v), format, static_cast<int>(sizeof(T)));
    } else if constexpr (std::is_same_v<T, float>) {
        out += FormatFloating(static_cast<double>(v), format, true);
    } else if constexpr (std::is_floating_point_v<T>) {
        out += FormatFloating(static_cast<double>(v), format, false);
    } else if constexpr (std::is_same_v<T, DateTime>) {
        out += FormatDateTime(v, format);
    } else if constexpr (std::is_same_v<T, TimeSpan>) {
        out += FormatTimeSpan(v, format);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        AppendString(v ? std::string_view(v) : std::string_view(), format, out);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        AppendString(std::string_view(v), format, out);
    } else if constexpr (HasToTextFormat<T>) {
        out += ToText(v, format);
    } else if constexpr (HasToText<T>) {
        out += ToText(v);
    } else if constexpr (HasToStringFormat<T>) {
        out += v.ToString(format);
    } else if constexpr (HasToString<T>) {
        out += v.ToString();
    } else if constexpr (std::is_enum_v<T>) {
        const auto number = static_cast<std::underlying_type_t<T>>(v);
        Append<std::underlying_type_t<T>>(&number, format, out);
    } else if constexpr (std::is_pointer_v<T>) {
        static_assert(std::is_pointer_v<T> && false, "Format: pass a pointer's pointee, or a const char* string");
    } else {
        static_assert(std::is_enum_v<T> && false,
                      "Format: the type has no ToText(const T&) overload and no ToString() member");
    }
}

template <typename T>
Arg MakeArg(const T& v) {
    return Arg{&v, &Append<T>};
}

}  // namespace format_detail

template <typename... Args>
std::string Format(std::string_view fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return format_detail::FormatArgs(fmt, nullptr, 0);
    } else {
        const format_detail::Arg list[] = {format_detail::MakeArg(args)...};
        return format_detail::FormatArgs(fmt, list, sizeof...(Args));
    }
}

}  // namespace platform
