/*
 * Turns integers and doubles into text under a standard specifier or a custom pattern, doing the
 * decimal work on digit strings instead of in binary. A finite value is first reduced to a Digits
 * record, which the layout helpers then write as fixed, scientific, general or patterned text;
 * hexadecimal is the exception and works on raw bits. ParseStandard chooses the route: a letter
 * with optional digits goes to a switch, anything else to Custom, which picks one section and
 * hands it to FormatSection. Rounding has to come before layout, because a carry in RoundAt can
 * add a leading digit and move the point.
 */
#include "platform/text/number_format.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "platform/text/format_error.h"

namespace platform {

namespace {

constexpr int kMaxPrecision = 999;    // keeps "F1000000" from building a megabyte of zeros
constexpr int kMaxExactDigits = 800;  // a double never needs more (767 significant digits at most)

// A decimal number as significant digits and a point position: value = 0.d1d2d3... x 10^point.
// `d` has neither leading nor trailing zeros; zero is an empty `d`.
struct Digits {
    std::string d;
    // 1250 is d "125" with point 4, and 0.05 is d "5" with point -1. Multiplying by a power of ten
    // therefore changes only this field.
    int point = 0;
    // Held apart from the digits, which describe the magnitude. The layout code prints no minus
    // when d is empty, so a negative value that rounds away shows as plain zero.
    bool negative = false;
};

// Restores the invariant on d. Dropping a leading zero lowers the point by one ("0125" with point
// 4 becomes "125" with point 3), while dropping a trailing zero leaves it alone.
void Normalise(Digits& x) {
    std::size_t lead = 0;
    while (lead < x.d.size() && x.d[lead] == '0') ++lead;
    if (lead > 0) {
        x.d.erase(0, lead);
        x.point -= static_cast<int>(lead);
    }
    while (!x.d.empty() && x.d.back() == '0') x.d.pop_back();
    if (x.d.empty()) x.point = 0;
}

// Reads fmt's output ("-1.25e+03", "0.1", "1e+21").
Digits ParseDecimalText(std::string_view s) {
    Digits x;
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') {
        x.negative = true;
        ++i;
    }
    int intDigits = 0;
    bool afterPoint = false;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            afterPoint = true;
        } else {
            x.d.push_back(s[i]);
            if (!afterPoint) ++intDigits;
        }
    }
    int exponent = 0;
    if (i < s.size()) {
        ++i;
        bool negExp = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negExp = s[i++] == '-';
        for (; i < s.size(); ++i) exponent = exponent * 10 + (s[i] - '0');
        if (negExp) exponent = -exponent;
    }
    // "-1.25e+03" has one integer digit and exponent 3, giving d "125" and point 4. "0.1" gives d
    // "01" and point 1, which Normalise turns into "1" and point 0.
    x.point = intDigits + exponent;
    Normalise(x);
    return x;
}

// The first `count` significant digits of |v|, correctly rounded at the last one.
Digits ExactDigits(double v, int count) {
    // FixedDigits can arrive at a negative count for a tiny value, so the request is raised to one
    // digit. The upper cap loses nothing, as the digits beyond it would be zeros.
    if (count < 1) count = 1;
    if (count > kMaxExactDigits) count = kMaxExactDigits;
    // The "e" layout puts one digit before the point, hence count - 1 decimals. The sign is taken
    // from v afterwards, so that negative zero ends up unsigned.
    Digits x = ParseDecimalText(fmt::format("{:.{}e}", std::fabs(v), count - 1));
    x.negative = std::signbit(v) && v != 0;
    return x;
}

// Keeps `keep` significant digits, rounding a midpoint away from zero. keep <= 0 keeps none: the value
// becomes zero, or one unit of the next place up when the first dropped digit is 5 or more.
void RoundAt(Digits& x, int keep) {
    // Digits that are not stored are zeros, so there is nothing to drop here.
    if (keep >= static_cast<int>(x.d.size())) return;
    // The cut lies at least one place above the first digit, so the value is below a tenth of the
    // unit being kept and cannot reach the midpoint. 0.004 at no decimals has point -2 and lands
    // here with keep -2.
    if (keep < 0) {
        x.d.clear();
        x.point = 0;
        return;
    }
    const bool up = x.d[static_cast<std::size_t>(keep)] >= '5';
    x.d.resize(static_cast<std::size_t>(keep));
    // The carry runs left through nines. 9.996 at two decimals is "9996" with point 1 and keep 3:
    // the three nines become zeros, a "1" goes in front and the point moves to 2, which reads 10.
    // With keep 0 the loop is skipped, so 0.6 becomes "1" with point 1.
    if (up) {
        int i = keep - 1;
        while (i >= 0 && x.d[static_cast<std::size_t>(i)] == '9') x.d[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            x.d.insert(x.d.begin(), '1');
            ++x.point;
        } else {
            ++x.d[static_cast<std::size_t>(i)];
        }
    }
    while (!x.d.empty() && x.d.back() == '0') x.d.pop_back();
    if (x.d.empty()) x.point = 0;
}

// Rounding the exact expansion at digit n would need every digit; twenty spare digits settle the
// midpoint question for all but a run of twenty nines or zeros, which a double does not produce there.
Digits SignificantDigits(double v, int n) {
    Digits x = ExactDigits(v, n + 20);
    RoundAt(x, n);
    return x;
}

// |v| x 10^shift rounded to `decimals` places after the point.
Digits FixedDigits(double v, int shift, int decimals) {
    // The probe is needed only for the position of the point, which decides how many digits reach
    // the last wanted decimal. 2.675 at two decimals has point 1 and asks for 23 digits; they
    // begin 2.67499, so the result is 2.67.
    const Digits probe = ExactDigits(v, 17);
    Digits x = ExactDigits(v, probe.point + shift + decimals + 20);
    // Zero must keep point 0, or AppendIntegerPart would write one "0" for each shifted place.
    // RoundAt counts from the first digit, so the shift has to be applied before the number of
    // digits to keep is worked out.
    if (!x.d.empty()) x.point += shift;
    RoundAt(x, x.point + decimals);
    return x;
}

Digits ShortestDigits(double v, bool single) {
    // Narrowing to float first lets fmt find the shortest text for that type: a float 0.1 gives
    // "0.1" instead of the longer digits of its widened double.
    Digits x = single ? ParseDecimalText(fmt::format("{}", std::fabs(static_cast<float>(v))))
                      : ParseDecimalText(fmt::format("{}", std::fabs(v)));
    x.negative = std::signbit(v) && v != 0;
    return x;
}

Digits IntegerDigits(std::uint64_t magnitude, bool negative) {
    Digits x;
    x.d = std::to_string(magnitude);
    // Set before Normalise strips trailing zeros, so 1200 becomes "12" and still has point 4.
    x.point = static_cast<int>(x.d.size());
    x.negative = negative && magnitude != 0;
    Normalise(x);
    return x;
}

std::uint64_t Magnitude(std::int64_t value) {
    // Negates in unsigned arithmetic, because -value would overflow for the smallest int64. That
    // value correctly yields 2^63.
    return value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
}

// The integer part of x (at least "0"), with "," every three digits when asked.
void AppendIntegerPart(std::string& out, const Digits& x, bool group) {
    if (x.point <= 0) {
        out.push_back('0');
        return;
    }
    const int n = x.point;
    for (int i = 0; i < n; ++i) {
        // Places past the stored digits are zeros: "12" with point 4 prints as 1200, or 1,200 when
        // grouped, since three digits remain after the first.
        out.push_back(i < static_cast<int>(x.d.size()) ? x.d[static_cast<std::size_t>(i)] : '0');
        const int remaining = n - 1 - i;
        if (group && remaining > 0 && remaining % 3 == 0) out.push_back(',');
    }
}

void AppendFraction(std::string& out, const Digits& x, int decimals) {
    if (decimals <= 0) return;
    out.push_back('.');
    for (int i = 0; i < decimals; ++i) {
        // The index is negative for the zeros between the point and the first digit. 0.05 has
        // point -1, so the first decimal reads index -1 and prints "0", and the second reads index
        // 0 and prints "5".
        const int idx = x.point + i;
        out.push_back(idx >= 0 && idx < static_cast<int>(x.d.size()) ? x.d[static_cast<std::size_t>(idx)] : '0');
    }
}

void AppendExponent(std::string& out, int exponent, char letter, bool alwaysSign, int minDigits) {
    out.push_back(letter);
    if (exponent < 0) {
        out.push_back('-');
    } else if (alwaysSign) {
        out.push_back('+');
    }
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    // minDigits is a minimum, not a limit: exponent 5 with three digits shows "005", while 300
    // with two digits stays "300".
    for (int i = static_cast<int>(digits.size()); i < minDigits; ++i) out.push_back('0');
    out += digits;
}

std::string Fixed(const Digits& x, int decimals, bool group) {
    std::string out;
    if (x.negative && !x.d.empty()) out.push_back('-');
    AppendIntegerPart(out, x, group);
    AppendFraction(out, x, decimals);
    return out;
}

// "d.ddd" followed by the exponent; `decimals` < 0 shows only the significant digits.
std::string Scientific(const Digits& x, int decimals, char letter, int minExpDigits) {
    std::string out;
    if (x.negative && !x.d.empty()) out.push_back('-');
    out.push_back(x.d.empty() ? '0' : x.d[0]);
    const int shown = decimals < 0 ? static_cast<int>(x.d.size()) - 1 : decimals;
    if (shown > 0) {
        out.push_back('.');
        for (int i = 1; i <= shown; ++i)
            out.push_back(i < static_cast<int>(x.d.size()) ? x.d[static_cast<std::size_t>(i)] : '0');
    }
    // Digits puts the point before the first digit and this layout puts it after, so the exponent
    // is one less: 1250 has point 4 and prints exponent 3.
    AppendExponent(out, x.d.empty() ? 0 : x.point - 1, letter, true, minExpDigits);
    return out;
}

// General layout: fixed unless the exponent reaches `sciThreshold` or is -5 or less (0.0001 stays fixed,
// 0.00001 is "1E-05").
std::string General(const Digits& x, int sciThreshold, char letter) {
    if (x.d.empty()) return "0";
    const int exponent = x.point - 1;
    // Callers pass the number of digits they rounded to as the threshold, so a fixed layout does
    // not have to invent zeros for digits already lost. 1234567 cut to three digits has exponent 6
    // and prints "1.23E+06".
    if (exponent >= sciThreshold || exponent < -4) return Scientific(x, -1, letter, 2);
    std::string out;
    if (x.negative) out.push_back('-');
    AppendIntegerPart(out, x, false);
    // Number of stored digits after the point: 1 for 12.5, 2 for 0.05 and negative for 1200, which
    // prints no point.
    const int fraction = static_cast<int>(x.d.size()) - x.point;
    if (fraction > 0) AppendFraction(out, x, fraction);
    return out;
}

struct Standard {
    char letter = 0;  // upper case
    // The letter is folded to upper case for the switches, so the original case is kept here for
    // hex digits and the exponent letter.
    bool lower = false;
    // Kept distinct from 0, because "F" takes the default two decimals and "F0" takes none.
    int precision = -1;  // -1: not given
};

// A standard specifier is one letter and up to a few digits; anything else is a custom pattern.
bool ParseStandard(std::string_view format, Standard& s) {
    if (format.empty()) return false;
    const char c = format[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    // This test comes before any custom parsing, so "E0" means scientific with no decimals and not
    // an exponent pattern.
    for (std::size_t i = 1; i < format.size(); ++i)
        if (format[i] < '0' || format[i] > '9') return false;
    s.letter = static_cast<char>(c >= 'a' ? c - 32 : c);
    s.lower = c >= 'a';
    if (format.size() > 1) {
        // The length is checked before the digits are added up, so the int cannot overflow on a
        // long run of them.
        if (format.size() > 4)
            throw FormatError("Format: precision in \"" + std::string(format) + "\" is larger than 999");
        s.precision = 0;
        for (std::size_t i = 1; i < format.size(); ++i) s.precision = s.precision * 10 + (format[i] - '0');
        if (s.precision > kMaxPrecision)
            throw FormatError("Format: precision in \"" + std::string(format) + "\" is larger than 999");
    }
    return true;
}

[[noreturn]] void Unsupported(std::string_view format, const char* what) {
    throw FormatError("Format: \"" + std::string(format) + "\" is not a valid format for " + what);
}

// ---- custom patterns ----

std::vector<std::string_view> SplitSections(std::string_view format) {
    // The pieces are views into format and stay valid only as long as its text does.
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '\\') {
            ++i;
        } else if (c == '\'' || c == '"') {
            // A ";" inside quotes does not split. Throwing here also guarantees that each section
            // holds only closed quotes, which Analyse and FormatSection rely on when they search
            // for the closing one.
            const std::size_t close = format.find(c, i + 1);
            if (close == std::string_view::npos)
                throw FormatError("Format: unclosed quote in \"" + std::string(format) + "\"");
            i = close;
        } else if (c == ';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    // Whatever follows the last ";" is a section too, even if empty, so callers can count on
    // sections[0].
    sections.push_back(format.substr(start));
    return sections;
}

struct Pattern {
    int intPlaces = 0;
    // Index of the first "0" among the integer places, or -1. Every place from there on must show:
    // "#,##0" has 4 places and index 3, so at least one digit.
    int firstIntZero = -1;
    int fracPlaces = 0;
    // Index of the last "0" after the point, or -1. Places up to it show even when the value has
    // no digit there.
    int lastFracZero = -1;
    bool grouping = false;
    // Each one divides by 1000, just as each percent sign multiplies by 100.
    int scaleCommas = 0;
    int percent = 0;
    bool scientific = false;
};

// Length of an exponent marker at s[i] ("E+00", "e0", "E-0"), or 0 when the letter is plain text.
std::size_t ExponentMarker(std::string_view s, std::size_t i, int* zeros = nullptr, char* sign = nullptr) {
    if (s[i] != 'E' && s[i] != 'e') return 0;
    std::size_t j = i + 1;
    char sg = 0;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) sg = s[j++];
    std::size_t k = j;
    while (k < s.size() && s[k] == '0') ++k;
    // At least one "0" must follow, so the "e" in a word such as "metres" stays text. "E+00" gives
    // length 4, two zeros and sign "+".
    if (k == j) return 0;
    if (zeros) *zeros = static_cast<int>(k - j);
    if (sign) *sign = sg;
    return k - i;
}

Pattern Analyse(std::string_view s) {
    Pattern p;
    bool fraction = false;
    // The meaning of a comma depends on what comes next, so commas wait here. A further integer
    // place turns them into grouping; the point, an exponent marker or the end of the section
    // turns them into scaling. "#,##0,," therefore groups and divides by a million, and 1234567890
    // prints as "1,235".
    int pendingCommas = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            ++i;
        } else if (c == '\'' || c == '"') {
            i = s.find(c, i + 1);
        } else if (c == '0' || c == '#') {
            if (p.scientific) continue;
            if (!fraction) {
                if (pendingCommas > 0 && p.intPlaces > 0) p.grouping = true;
                pendingCommas = 0;
                if (c == '0' && p.firstIntZero < 0) p.firstIntZero = p.intPlaces;
                ++p.intPlaces;
            } else {
                if (c == '0') p.lastFracZero = p.fracPlaces;
                ++p.fracPlaces;
            }
        } else if (c == ',') {
            if (!fraction && p.intPlaces > 0) ++pendingCommas;
        } else if (c == '.') {
            if (!fraction && !p.scientific) {
                fraction = true;
                p.scaleCommas += pendingCommas;
                pendingCommas = 0;
            }
        } else if (c == '%') {
            ++p.percent;
        } else if (!p.scientific) {
            const std::size_t len = ExponentMarker(s, i);
            if (len > 0) {
                p.scientific = true;
                if (!fraction) p.scaleCommas += pendingCommas;
                pendingCommas = 0;
                i += len - 1;
            }
        }
    }
    if (!fraction) p.scaleCommas += pendingCommas;
    return p;
}

// Formats `value` (already limited to its meaningful digits) with one section. Returns false when
// rounding made a non-zero value zero, so that the caller can pick the zero section.
bool FormatSection(std::string_view s, Digits x, bool showMinus, std::string& out) {
    const Pattern p = Analyse(s);
    const bool wasZero = x.d.empty();
    if (!x.d.empty()) x.point += 2 * p.percent - 3 * p.scaleCommas;
    int exponent = 0;
    if (p.scientific) {
        // An exponent pattern without integer places still gets one digit before the point.
        const int intEff = p.intPlaces > 0 ? p.intPlaces : 1;
        RoundAt(x, intEff + p.fracPlaces);
        if (!x.d.empty()) {
            // Taken after rounding, since a carry changes it: 9999 under "0.00E+00" rounds to "1"
            // with point 5, so the exponent is 4 and the text "1.00E+04".
            exponent = x.point - intEff;
            x.point = intEff;
        }
    } else {
        RoundAt(x, x.point + p.fracPlaces);
    }
    if (!wasZero && x.d.empty()) {
        out.clear();
        return false;
    }

    std::string intDigits;
    // Holds nothing for a value below 1, which is why "#.##" shows 0.5 as ".5". Zeros are then
    // added up to the first "0" place.
    for (int i = 0; i < x.point; ++i)
        intDigits.push_back(i < static_cast<int>(x.d.size()) ? x.d[static_cast<std::size_t>(i)] : '0');
    const int minInt = p.firstIntZero >= 0 ? p.intPlaces - p.firstIntZero : 0;
    if (static_cast<int>(intDigits.size()) < minInt)
        intDigits.insert(0, static_cast<std::size_t>(minInt) - intDigits.size(), '0');
    const int total = static_cast<int>(intDigits.size());
    const int available = x.d.empty() ? 0 : std::max(0, static_cast<int>(x.d.size()) - x.point);
    // Shows the digits the value has, up to the places given, but at least as far as the last "0".
    // 1.5 gives "1.5" under "0.0##" and "1.50" under "0.00#".
    const int fracOut = std::max(p.lastFracZero + 1, std::min(available, p.fracPlaces));

    out.clear();
    if (showMinus && x.negative && !x.d.empty()) out.push_back('-');
    auto emitInt = [&](int idx) {
        out.push_back(intDigits[static_cast<std::size_t>(idx)]);
        const int right = total - 1 - idx;
        if (p.grouping && right > 0 && right % 3 == 0) out.push_back(',');
    };
    bool fraction = false;
    bool exponentDone = false;
    int intPlace = 0;
    int fracPlace = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            if (i + 1 < s.size()) out.push_back(s[++i]);
        } else if (c == '\'' || c == '"') {
            const std::size_t close = s.find(c, i + 1);
            out.append(s.substr(i + 1, close - i - 1));
            i = close;
        } else if ((c == '0' || c == '#') && !exponentDone) {
            if (!fraction) {
                // Digits are aligned to the right of the places. The first place also emits all
                // surplus digits: 12345 under "00" has index 3 there, so digits 0 to 2 go out
                // before it. A negative index is a "#" with no digit to show.
                const int idx = total - (p.intPlaces - intPlace);
                if (intPlace == 0)
                    for (int k = 0; k < idx; ++k) emitInt(k);
                if (idx >= 0) emitInt(idx);
                ++intPlace;
            } else {
                if (fracPlace < fracOut) {
                    const int idx = x.point + fracPlace;
                    out.push_back(idx >= 0 && idx < static_cast<int>(x.d.size()) ? x.d[static_cast<std::size_t>(idx)]
                                                                                 : '0');
                }
                ++fracPlace;
            }
        } else if (c == ',') {
            // grouping and scaling were settled by Analyse; the comma itself never shows
        } else if (c == '.' && !fraction && !exponentDone) {
            fraction = true;
            // With no digit places before the point the integer digits still show (".00" of 12.5 is "12.50").
            if (p.intPlaces == 0)
                for (int k = 0; k < total; ++k) emitInt(k);
            // Under "0.##" a whole number has no decimals to show, so the point is left out as
            // well.
            if (fracOut > 0) out.push_back('.');
        } else {
            int zeros = 0;
            char sign = 0;
            const std::size_t len = exponentDone ? 0 : ExponentMarker(s, i, &zeros, &sign);
            if (len > 0 && p.scientific) {
                // The sign of a negative exponent is written with any marker; a plus appears only
                // for "E+".
                AppendExponent(out, exponent, c, sign == '+', zeros);
                exponentDone = true;
                i += len - 1;
            } else {
                out.push_back(c);
            }
        }
    }
    return true;
}

std::string Custom(std::string_view format, const Digits& x) {
    const std::vector<std::string_view> sections = SplitSections(format);
    std::string out;
    if (x.d.empty() && sections.size() >= 3) {
        FormatSection(sections[2], x, false, out);
        return out;
    }
    // A non-empty second section supplies its own sign, so "0;(0)" shows -5 as "(5)" with no
    // minus. If it is empty, the first section is used and the minus is added.
    const bool useNegative = x.negative && sections.size() >= 2 && !sections[1].empty();
    const std::string_view section = useNegative ? sections[1] : sections[0];
    if (FormatSection(section, x, !useNegative, out)) return out;
    // Rounded to zero: the zero section when there is one, else the first section without a sign.
    Digits zero;
    // -0.3 under "0;(0)" comes here and prints "0", not "(0)". The record passed is already zero,
    // so this call cannot report a value rounded away.
    FormatSection(sections.size() >= 3 ? sections[2] : sections[0], zero, false, out);
    return out;
}

std::string Hex(std::uint64_t bits, int precision, bool lower) {
    static const char* upper = "0123456789ABCDEF";
    static const char* lowerDigits = "0123456789abcdef";
    const char* table = lower ? lowerDigits : upper;
    std::string out;
    // The body runs once even for zero, which gives "0".
    do {
        out.insert(out.begin(), table[bits & 15u]);
        bits >>= 4;
    } while (bits != 0);
    if (static_cast<int>(out.size()) < precision) out.insert(0, static_cast<std::size_t>(precision) - out.size(), '0');
    return out;
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "-" + std::string.
std::string WithSign(bool negative, const std::string& digits) {
    std::string out;
    out.reserve(digits.size() + 1);
    if (negative) out.push_back('-');
    out += digits;
    return out;
}

// magnitude and negative feed the decimal layouts, while bits holds the two's complement pattern
// and is read only for hexadecimal.
std::string FormatIntegral(std::uint64_t magnitude, bool negative, std::uint64_t bits, std::string_view format) {
    const Digits x = IntegerDigits(magnitude, negative);
    Standard s;
    if (format.empty()) return WithSign(x.negative, std::to_string(magnitude));
    if (!ParseStandard(format, s)) return Custom(format, x);
    switch (s.letter) {
        case 'D': {
            std::string digits = std::to_string(magnitude);
            // The padding counts digits without the sign, so -5 under "D3" is "-005".
            if (static_cast<int>(digits.size()) < s.precision)
                digits.insert(0, static_cast<std::size_t>(s.precision) - digits.size(), '0');
            return WithSign(x.negative, digits);
        }
        case 'X': return Hex(bits, s.precision, s.lower);
        case 'F': return Fixed(x, s.precision < 0 ? 2 : s.precision, false);
        case 'N': return Fixed(x, s.precision < 0 ? 2 : s.precision, true);
        case 'P': {
            Digits y = x;
            if (!y.d.empty()) y.point += 2;
            return Fixed(y, s.precision < 0 ? 2 : s.precision, true) + " %";
        }
        case 'E': {
            Digits y = x;
            const int decimals = s.precision < 0 ? 6 : s.precision;
            // One more than the decimals, for the digit before the point.
            RoundAt(y, decimals + 1);
            return Scientific(y, decimals, s.lower ? 'e' : 'E', 3);
        }
        case 'G': {
            Digits y = x;
            if (s.precision <= 0) return WithSign(x.negative, std::to_string(magnitude));
            RoundAt(y, s.precision);
            return General(y, s.precision, s.lower ? 'e' : 'E');
        }
        default: Unsupported(format, "an integer");
    }
}

}  // namespace

std::string FormatInteger(std::int64_t value, std::string_view format, int byteWidth) {
    std::uint64_t bits = static_cast<std::uint64_t>(value);
    // Cuts the sign-extended value to its own width: -1 with byteWidth 1 keeps 0xFF. Width 8 skips
    // the mask, because shifting a 64-bit value by 64 is undefined.
    if (byteWidth > 0 && byteWidth < 8) bits &= (std::uint64_t{1} << (byteWidth * 8)) - 1;
    return FormatIntegral(Magnitude(value), value < 0, bits, format);
}

std::string FormatUnsignedInteger(std::uint64_t value, std::string_view format, int byteWidth) {
    std::uint64_t bits = value;
    if (byteWidth > 0 && byteWidth < 8) bits &= (std::uint64_t{1} << (byteWidth * 8)) - 1;
    return FormatIntegral(value, false, bits, format);
}

std::string FormatFloating(double value, std::string_view format, bool single) {
    // These two checks come before the format is looked at, because ParseDecimalText expects
    // digits. The text is the same whatever the specifier.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    const int defaultDigits = single ? 7 : 15;
    Standard s;
    if (format.empty()) return General(SignificantDigits(value, defaultDigits), defaultDigits, 'E');
    // A custom pattern rounds a second time, starting from the 15 or 7 digits kept here. 2.675
    // becomes exactly 2.675 at 15 digits, so "0.00" prints "2.68" where "F2", working from the
    // longer expansion, prints "2.67".
    if (!ParseStandard(format, s)) return Custom(format, SignificantDigits(value, defaultDigits));
    switch (s.letter) {
        case 'F':
            return Fixed(FixedDigits(value, 0, s.precision < 0 ? 2 : s.precision), s.precision < 0 ? 2 : s.precision,
                         false);
        case 'N':
            return Fixed(FixedDigits(value, 0, s.precision < 0 ? 2 : s.precision), s.precision < 0 ? 2 : s.precision,
                         true);
        case 'P':
            // The shift of 2 multiplies by 100 on the digits before rounding, so no binary
            // multiplication error gets in.
            return Fixed(FixedDigits(value, 2, s.precision < 0 ? 2 : s.precision), s.precision < 0 ? 2 : s.precision,
                         true) +
                   " %";
        case 'E': {
            const int decimals = s.precision < 0 ? 6 : s.precision;
            return Scientific(SignificantDigits(value, decimals + 1), decimals, s.lower ? 'e' : 'E', 3);
        }
        case 'G': {
            const int precision = s.precision <= 0 ? defaultDigits : s.precision;
            return General(SignificantDigits(value, precision), precision, s.lower ? 'e' : 'E');
        }
        case 'R': return General(ShortestDigits(value, single), defaultDigits, s.lower ? 'e' : 'E');
        default: Unsupported(format, single ? "a float" : "a double");
    }
}

}  // namespace platform
