/*
 * Exercises the composite Format function: how items pick arguments, widths and format specifiers,
 * and how user types supply their own text. The game_side types stand in a separate namespace to
 * show that their ToText functions are found through the argument type without registration.
 * Number rows compare exact text, including rounding. Malformed strings and unsuitable specifiers
 * must throw FormatError, with the faulty string in its message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/text/format.h"

using platform::DateTime;
using platform::Format;
using platform::FormatError;

namespace game_side {

struct Point {
    int x, y;
};
// Types plug in through ToText found next to them.
std::string ToText(const Point& p) { return platform::Format("({0}, {1})", p.x, p.y); }

struct Scaled {
    double v;
};
// Taking a second parameter lets the type receive the text after the colon; here it is handed on
// to the number inside.
std::string ToText(const Scaled& s, std::string_view format) {
    return platform::Format("[{0}]", platform::FormatFloating(s.v, format));
}

struct Named {
    // A type without ToText is printed through its ToString member.
    std::string ToString() const { return "named"; }
};

// Without a ToText, an enum prints as its underlying number, so Green gives 7; Face below has one
// and prints words.
enum class Colour { Red = 3, Green = 7 };
enum class Face { Up, Down };
std::string ToText(Face f) { return f == Face::Up ? "UP" : "DOWN"; }

}  // namespace game_side

TEST(Format, CompositeItems) {
    const std::string name = "Ann";
    EXPECT_EQ(Format("{0}", 42), "42");
    EXPECT_EQ(Format("{0}{1}", "a", 7), "a7");
    EXPECT_EQ(Format("{1}-{0}-{1}", name, 'x'), "x-Ann-x");
    EXPECT_EQ(Format("{0} [{1}]", name, true), "Ann [True]");
    EXPECT_EQ(Format("[{0},{1},{2}]", 1.5f, -2, false), "[1.5,-2,False]");
    EXPECT_EQ(Format("no items"), "no items");
    // Doubled braces are literals and pair from the left: {{ gives a brace, {0} is the item, and
    // the remaining }} closes.
    EXPECT_EQ(Format("{{{0}}} {{}}", 5), "{5} {}");
    // A positive width pads on the left and a negative one on the right. Text longer than the
    // width is kept whole.
    EXPECT_EQ(Format("|{0,5}|{0,-5}|{1,2}|", "ab", "long"), "|   ab|ab   |long|");
    EXPECT_EQ(Format("{0,6:F2}", 3.14159), "  3.14");
    // Spaces are allowed after the index and around the width, though not before the index, which
    // the bad-string test refuses.
    EXPECT_EQ(Format("{0 , -4 :D2}|", 7), "07  |");
    EXPECT_EQ(Format("{0}", 0.1), "0.1");
    EXPECT_EQ(Format("{0}", 1.0f / 3.0f), "0.3333333");
    EXPECT_EQ(Format("{0}", std::uint64_t{18446744073709551615ULL}), "18446744073709551615");
    EXPECT_EQ(Format("{0}", static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(Format("{0}", std::string_view("view")), "view");
    EXPECT_EQ(Format("{0,3}", "é"), "  é");  // width counts characters, not bytes
}

TEST(Format, NumberSpecifiers) {
    struct Case {
        // Filled while the table is being built, so a FormatError from one row ends the test
        // before any comparison runs.
        std::string got;
        const char* expected;
    };
    // Negative hex uses the width of the argument's type: -1 is FF as an 8-bit value and FFFFFFFF
    // as an int. In three-part patterns the section is settled after rounding, so 0.01 shows as
    // zero under 0.0. Trailing commas each divide by a thousand: 5600000 with two becomes 5.6 and
    // rounds to 6. Values that round to zero lose their minus sign.
    const Case cases[] = {
        {Format("{0:F2}", 2.0), "2.00"},
        {Format("{0:F2}", 1.005), "1.00"},  // 1.005 is 1.00499999... in binary
        {Format("{0:F2}", 0.125), "0.13"},  // an exact midpoint rounds away from zero
        {Format("{0:F0}", 2.5), "3"},
        {Format("{0:F0}", -0.4), "0"},
        {Format("{0:F1}", -1.25f), "-1.3"},
        {Format("{0:F3}", 12), "12.000"},
        {Format("{0:D4}", 42), "0042"},
        {Format("{0:D4}", -42), "-0042"},
        {Format("{0:X4}", 255), "00FF"},
        {Format("{0:X4}", 0xABCDE), "ABCDE"},
        {Format("{0:x2}", 10), "0a"},
        {Format("{0:x2}", static_cast<std::uint8_t>(200)), "c8"},
        {Format("{0:X}", -1), "FFFFFFFF"},
        {Format("{0:X}", static_cast<std::int8_t>(-1)), "FF"},
        {Format("{0:X}", std::int64_t{-2}), "FFFFFFFFFFFFFFFE"},
        {Format("{0:0.0}", 3.14159), "3.1"},
        {Format("{0:0.0}", 0.05), "0.1"},
        {Format("{0:0}", 2.5), "3"},
        {Format("{0:0}", 1234.4f), "1234"},
        {Format("{0:0.00}", 7), "7.00"},
        {Format("{0:00.##}", 3.14159), "03.14"},
        {Format("{0:#.##}", 0.5), ".5"},
        {Format("{0:#,##0}", 1234567), "1,234,567"},
        {Format("{0:#,##0.00}", -1234.567), "-1,234.57"},
        {Format("{0:0,,}", 5600000), "6"},
        {Format("{0:0%}", 0.256), "26%"},
        {Format("{0:0.0;(0.0);zero}", -2.34), "(2.3)"},
        {Format("{0:0.0;(0.0);zero}", 0), "zero"},
        {Format("{0:0.0;(0.0);zero}", 0.01), "zero"},
        {Format("{0:(###) ###-####}", 5551234567LL), "(555) 123-4567"},
        {Format("{0:0.00E+00}", 12345.0), "1.23E+04"},
        {Format("{0:0.0e0}", 0.000123), "1.2e-4"},
        {Format("{0:'#'0}", 5), "#5"},
        {Format("{0:N0}", 1234567.891), "1,234,568"},
        {Format("{0:N2}", -1234.5), "-1,234.50"},
        {Format("{0:P1}", 0.1234), "12.3 %"},
        {Format("{0:E2}", 12345.678), "1.23E+004"},
        {Format("{0:e}", -0.00012), "-1.200000e-004"},
        {Format("{0:G3}", 12345.0), "1.23E+04"},
        {Format("{0:G}", 1e21), "1E+21"},
        {Format("{0:R}", 0.1 + 0.2), "0.30000000000000004"},
        {Format("{0:R}", 1e21), "1E+21"},
        {Format("{0:F2}", std::nan("")), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, DatesSpansAndExtensionPoints) {
    const DateTime dt(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(Format("{0:dd-MM-yy_HH.mm.ss}", dt), "05-03-24_14.07.09");
    EXPECT_EQ(Format("log_{0:yyyyMMdd}.txt", dt), "log_20240305.txt");
    EXPECT_EQ(Format("{0}", dt), "03/05/2024 14:07:09");
    EXPECT_EQ(Format("{0}", platform::TimeSpan::FromMinutes(11)), "00:11:00");
    EXPECT_EQ(Format("{0:mm\\:ss}", platform::TimeSpan::FromSeconds(75)), "01:15");
    EXPECT_EQ(Format("{0}", game_side::Point{1, -2}), "(1, -2)");
    EXPECT_EQ(Format("{0:F1}", game_side::Scaled{2.25}), "[2.3]");  // the format reaches ToText
    EXPECT_EQ(Format("{0,7}", game_side::Named{}), "  named");
    EXPECT_EQ(Format("{0}", game_side::Colour::Green), "7");
    EXPECT_EQ(Format("{0}/{1}", game_side::Face::Up, game_side::Face::Down), "UP/DOWN");
    // An empty format after the colon behaves as if no format were given.
    EXPECT_EQ(Format("{0:}{1:}", 3, "x"), "3x");
    EXPECT_EQ(Format("{0:HH}}'h'}", dt), "14}h");  // "}}" inside an item's format is a brace
}

TEST(Format, BadFormatStringsThrowWithTheStringInTheMessage) {
    // Each string runs with a single argument, so index 1 or 2 is out of range, and {1}{0} fails
    // despite its valid second item. The last entry is well formed but asks for too large a width.
    const char* bad[] = {"{0",   "{0}{",  "{",     "}",       "{x}", "{-1}",   "{ 0}",
                         "{0,}", "{0,x}", "{0:F2", "{0:a{b}", "{2}", "{1}{0}", "{0,1000000}"};
    for (const char* f : bad) {
        try {
            (void)Format(f, 1);
            // Reached only when Format returns normally. ADD_FAILURE does not stop the loop, so
            // the other strings are still tried.
            ADD_FAILURE() << "no error for \"" << f << '"';
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(f), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW((void)Format("{0:D2}", 1.5), FormatError);  // D is for integers only
    EXPECT_THROW((void)Format("{0:Q}", 1), FormatError);     // no such specifier
    EXPECT_THROW((void)Format("{0:'0}", 1), FormatError);    // unclosed quote in a custom pattern
    // The precision is limited, so an excessive digit count is an error rather than a huge string.
    EXPECT_THROW((void)Format("{0:F1000}", 1.0), FormatError);
    EXPECT_THROW((void)Format("{0:%}", DateTime(2024, 1, 1)), FormatError);
    try {
        (void)Format("{3}", 1, 2);
        FAIL();
    } catch (const FormatError& e) {
        // The message must also name the number of arguments passed, here two.
        EXPECT_NE(std::string(e.what()).find("out of range (2 arguments)"), std::string::npos) << e.what();
    }
}
