/*
 * Expands a composite format string in a single left-to-right pass, copying literal text and
 * replacing each brace item with the text of its argument. For an item, FormatArgs parses index,
 * alignment and format, then calls the argument's type-erased append function into a scratch
 * string, which it pads and adds to the output. Malformed input leaves through Fail, which throws,
 * so the caller never receives a partial result.
 */
#include "platform/text/format.h"

namespace platform::format_detail {

namespace {

// These limits also keep ReadNumber from overflowing: a value within the limit, times ten plus a
// digit, still fits an int.
constexpr int kMaxIndex = 1'000'000;
constexpr int kMaxAlignment = 100'000;

[[noreturn]] void Fail(std::string_view fmt, std::size_t at, const std::string& what) {
    throw FormatError("Format: " + what + " at position " + std::to_string(at) + " in \"" + std::string(fmt) + "\"");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Advances i past the digits. Callers check for a first digit beforehand, because with none this
// would return 0 as if it had been written.
int ReadNumber(std::string_view fmt, std::size_t& i, int limit, const char* what) {
    const std::size_t start = i;
    int value = 0;
    while (i < fmt.size() && IsDigit(fmt[i])) {
        value = value * 10 + (fmt[i] - '0');
        if (value > limit) Fail(fmt, start, std::string(what) + " is too large");
        ++i;
    }
    return value;
}

void SkipSpaces(std::string_view fmt, std::size_t& i) {
    while (i < fmt.size() && fmt[i] == ' ') ++i;
}

}  // namespace

std::string FormatArgs(std::string_view fmt, const Arg* args, std::size_t count) {
    std::string out;
    out.reserve(fmt.size() + 16 * count);
    std::string item;  // the text of one argument, before alignment
    std::string itemFormat;
    for (std::size_t i = 0; i < fmt.size();) {
        const char c = fmt[i];
        // Outside an item a closing brace is valid only as a doubled pair, as pairs inside items
        // are consumed further down.
        if (c == '}') {
            if (i + 1 < fmt.size() && fmt[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            Fail(fmt, i, "a '}' that closes nothing (write \"}}\" for a brace)");
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        const std::size_t itemStart = i;
        ++i;
        if (i >= fmt.size() || !IsDigit(fmt[i]))
            Fail(fmt, itemStart, "a '{' without an argument index (write \"{{\" for a brace)");
        const int index = ReadNumber(fmt, i, kMaxIndex, "an argument index");
        SkipSpaces(fmt, i);
        int alignment = 0;
        if (i < fmt.size() && fmt[i] == ',') {
            ++i;
            SkipSpaces(fmt, i);
            const bool left = i < fmt.size() && fmt[i] == '-';
            if (left) ++i;
            if (i >= fmt.size() || !IsDigit(fmt[i])) Fail(fmt, itemStart, "an alignment without a number");
            alignment = ReadNumber(fmt, i, kMaxAlignment, "an alignment");
            if (left) alignment = -alignment;
            SkipSpaces(fmt, i);
        }
        // The buffer is shared by all items, so without clearing, an item with no format would
        // inherit the previous one's.
        itemFormat.clear();
        if (i < fmt.size() && fmt[i] == ':') {
            ++i;
            while (i < fmt.size()) {
                if (fmt[i] == '}') {
                    // A doubled brace is taken as an escape before a single one can close the
                    // item. "{0:F2}}}" therefore has the format "F2}" and is closed by the last
                    // brace.
                    if (i + 1 < fmt.size() && fmt[i + 1] == '}') {
                        itemFormat.push_back('}');
                        i += 2;
                        continue;
                    }
                    break;
                }
                if (fmt[i] == '{') {
                    if (i + 1 < fmt.size() && fmt[i + 1] == '{') {
                        itemFormat.push_back('{');
                        i += 2;
                        continue;
                    }
                    Fail(fmt, i, "a '{' inside a format item");
                }
                itemFormat.push_back(fmt[i++]);
            }
        }
        // Catches both the end of the string and stray characters after the index or alignment,
        // such as "{0 x}".
        if (i >= fmt.size() || fmt[i] != '}') Fail(fmt, itemStart, "an unclosed '{'");
        ++i;
        // The index is checked only after the item has parsed, so a syntax error is reported ahead
        // of a missing argument.
        if (static_cast<std::size_t>(index) >= count)
            Fail(fmt, itemStart,
                 "argument index " + std::to_string(index) + " is out of range (" + std::to_string(count) +
                     (count == 1 ? " argument)" : " arguments)"));
        item.clear();
        args[index].append(args[index].value, itemFormat, item);
        const int width = alignment < 0 ? -alignment : alignment;
        // The alignment width is compared with Utf16Length, not with the byte count of the string.
        const std::size_t length = Utf16Length(item);
        // Comparing first avoids unsigned wrap-around. Width 6 and length 4 give 2 spaces; a text
        // longer than the width gets none and is not cut.
        const std::size_t pad = static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
        if (alignment > 0) out.append(pad, ' ');
        out += item;
        if (alignment < 0) out.append(pad, ' ');
    }
    return out;
}

// Strings, bools and chars ignore the format, so "{0:F2}" with a string prints it unchanged.
void AppendString(std::string_view s, std::string_view, std::string& out) { out += s; }
void AppendBool(bool b, std::string_view, std::string& out) { out += b ? "True" : "False"; }
void AppendChar(char c, std::string_view, std::string& out) { out.push_back(c); }

}  // namespace platform::format_detail
