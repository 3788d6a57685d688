/*
 * Turns numbers, booleans, dates and time spans into fixed English text and back, with results
 * that do not vary with the C locale. The parsers use ASCII-only helpers and write the caller's
 * result only after the whole text has been accepted. Date parsers mostly move a Cursor over the
 * text, collect plain integers and hand them to DateTime::TryCreate, whose refusal makes the parse
 * fail. Custom and standard date patterns meet in FormatDateCustom, since a one-letter pattern is
 * first expanded into a full one. Time spans have their own pattern loop but share the padding and
 * fraction helpers.
 */
#include "platform/text/culture.h"

#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/text/format_error.h"
#include "platform/text/number_format.h"

namespace platform {

namespace {

// Indexed by the numeric value of DayOfWeek, so Sunday must stay at 0. DayFromName returns the
// same index, and the HTTP parsers compare it with DayOfWeek().
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kDayAbbr[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// January is at index 0, so users of both month tables subtract 1 from a 1-based month.
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kMonthAbbr[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// These tests compare character ranges directly, so they ignore the locale and accept negative
// char values, which the <cctype> functions do not allow.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Adding 32 maps ASCII 'A'..'Z' to 'a'..'z'. Other bytes, including those of UTF-8 sequences, pass
// through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Returns a narrower view of the same characters without copying, so the result lives only as long
// as the caller's text. Text made of white space alone becomes an empty view.
std::string_view TrimSpace(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// [ws][sign]digits[ws] into a magnitude; false on anything else or beyond 2^64-1.
bool ParseIntegerText(std::string_view text, bool& negative, std::uint64_t& magnitude) {
    std::string_view s = TrimSpace(text);
    // The sign is reported apart from the magnitude because the callers have different limits for
    // negative values. It is written even when the parse later fails, while magnitude is not.
    negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Catches empty text as well as a lone sign, which would otherwise pass the loop and read as
    // zero.
    if (s.empty()) return false;
    std::uint64_t value = 0;
    for (char c : s) {
        if (!IsDigit(c)) return false;
        // Tests before multiplying, because unsigned overflow would wrap silently. With value
        // 1844674407370955161 the digit 5 still fits and gives 2^64-1, while the digit 6 lowers
        // the bound to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - static_cast<std::uint64_t>(c - '0')) / 10) return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    magnitude = value;
    return true;
}

// Reads the double grammar into a plain "[-]digits.digitsE[-]digits" text for strtod, so that no
// locale, hex or "inf" spelling of the C library leaks in.
bool NormaliseDoubleText(std::string_view text, std::string& plain, bool& special, double& specialValue) {
    std::string_view s = TrimSpace(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    special = false;
    // The words are compared after the sign has been removed, so "+Infinity" and "-infinity" both
    // work. A sign before "NaN" is accepted and dropped.
    if (EqualsNoCase(s, "Infinity")) {
        special = true;
        specialValue = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (EqualsNoCase(s, "NaN")) {
        special = true;
        specialValue = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    plain.clear();
    if (negative) plain.push_back('-');
    std::size_t i = 0;
    // Counts digits on both sides of the point, so ".5" and "5." are accepted but a lone "." is
    // not.
    int digits = 0;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            plain.push_back(s[i]);
            ++digits;
        } else if (s[i] == ',' && digits > 0) {
            // Group sizes are not checked: "1,234" and "12,34" both read as 1234. A comma before
            // the first digit ends the loop instead and makes the parse fail, and commas after the
            // point are not skipped.
            continue;  // group separator
        } else {
            break;
        }
    }
    if (i < s.size() && s[i] == '.') {
        plain.push_back('.');
        for (++i; i < s.size() && IsDigit(s[i]); ++i) {
            plain.push_back(s[i]);
            ++digits;
        }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        plain.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain.push_back(s[i++]);
        int expDigits = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i, ++expDigits) plain.push_back(s[i]);
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused here.
        if (expDigits == 0) return false;
    }
    // Anything left over, such as a unit or a second point, makes the text invalid.
    return i == s.size();
}

bool ParseDoubleText(std::string_view text, double& out) {
    std::string plain;
    bool special = false;
    double specialValue = 0;
    if (!NormaliseDoubleText(text, plain, special, specialValue)) return false;
    if (special) {
        out = specialValue;
        return true;
    }
    // strtod reads the C locale's decimal point; swap ours for it should anyone have called setlocale.
    const char* point = std::localeconv()->decimal_point;
    // The normalised text has at most one '.', so replacing the first one is enough. The locale's
    // point may be longer than one byte, which is why replace is used rather than assigning a
    // character.
    if (point && point[0] != '.' && point[0] != '\0') {
        const std::size_t at = plain.find('.');
        if (at != std::string::npos) plain.replace(at, 1, point);
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(plain.c_str(), &end);
    // strtod stops at the first character it cannot use, so reaching the end of the buffer proves
    // that the whole number was read.
    if (end != plain.c_str() + plain.size()) return false;
    // An infinity here can only come from a number too large for double, because the word
    // "Infinity" has already returned above. Numbers too small to represent are not refused and
    // come out as zero or a subnormal value.
    if (std::isinf(value)) return false;  // overflow
    out = value;
    return true;
}

// Writes exactly two digits and drops any hundreds, so callers pass values in 0..99.
void Append2(std::string& out, int v) {
    out.push_back(static_cast<char>('0' + (v / 10) % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

// width is a minimum: 42 with width 4 gives "0042", but 12345 with width 4 stays whole. Values
// must not be negative, since the zeros would go before the minus sign.
void AppendPadded(std::string& out, std::int64_t v, int width) {
    std::string digits = std::to_string(v);
    for (int i = static_cast<int>(digits.size()); i < width; ++i) out.push_back('0');
    out += digits;
}

// ---- date pattern formatting ----

int RepeatCount(std::string_view p, std::size_t i) {
    std::size_t j = i;
    while (j < p.size() && p[j] == p[i]) ++j;
    return static_cast<int>(j - i);
}

// Expands a one-letter pattern into a custom one for FormatDateCustom. An empty result means the
// letter is unknown, which FormatDateTime turns into an exception.
std::string_view StandardDatePattern(char c) {
    switch (c) {
        case 'd': return "MM/dd/yyyy";
        case 'D': return "dddd, dd MMMM yyyy";
        case 'f': return "dddd, dd MMMM yyyy HH:mm";
        case 'F': return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'g': return "MM/dd/yyyy HH:mm";
        case 'G': return "MM/dd/yyyy HH:mm:ss";
        case 'm':
        case 'M': return "MMMM dd";
        case 'o':
        case 'O': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
        case 'r':
        case 'R': return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
        case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case 't': return "HH:mm";
        case 'T': return "HH:mm:ss";
        case 'u': return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case 'U': return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'y':
        case 'Y': return "yyyy MMMM";
        default: return {};
    }
}

// Style follows the number of 'z' letters: 1 writes the hour unpadded, 2 pads it, and 3 adds the
// minutes. An offset of -330 minutes gives "-5", "-05" and "-05:30".
void AppendOffset(std::string& out, std::int64_t offsetTicks, int style) {
    const bool negative = offsetTicks < 0;
    // The sign is taken off before dividing, so hours and minutes come from one positive number
    // and the sign is written once.
    const std::int64_t minutes = (negative ? -offsetTicks : offsetTicks) / TimeSpan::TicksPerMinute;
    out.push_back(negative ? '-' : '+');
    const int h = static_cast<int>(minutes / 60);
    if (style == 1) {
        out += std::to_string(h);
    } else {
        Append2(out, h);
        if (style >= 3) {
            out.push_back(':');
            Append2(out, static_cast<int>(minutes % 60));
        }
    }
}

std::int64_t LocalOffsetTicks(const DateTime& value) {
    if (value.Kind() == DateTimeKind::Utc) return 0;
    // The offset is the value's own clock reading minus its UTC reading, so it is positive east of
    // UTC and is the offset for that particular date.
    return value.Ticks() - value.ToUniversalTime().Ticks();
}

// fractionTicks is the part below one second, 0..9999999, which is seven decimal digits. Count
// must be at most 7.
void AppendFractionDigits(std::string& out, std::int64_t fractionTicks, int count, bool trim) {
    std::int64_t v = fractionTicks;
    // Each division drops one low digit, so the fraction is cut, not rounded: 1239999 with count 3
    // gives "123".
    for (int i = count; i < 7; ++i) v /= 10;
    std::string digits;
    AppendPadded(digits, v, count);
    if (trim) {
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        // When trimming leaves nothing, the point already written is removed too, so "ss.FFF"
        // gives "05" and not "05." on a whole second.
        if (digits.empty()) {
            if (!out.empty() && out.back() == '.') out.pop_back();
            return;
        }
    }
    out += digits;
}

[[noreturn]] void BadPattern(std::string_view pattern, const char* why) {
    throw FormatError("Format: date pattern \"" + std::string(pattern) + "\" " + why);
}

// Takes one run of equal letters per pass. Here n starts as the run length and ends as the number
// of pattern characters used; the branches that set it again do so because they consume a
// different amount.
void FormatDateCustom(const DateTime& value, std::string_view p, std::string& out) {
    const int year = value.Year(), month = value.Month(), day = value.Day();
    const int hour = value.Hour();
    const std::int64_t fraction = value.Ticks() % TimeSpan::TicksPerSecond;
    for (std::size_t i = 0; i < p.size();) {
        char c = p[i];
        int n = RepeatCount(p, i);
        if (c == '%') {
            // '%' makes the next character stand alone, so "%d" is the day number even though "d"
            // by itself is a standard pattern. A final '%' or "%%" has nothing to act on and
            // throws.
            if (i + 1 >= p.size() || p[i + 1] == '%') BadPattern(p, "has a '%' with nothing to apply to");
            ++i;
            c = p[i];
            // Only the character after '%' is taken, so "%dd" writes the unpadded day and then
            // reads the second 'd' as a new specifier.
            n = 1;
        }
        switch (c) {
            case 'd':
                if (n == 1) out += std::to_string(day);
                else if (n == 2) Append2(out, day);
                else
                    out += n == 3 ? kDayAbbr[static_cast<int>(value.DayOfWeek())]
                                  : kDayNames[static_cast<int>(value.DayOfWeek())];
                break;
            case 'M':
                if (n == 1) out += std::to_string(month);
                else if (n == 2) Append2(out, month);
                else out += n == 3 ? kMonthAbbr[month - 1] : kMonthNames[month - 1];
                break;
            case 'y':
                if (n == 1) out += std::to_string(year % 100);
                else if (n == 2) Append2(out, year % 100);
                else AppendPadded(out, year, n);
                break;
            case 'h': {
                // Maps 0 and 12 to 12 and 13..23 to 1..11, so midnight is 12 AM and noon is 12 PM.
                const int h12 = hour % 12 == 0 ? 12 : hour % 12;
                if (n == 1) out += std::to_string(h12);
                else Append2(out, h12);
                break;
            }
            case 'H':
                if (n == 1) out += std::to_string(hour);
                else Append2(out, hour);
                break;
            case 'm':
                if (n == 1) out += std::to_string(value.Minute());
                else Append2(out, value.Minute());
                break;
            case 's':
                if (n == 1) out += std::to_string(value.Second());
                else Append2(out, value.Second());
                break;
            case 'f':
            case 'F':
                if (n > 7) BadPattern(p, "asks for more than 7 fraction digits");
                AppendFractionDigits(out, fraction, n, c == 'F');
                break;
            case 't':
                if (n == 1) out.push_back(hour < 12 ? 'A' : 'P');
                else out += hour < 12 ? "AM" : "PM";
                break;
            case 'K':
                // An Unspecified value writes nothing, since its zone is unknown. Setting n to 1
                // afterwards makes each further 'K' a specifier of its own.
                if (value.Kind() == DateTimeKind::Utc) out.push_back('Z');
                else if (value.Kind() == DateTimeKind::Local) AppendOffset(out, LocalOffsetTicks(value), 3);
                n = 1;
                break;
            case 'z': AppendOffset(out, LocalOffsetTicks(value), n > 3 ? 3 : n); break;
            case 'g': out += "A.D."; break;
            case '\'':
            case '"': {
                // Searches for the same kind of quote that opened the literal, so the other kind
                // may appear inside it.
                const std::size_t close = p.find(c, i + 1);
                if (close == std::string_view::npos) BadPattern(p, "has an unclosed quote");
                out.append(p.substr(i + 1, close - i - 1));
                // Counts both quotes and the text between them. The run length must be replaced
                // here, because an empty literal such as '' is itself a run of two.
                n = static_cast<int>(close - i + 1);
                break;
            }
            case '\\':
                if (i + 1 >= p.size()) BadPattern(p, "ends with a lone backslash");
                out.push_back(p[i + 1]);
                n = 2;
                break;
            default:
                // Characters without a meaning are copied as they are, including ':', '/', spaces
                // and unknown letters.
                out.push_back(c);
                n = 1;
                break;
        }
        i += static_cast<std::size_t>(n);
    }
}

// ---- lenient date parsing ----

struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    bool AtEnd() const { return i >= s.size(); }
    // Returns '\0' at the end so that comparisons with real characters simply fail there. AtEnd is
    // the dependable test, as the text itself could contain '\0'.
    char Peek() const { return i < s.size() ? s[i] : '\0'; }
    bool Eat(char c) {
        if (Peek() != c) return false;
        ++i;
        return true;
    }
    bool EatNoCase(char c) {
        if (AtEnd() || Lower(s[i]) != Lower(c)) return false;
        ++i;
        return true;
    }
    int SkipSpaces() {
        int n = 0;
        while (!AtEnd() && IsSpace(s[i])) ++i, ++n;
        return n;
    }
    // minDigits..maxDigits decimal digits.
    bool Number(int minDigits, int maxDigits, int& value, int* count = nullptr) {
        int n = 0;
        int v = 0;
        while (n < maxDigits && !AtEnd() && IsDigit(s[i])) {
            // maxDigits bounds this sum. Callers pass at most 4, so it cannot overflow an int.
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        if (n < minDigits) return false;
        if (n == maxDigits && !AtEnd() && IsDigit(s[i])) return false;  // too many digits
        // Value and count are written on success only.
        value = v;
        if (count) *count = n;
        return true;
    }
    std::string_view Word() {
        const std::size_t start = i;
        while (!AtEnd() && IsAlpha(s[i])) ++i;
        return s.substr(start, i - start);
    }
    // Up to seven fraction digits as ticks; further digits are read and dropped.
    bool FractionTicks(std::int64_t& ticks) {
        int n = 0;
        std::int64_t v = 0;
        while (!AtEnd() && IsDigit(s[i])) {
            if (n < 7) {
                v = v * 10 + (s[i] - '0');
                ++n;
            }
            ++i;
        }
        if (n == 0) return false;
        // Scales a short fraction up to seven digits: "5" becomes 5000000 ticks and "25" becomes
        // 2500000.
        for (int k = n; k < 7; ++k) v *= 10;
        ticks = v;
        return true;
    }
};

int TwoDigitYear(int yy) { return yy <= 49 ? 2000 + yy : 1900 + yy; }

int MonthFromName(std::string_view name) {
    for (int m = 0; m < 12; ++m)
        if (EqualsNoCase(name, kMonthAbbr[m]) || EqualsNoCase(name, kMonthNames[m])) return m + 1;
    // Zero is free to mean "unknown" because months count from 1. DayFromName uses -1 for this,
    // since 0 is Sunday.
    return 0;
}

int DayFromName(std::string_view name) {
    for (int d = 0; d < 7; ++d)
        if (EqualsNoCase(name, kDayAbbr[d]) || EqualsNoCase(name, kDayNames[d])) return d;
    return -1;
}

// H:mm[:ss[.fffffff]]
bool ParseClock(Cursor& c, int& hour, int& minute, int& second, std::int64_t& fraction) {
    second = 0;
    fraction = 0;
    // Only the digit counts are checked here. Hours, minutes and seconds reach TryCreate
    // unchanged, except where ParseUsDate first applies its AM/PM rule.
    if (!c.Number(1, 2, hour) || !c.Eat(':') || !c.Number(1, 2, minute)) return false;
    if (c.Eat(':')) {
        if (!c.Number(1, 2, second)) return false;
        if (c.Eat('.') && !c.FractionTicks(fraction)) return false;
    }
    return true;
}

bool Build(int year, int month, int day, int hour, int minute, int second, std::int64_t fraction, DateTimeKind kind,
           DateTime& out) {
    DateTime base;
    if (!DateTime::TryCreate(year, month, day, hour, minute, second, 0, kind, base)) return false;
    // The fraction is added as ticks after creation, which keeps all seven digits that
    // FractionTicks can deliver.
    out = base.AddTicks(fraction);
    return true;
}

// "+hh:mm", "+hhmm", "+hh" into ticks east of UTC.
bool ParseNumericOffset(Cursor& c, std::int64_t& offsetTicks) {
    const char sign = c.Peek();
    if (sign != '+' && sign != '-') return false;
    ++c.i;
    int hh = 0, mm = 0, digits = 0, value = 0;
    // Reading up to four digits at once covers both spellings: "+0530" gives 530 with four digits,
    // while "+05:30" stops at the colon with two. Three digits would be ambiguous and are refused.
    if (!c.Number(2, 4, value, &digits) || digits == 3) return false;
    if (digits == 4) {
        hh = value / 100;
        mm = value % 100;
    } else {
        hh = value;
        if (c.Eat(':') && !c.Number(2, 2, mm)) return false;
    }
    if (hh > 14 || mm > 59) return false;
    // "+0530" becomes 330 minutes of ticks and "-0530" the same amount below zero. Callers
    // subtract the result from the written time to get UTC.
    offsetTicks = (hh * 60 + mm) * TimeSpan::TicksPerMinute * (sign == '-' ? -1 : 1);
    return true;
}

bool ParseIsoDate(Cursor& c, DateTime& out) {
    int year = 0, month = 0, day = 0;
    if (!c.Number(4, 4, year) || !c.Eat('-') || !c.Number(1, 2, month) || !c.Eat('-') || !c.Number(1, 2, day))
        return false;
    int hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
    std::int64_t offset = 0;
    // A 'T' must be followed by a clock time. Spaces call for one only if more text comes after
    // them.
    if (c.EatNoCase('T') || (c.SkipSpaces() > 0 && !c.AtEnd())) {
        if (!ParseClock(c, hour, minute, second, fraction)) return false;
        // A zone is looked for only straight after a clock time, so a date alone followed by "Z"
        // fails the end check below.
        if (c.EatNoCase('Z')) {
            kind = DateTimeKind::Utc;
        } else if (c.Peek() == '+' || c.Peek() == '-') {
            if (!ParseNumericOffset(c, offset)) return false;
            kind = DateTimeKind::Utc;
        }
    }
    c.SkipSpaces();
    if (!c.AtEnd()) return false;
    DateTime result;
    if (!Build(year, month, day, hour, minute, second, fraction, kind, result)) return false;
    // Moves the written time to UTC: 12:00+02:00 is stored as 10:00. An offset of zero needs no
    // move, as result already has kind Utc.
    out = offset != 0 ? DateTime(result.Ticks() - offset, DateTimeKind::Utc) : result;
    return true;
}

// The month comes first, so "03/04/2024" is the 4th of March. The year has two or four digits.
bool ParseUsDate(Cursor& c, DateTime& out) {
    int month = 0, day = 0, year = 0, yearDigits = 0;
    if (!c.Number(1, 2, month) || !c.Eat('/') || !c.Number(1, 2, day) || !c.Eat('/') ||
        !c.Number(2, 4, year, &yearDigits) || yearDigits == 3)
        return false;
    if (yearDigits == 2) year = TwoDigitYear(year);
    int hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0;
    if (c.SkipSpaces() > 0 && !c.AtEnd()) {
        if (!ParseClock(c, hour, minute, second, fraction)) return false;
        c.SkipSpaces();
        if (c.EatNoCase('A') || c.EatNoCase('P')) {
            // Looks back at the letter that was just consumed to tell A from P.
            const bool pm = Lower(c.s[c.i - 1]) == 'p';
            if (!c.EatNoCase('M')) return false;
            if (hour < 1 || hour > 12) return false;
            // Taking hour % 12 first makes 12 AM hour 0 and 12 PM hour 12, while 1 PM becomes 13.
            // The range check above keeps mixtures such as "13:00 PM" out.
            hour = hour % 12 + (pm ? 12 : 0);
        }
    }
    c.SkipSpaces();
    if (!c.AtEnd()) return false;
    return Build(year, month, day, hour, minute, second, fraction, DateTimeKind::Unspecified, out);
}

}  // namespace

// ---- numbers ----

std::string FormatInt(std::int64_t value) { return std::to_string(value); }
std::string FormatULong(std::uint64_t value) { return std::to_string(value); }
std::string FormatDouble(double value) { return FormatFloating(value, {}, false); }
std::string FormatFloat(float value) { return FormatFloating(static_cast<double>(value), {}, true); }
std::string FormatBool(bool value) { return value ? "True" : "False"; }

bool TryParseInt(std::string_view text, std::int32_t& out) {
    std::int64_t wide = 0;
    // Parses at 64 bits and then checks the narrower range, so both types accept the same grammar.
    if (!TryParseLong(text, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
    out = static_cast<std::int32_t>(wide);
    return true;
}

bool TryParseLong(std::string_view text, std::int64_t& out) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!ParseIntegerText(text, negative, magnitude)) return false;
    if (negative) {
        // The negative side reaches one further than the positive: 2^63 is allowed here but not
        // below.
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return false;
        // 2^63 does not fit in a signed 64-bit integer, so it cannot be converted and then negated
        // like the others. INT64_MIN is returned directly.
        out =
            magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    } else {
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return false;
        out = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

bool TryParseULong(std::string_view text, std::uint64_t& out) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!ParseIntegerText(text, negative, magnitude)) return false;
    if (negative && magnitude != 0) return false;  // "-0" is still zero
    out = magnitude;
    return true;
}

bool TryParseDouble(std::string_view text, double& out) { return ParseDoubleText(text, out); }

bool TryParseFloat(std::string_view text, float& out) {
    double wide = 0;
    if (!ParseDoubleText(text, wide)) return false;
    // Infinity and NaN skip this block and convert directly. Finite values beyond FLT_MAX are
    // settled here, because a plain cast is not defined for values outside float's range.
    if (std::isfinite(wide) && std::fabs(wide) > static_cast<double>(FLT_MAX)) {
        // Up to half a unit beyond FLT_MAX still rounds down to it; past that the float overflows.
        constexpr double limit = 3.4028235677973366e38;
        // The limit itself is refused, since a tie at that point rounds away from FLT_MAX.
        // "3.4028235e38" lies slightly above FLT_MAX and yields FLT_MAX, while "3.5e38" gives
        // false.
        if (std::fabs(wide) >= limit) return false;
        out = wide < 0 ? -FLT_MAX : FLT_MAX;
        return true;
    }
    out = static_cast<float>(wide);
    return true;
}

bool TryParseBool(std::string_view text, bool& out) {
    const std::string_view s = TrimSpace(text);
    if (EqualsNoCase(s, "true")) {
        out = true;
        return true;
    }
    if (EqualsNoCase(s, "false")) {
        out = false;
        return true;
    }
    return false;
}

// ---- dates ----

std::string FormatGeneralDateTime(const DateTime& value) {
    std::string out;
    // 19 is the length of "MM/dd/yyyy HH:mm:ss" with a four-digit year.
    out.reserve(19);
    Append2(out, value.Month());
    out.push_back('/');
    Append2(out, value.Day());
    out.push_back('/');
    AppendPadded(out, value.Year(), 4);
    out.push_back(' ');
    Append2(out, value.Hour());
    out.push_back(':');
    Append2(out, value.Minute());
    out.push_back(':');
    Append2(out, value.Second());
    return out;
}

std::string FormatShortDate(const DateTime& value) {
    std::string out;
    Append2(out, value.Month());
    out.push_back('/');
    Append2(out, value.Day());
    out.push_back('/');
    AppendPadded(out, value.Year(), 4);
    return out;
}

std::string FormatDateTime(const DateTime& value, std::string_view pattern) {
    std::string out;
    if (pattern.empty()) return FormatGeneralDateTime(value);
    // A single character is always looked up as a standard pattern, so "d" gives the short date
    // and "%d" the day number.
    if (pattern.size() == 1) {
        const std::string_view standard = StandardDatePattern(pattern[0]);
        if (standard.empty()) BadPattern(pattern, "is not a standard date pattern (use \"%x\" for one specifier)");
        // Only 'U' converts the value first. The 'r', 'R' and 'u' patterns print "GMT" or "Z"
        // after the fields as they stand, so the caller must pass a value that is already in UTC.
        FormatDateCustom(pattern[0] == 'U' ? value.ToUniversalTime() : value, standard, out);
        return out;
    }
    FormatDateCustom(value, pattern, out);
    return out;
}

bool TryParseDateTime(std::string_view text, DateTime& out) {
    Cursor c{TrimSpace(text)};
    // Four digits and a dash select the ISO form; other texts go to the month-first form. The
    // choice is final, with no second attempt if the selected parser fails.
    if (c.s.size() >= 5 && IsDigit(c.s[0]) && IsDigit(c.s[1]) && IsDigit(c.s[2]) && IsDigit(c.s[3]) && c.s[4] == '-')
        return ParseIsoDate(c, out);
    return ParseUsDate(c, out);
}

bool TryParseHttpDate(std::string_view text, DateTime& utc) {
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    const std::string_view s = text;
    // The length is tested first, which makes the fixed positions below valid to read. White space
    // around the text is not trimmed, and "GMT" must be in capitals.
    if (s.size() != 29 || s[3] != ',' || s[4] != ' ' || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' || s[19] != ':' ||
        s[22] != ':' || s[25] != ' ' || s.substr(26) != "GMT")
        return false;
    // Reads two digits at a fixed position. The year is read as two such pairs: "19" and "94" give
    // 19 * 100 + 94 = 1994.
    auto two = [&](std::size_t at, int& v) {
        if (!IsDigit(s[at]) || !IsDigit(s[at + 1])) return false;
        v = (s[at] - '0') * 10 + (s[at + 1] - '0');
        return true;
    };
    int day = 0, hour = 0, minute = 0, second = 0, hi = 0, lo = 0;
    if (!two(5, day) || !two(12, hi) || !two(14, lo) || !two(17, hour) || !two(20, minute) || !two(23, second))
        return false;
    const int month = MonthFromName(s.substr(8, 3));
    const int weekday = DayFromName(s.substr(0, 3));
    if (month == 0 || weekday < 0) return false;
    DateTime result;
    if (!DateTime::TryCreate(hi * 100 + lo, month, day, hour, minute, second, 0, DateTimeKind::Utc, result))
        return false;
    // A real date with the wrong day name is refused, and utc is still unchanged at this point.
    if (static_cast<int>(result.DayOfWeek()) != weekday) return false;
    utc = result;
    return true;
}

bool TryParseHttpDateGeneral(std::string_view text, DateTime& utc) {
    Cursor c{TrimSpace(text)};
    int weekday = -1;
    if (IsAlpha(c.Peek())) {
        const std::size_t mark = c.i;
        const std::string_view word = c.Word();
        weekday = DayFromName(word);
        if (weekday < 0) {
            // The word may have been a month, as in "Nov  6 08:49:37 1994", so it is put back for
            // the branch below. Weekday stays -1, which turns off the day name check.
            c.i = mark;  // no day name: asctime without it, or a bare month
        } else {
            // The comma is optional here, because asctime has none after the day name.
            c.Eat(',');
            c.SkipSpaces();
        }
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, yearDigits = 0;
    std::int64_t fraction = 0;
    // A digit at this point means that the day comes before the month; otherwise the text must
    // begin with a month name.
    if (IsDigit(c.Peek())) {
        // RFC 1123 "06 Nov 1994 08:49:37 GMT" or RFC 850 "06-Nov-94 08:49:37 GMT"
        if (!c.Number(1, 2, day)) return false;
        const bool dashed = c.Eat('-');
        if (!dashed && c.SkipSpaces() == 0) return false;
        month = MonthFromName(c.Word());
        if (month == 0) return false;
        // The second separator must match the first, so "06-Nov 94" is refused.
        if (dashed ? !c.Eat('-') : c.SkipSpaces() == 0) return false;
        if (!c.Number(2, 4, year, &yearDigits) || yearDigits == 3) return false;
        if (c.SkipSpaces() == 0 || !ParseClock(c, hour, minute, second, fraction)) return false;
    } else {
        // asctime "Nov  6 08:49:37 1994"
        month = MonthFromName(c.Word());
        if (month == 0 || c.SkipSpaces() == 0 || !c.Number(1, 2, day) || c.SkipSpaces() == 0 ||
            !ParseClock(c, hour, minute, second, fraction) || c.SkipSpaces() == 0 ||
            !c.Number(2, 4, year, &yearDigits) || yearDigits == 3)
            return false;
    }
    if (yearDigits == 2) year = TwoDigitYear(year);
    std::int64_t offset = 0;
    c.SkipSpaces();
    // With nothing left, offset stays 0 and the time is taken as GMT.
    if (!c.AtEnd()) {
        if (c.Peek() == '+' || c.Peek() == '-') {
            if (!ParseNumericOffset(c, offset)) return false;
        } else {
            // The word is empty when the next character is not a letter, and then matches none of
            // the names. Text after the zone, as in "GMT+2", fails the end check below.
            const std::string_view zone = c.Word();
            if (!EqualsNoCase(zone, "GMT") && !EqualsNoCase(zone, "UTC") && !EqualsNoCase(zone, "UT") &&
                !EqualsNoCase(zone, "Z"))
                return false;
        }
        c.SkipSpaces();
        if (!c.AtEnd()) return false;
    }
    DateTime result;
    if (!Build(year, month, day, hour, minute, second, fraction, DateTimeKind::Utc, result)) return false;
    // The day name is compared before the offset is applied, because it belongs to the date as
    // written, which may differ from the UTC date.
    if (weekday >= 0 && static_cast<int>(result.DayOfWeek()) != weekday) return false;
    utc = DateTime(result.Ticks() - offset, DateTimeKind::Utc);
    return true;
}

std::string FormatHttpDate(const DateTime& value) {
    // Only Local values are converted. An Unspecified value is printed as if it were already UTC.
    const DateTime utc = value.Kind() == DateTimeKind::Local ? value.ToUniversalTime() : value;
    std::string out;
    FormatDateCustom(utc, "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'", out);
    return out;
}

// ---- time spans ----

std::string FormatTimeSpan(const TimeSpan& value) { return FormatTimeSpan(value, "c"); }

std::string FormatTimeSpan(const TimeSpan& value, std::string_view pattern) {
    // Work on the magnitude in unsigned ticks so that TimeSpan::MinValue() has one too.
    const bool negative = value.ticks < 0;
    // Inverting the bits and adding 1 negates in unsigned arithmetic, where the smallest value
    // does not overflow: -2^63 gives 2^63.
    const std::uint64_t ticks =
        negative ? ~static_cast<std::uint64_t>(value.ticks) + 1 : static_cast<std::uint64_t>(value.ticks);
    const std::uint64_t days = ticks / TimeSpan::TicksPerDay;
    const int hours = static_cast<int>(ticks / TimeSpan::TicksPerHour % 24);
    const int minutes = static_cast<int>(ticks / TimeSpan::TicksPerMinute % 60);
    const int seconds = static_cast<int>(ticks / TimeSpan::TicksPerSecond % 60);
    const std::int64_t fraction = static_cast<std::int64_t>(ticks % TimeSpan::TicksPerSecond);
    std::string out;
    // An empty pattern acts as "c". For 1 day, 2:03:04.5, "c" gives "1.02:03:04.5000000", "g"
    // gives "1:2:03:04.5" and "G" gives "1:02:03:04.5000000".
    if (pattern.empty() || pattern == "c" || pattern == "t" || pattern == "T" || pattern == "g" || pattern == "G") {
        const bool general = pattern == "g" || pattern == "G";
        if (negative) out.push_back('-');
        // "G" writes the days and the fraction even when they are zero; the other standard forms
        // leave them out.
        if (pattern == "G") {
            out += std::to_string(days);
            out.push_back(':');
        } else if (days > 0) {
            out += std::to_string(days);
            out.push_back(general ? ':' : '.');
        }
        if (pattern == "g") out += std::to_string(hours);
        else Append2(out, hours);
        out.push_back(':');
        Append2(out, minutes);
        out.push_back(':');
        Append2(out, seconds);
        if (pattern == "G") {
            out.push_back('.');
            AppendFractionDigits(out, fraction, 7, false);
        } else if (fraction != 0) {
            out.push_back('.');
            AppendFractionDigits(out, fraction, 7, pattern == "g");
        }
        return out;
    }
    auto bad = [&](const char* why) {
        throw FormatError("Format: time span pattern \"" + std::string(pattern) + "\" " + why);
    };
    // The sign is not written for custom patterns, so minus one hour with "hh" gives "01". A
    // caller that needs the sign must add it.
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        int n = RepeatCount(pattern, i);
        if (c == '%') {
            if (i + 1 >= pattern.size()) bad("has a '%' with nothing to apply to");
            c = pattern[++i];
            n = 1;
        }
        switch (c) {
            case 'd':
                if (n > 8) bad("has more than 8 'd'");
                // The number of letters is a minimum width: 3 days with "ddd" gives "003", and
                // larger counts are not cut.
                AppendPadded(out, static_cast<std::int64_t>(days), n);
                break;
            case 'h':
            case 'm':
            case 's': {
                if (n > 2) bad("repeats an hour, minute or second specifier more than twice");
                const int v = c == 'h' ? hours : (c == 'm' ? minutes : seconds);
                if (n == 1) out += std::to_string(v);
                else Append2(out, v);
                break;
            }
            case 'f':
            case 'F':
                if (n > 7) bad("asks for more than 7 fraction digits");
                AppendFractionDigits(out, fraction, n, c == 'F');
                break;
            case '\'':
            case '"': {
                const std::size_t close = pattern.find(c, i + 1);
                if (close == std::string_view::npos) bad("has an unclosed quote");
                out.append(pattern.substr(i + 1, close - i - 1));
                n = static_cast<int>(close - i + 1);
                break;
            }
            case '\\':
                if (i + 1 >= pattern.size()) bad("ends with a lone backslash");
                out.push_back(pattern[i + 1]);
                n = 2;
                break;
            // Literals must be quoted or escaped here, unlike in date patterns, so "hh:mm" throws
            // at the colon. No break is needed because bad() always throws. "%%" also ends up
            // here.
            default: bad("has an unescaped literal (quote it or put a backslash before it)");
        }
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// ---- names ----

const char* DayName(DayOfWeek day) { return kDayNames[static_cast<int>(day) % 7]; }
// The remainder keeps a value above 6 inside the table by wrapping it round, so 7 reads as Sunday.
const char* AbbreviatedDayName(DayOfWeek day) { return kDayAbbr[static_cast<int>(day) % 7]; }
// A month outside 1..12 gives an empty string rather than a null pointer, so the result can be
// used as text without a check.
const char* MonthName(int month) { return month >= 1 && month <= 12 ? kMonthNames[month - 1] : ""; }
const char* AbbreviatedMonthName(int month) { return month >= 1 && month <= 12 ? kMonthAbbr[month - 1] : ""; }

}  // namespace platform
