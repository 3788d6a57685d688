/*
 * Pins the exact text the culture functions write for numbers, dates and time spans, and which
 * texts their parsers accept. Much of it is tables of input and expected result run through one
 * loop, so a new case is usually a new row. The formatters return their text, and those given a
 * bad pattern throw FormatError. The Try parsers return false instead, and the double and date
 * tables also check that the output variable then keeps its old value. Two tests feed formatted
 * text back into a parser to measure what the round trip loses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/text/culture.h"
#include "platform/text/format_error.h"

using namespace platform;

TEST(Culture, DoubleTexts) {
    struct Case {
        double value;
        const char* text;
    };
    // Doubles carry at most 15 significant digits with trailing zeros dropped. The decimal
    // exponent picks the notation: 0.0001 (exponent -4) and 123456789012345 (exponent 14) stay
    // fixed, while 0.00001 and 1e15 switch to E with a sign and at least two exponent digits.
    // Negative zero loses its sign.
    const Case cases[] = {
        {0.1, "0.1"},
        {1e21, "1E+21"},
        {1.5e-7, "1.5E-07"},
        {123456789012345680.0, "1.23456789012346E+17"},
        {0.0, "0"},
        {-0.0, "0"},
        {-2.5, "-2.5"},
        {100.0, "100"},
        {0.1 + 0.2, "0.3"},  // 15 digits hide the binary noise
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},  // exponent 14: still fixed
        {1e15, "1E+15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-1.7976931348623157e308, "-1.79769313486232E+308"},
        {5e-324, "4.94065645841247E-324"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::nan(""), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDouble(c.value), c.text) << c.text;

    EXPECT_EQ(FormatFloat(0.1f), "0.1");
    EXPECT_EQ(FormatFloat(1.0f / 3.0f), "0.3333333");
    // Floats stop at seven significant digits, so the eight digits of 16777216 are rounded into
    // exponent form while the seven of 1234567 still print in full.
    EXPECT_EQ(FormatFloat(16777216.0f), "1.677722E+07");
    EXPECT_EQ(FormatFloat(1234567.0f), "1234567");
    EXPECT_EQ(FormatFloat(-0.5f), "-0.5");
    // The minimum is written as a subtraction because 9223372036854775808 does not fit a long
    // long, and the minus sign is not part of the literal.
    EXPECT_EQ(FormatInt(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(FormatULong(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(FormatBool(true), "True");
    EXPECT_EQ(FormatBool(false), "False");
}

TEST(Culture, DoubleTextsReadBackWithinFifteenDigits) {
    // The largest double must stay out of this list: its 15-digit text, 1.79769313486232E+308, is
    // rounded up beyond the double range and would not parse.
    const double values[] = {0.1, 1e21, 1.5e-7, 3.14159265358979, -42.125, 1e-300, 65536.0};
    for (double v : values) {
        double back = 0;
        ASSERT_TRUE(TryParseDouble(FormatDouble(v), back)) << v;
        // Rounding to 15 digits moves a value by at most about 5e-15 of its size. The tolerance
        // scales with v, so 1e-300 and 1e21 are checked equally strictly.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
    }
}

TEST(Culture, LenientNumberParses) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Commas may group digits before the point, but not lead the number or follow the point. A
    // digit is needed on one side of the point and after an exponent mark. The range ends differ:
    // 1e-400 underflows to an accepted zero, while 1e400 overflows and is refused, so infinity is
    // reached only by its full name.
    const Case doubles[] = {
        {"1.5", true, 1.5},
        {"  -2.25\t", true, -2.25},
        {"+3", true, 3},
        {"1e3", true, 1000},
        {"1.5E-2", true, 0.015},
        {"-1.2e+2", true, -120},
        {"1,234,567.5", true, 1234567.5},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1e-400", true, 0},
        {"Infinity", true, HUGE_VAL},
        {"-infinity", true, -HUGE_VAL},
        {"", false, 0},
        {"   ", false, 0},
        {"abc", false, 0},
        {"1.5x", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"--1", false, 0},
        {"1 2", false, 0},
        {",5", false, 0},
        {"0x10", false, 0},
        {"1e400", false, 0},
        {".", false, 0},
        {"1.2.3", false, 0},
        {"inf", false, 0},
        {"1.5,0", false, 0},
    };
    for (const Case& c : doubles) {
        // The odd starting value shows whether a failed parse wrote to out: it must still be -777
        // afterwards.
        double out = -777;
        EXPECT_EQ(TryParseDouble(c.text, out), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(out, c.ok ? c.value : -777) << '"' << c.text << '"';
    }
    // NaN compares unequal to itself, so it cannot be a row in the table above and needs isnan.
    double nan = 0;
    EXPECT_TRUE(TryParseDouble(" NaN ", nan));
    EXPECT_TRUE(std::isnan(nan));

    std::int32_t i = 0;
    EXPECT_TRUE(TryParseInt(" -2147483648 ", i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_TRUE(TryParseInt("+42", i));
    EXPECT_EQ(i, 42);
    // Integer parsing is stricter than double parsing: group commas and a decimal point are
    // refused, as is a value one above the maximum.
    for (const char* bad : {"2147483648", "", "-", "1.0", "1,000", "12a", "0x1", "99999999999999999999999"})
        EXPECT_FALSE(TryParseInt(bad, i)) << bad;
    // Still the 42 from the last good parse, so none of the failures above wrote to i.
    EXPECT_EQ(i, 42);

    std::int64_t l = 0;
    EXPECT_TRUE(TryParseLong("-9223372036854775808", l));
    EXPECT_EQ(l, INT64_MIN);
    EXPECT_FALSE(TryParseLong("9223372036854775808", l));
    std::uint64_t u = 0;
    EXPECT_TRUE(TryParseULong(" 18446744073709551615", u));
    EXPECT_EQ(u, UINT64_MAX);
    EXPECT_FALSE(TryParseULong("18446744073709551616", u));
    // A minus sign alone does not fail an unsigned parse; the value has to be out of range. That
    // is why -0 passes with the result 0.
    EXPECT_FALSE(TryParseULong("-1", u));
    EXPECT_TRUE(TryParseULong("-0", u));
    EXPECT_EQ(u, 0u);

    float f = 0;
    // This text rounds to the largest float exactly, whereas 3.5e38 lies beyond the range and
    // fails instead of becoming infinity.
    EXPECT_TRUE(TryParseFloat("3.4028235e38", f));
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    EXPECT_FALSE(TryParseFloat("3.5e38", f));
    EXPECT_TRUE(TryParseFloat(" 0.1 ", f));
    EXPECT_EQ(f, 0.1f);

    bool b = false;
    EXPECT_TRUE(TryParseBool(" TRUE ", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(TryParseBool("False", b));
    EXPECT_FALSE(b);
    // Only the two full words count, in any letter case: no digits, no abbreviations and no extra
    // letters.
    for (const char* bad : {"yes", "1", "", "truee", "t"}) EXPECT_FALSE(TryParseBool(bad, b)) << bad;
}

TEST(Culture, DateTextsRoundTripToWholeSeconds) {
    const DateTime moments[] = {DateTime(2024, 2, 29, 23, 59, 59, 999), DateTime(1, 1, 1),
                                DateTime(9999, 12, 31, 23, 59, 59), DateTime(2023, 7, 4, 5, 6, 7, 500)};
    for (const DateTime& dt : moments) {
        const std::string text = FormatGeneralDateTime(dt);
        DateTime back;
        ASSERT_TRUE(TryParseDateTime(text, back)) << text;
        // The general format has no fraction, so it cuts rather than rounds. The loss must lie in
        // [0, 1 s): 23:59:59.999 comes back as 23:59:59 and loses 999 ms, where rounding up would
        // make the difference negative.
        const TimeSpan lost = dt - back;
        EXPECT_GE(lost, TimeSpan::Zero()) << text;
        EXPECT_LT(lost, TimeSpan::FromSeconds(1)) << text;
        EXPECT_EQ(back.Millisecond(), 0);
    }
    EXPECT_EQ(FormatGeneralDateTime(DateTime(2024, 3, 5, 7, 8, 9, 999)), "03/05/2024 07:08:09");
    EXPECT_EQ(FormatShortDate(DateTime(2024, 3, 5, 7, 8, 9)), "03/05/2024");
    EXPECT_EQ(FormatShortDate(DateTime(5, 1, 1)), "01/01/0005");
}

TEST(Culture, LenientDateParse) {
    struct Case {
        const char* text;
        DateTime expected;  // MinValue for "must fail"
        bool ok;
    };
    // Slashed dates are read month first, which is why 13/1/2024 fails. 12:30 AM becomes 00:30 and
    // 1:30 pm becomes 13:30, but 13:00 PM is contradictory and refused. An offset is subtracted to
    // reach UTC: 07:08:09+02:00 gives 05:08:09.
    const Case cases[] = {
        {"03/05/2024 07:08:09", DateTime(2024, 3, 5, 7, 8, 9), true},
        {"3/5/2024 7:08:09", DateTime(2024, 3, 5, 7, 8, 9), true},
        {"  12/31/1999  ", DateTime(1999, 12, 31), true},
        {"3/5/2024 7:08", DateTime(2024, 3, 5, 7, 8, 0), true},
        {"3/5/2024 12:30:00 AM", DateTime(2024, 3, 5, 0, 30, 0), true},
        {"3/5/2024 1:30:00 pm", DateTime(2024, 3, 5, 13, 30, 0), true},
        {"2024-03-05", DateTime(2024, 3, 5), true},
        {"2024-03-05T07:08:09", DateTime(2024, 3, 5, 7, 8, 9), true},
        {"2024-03-05 07:08:09.25", DateTime(2024, 3, 5, 7, 8, 9, 250), true},
        {"2024-03-05T07:08:09Z", DateTime(2024, 3, 5, 7, 8, 9), true},
        {"2024-03-05T07:08:09+02:00", DateTime(2024, 3, 5, 5, 8, 9), true},
        {"2/29/2023", DateTime(), false},
        {"13/1/2024", DateTime(), false},
        {"1/1/2024 24:00:00", DateTime(), false},
        {"1/1/2024 10:61", DateTime(), false},
        {"1/1/2024 13:00 PM", DateTime(), false},
        {"1/1/2024 junk", DateTime(), false},
        {"2024-3-5T", DateTime(), false},
        {"", DateTime(), false},
        {"yesterday", DateTime(), false},
        {"1/1/20245", DateTime(), false},
    };
    for (const Case& c : cases) {
        DateTime out(1234, 5, 6);
        EXPECT_EQ(TryParseDateTime(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.expected : DateTime(1234, 5, 6)) << c.text;
    }
    // DateTime equality ignores the kind, so the table cannot tell whether Z marked the result as
    // UTC; it is checked here on its own.
    DateTime z;
    ASSERT_TRUE(TryParseDateTime("2024-03-05T07:08:09Z", z));
    EXPECT_EQ(z.Kind(), DateTimeKind::Utc);
}

TEST(Culture, DatePatterns) {
    const DateTime dt(2024, 3, 5, 14, 7, 9, 123);
    struct Case {
        const char* pattern;
        const char* text;
    };
    // A pattern of one letter names a standard format, so %d is the way to ask for the bare day
    // number. F digits drop trailing zeros: .1230 prints as .123. Quotes and backslashes turn
    // letters into plain text.
    const Case cases[] = {
        {"dd-MM-yy_HH.mm.ss", "05-03-24_14.07.09"},
        {"yyyy/MM/dd", "2024/03/05"},
        {"ddd, dd MMM yyyy", "Tue, 05 Mar 2024"},
        {"dddd d MMMM", "Tuesday 5 March"},
        {"h:mm tt", "2:07 PM"},
        {"HH:mm:ss.fff", "14:07:09.123"},
        {"ss.FFFF", "09.123"},
        {"'Day' d 'of' M", "Day 5 of 3"},
        {"\"at\" H\\h", "at 14h"},
        {"%d", "5"},
        {"d", "03/05/2024"},  // one letter: the standard short date
        {"s", "2024-03-05T14:07:09"},
        {"T", "14:07:09"},
        {"R", "Tue, 05 Mar 2024 14:07:09 GMT"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDateTime(dt, c.pattern), c.text) << c.pattern;
    EXPECT_EQ(FormatDateTime(DateTime(2024, 3, 5, 10, 0, 0), "HH:mm:ss.FFF"), "10:00:00");  // no bare point
    EXPECT_EQ(FormatDateTime(DateTime(7, 1, 1), "yy yyyy"), "07 0007");
    EXPECT_EQ(FormatDateTime(dt.WithKind(DateTimeKind::Utc), "HH:mmK"), "14:07Z");
    // In order: an unclosed quote, an unknown single letter, a backslash with nothing after it,
    // too long a run of f, and a percent sign with no letter.
    for (const char* bad : {"'open", "x", "HH\\", "fffffffff", "%"})
        EXPECT_THROW(FormatDateTime(dt, bad), FormatError) << bad;
}

TEST(Culture, HttpDates) {
    const DateTime expected(1994, 11, 6, 8, 49, 37, DateTimeKind::Utc);
    DateTime out;
    ASSERT_TRUE(TryParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT", out));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.Kind(), DateTimeKind::Utc);
    EXPECT_TRUE(TryParseHttpDate("sun, 06 nov 1994 08:49:37 GMT", out));  // names in any case
    for (const char* bad : {"Mon, 06 Nov 1994 08:49:37 GMT",              // wrong day name
                            "Sun, 6 Nov 1994 08:49:37 GMT",               // exact: two-digit day
                            " Sun, 06 Nov 1994 08:49:37 GMT",             // exact: no white space
                            "Sun, 06 Nov 1994 08:49:37 UTC", "Sunday, 06-Nov-94 08:49:37 GMT",
                            "Sun, 31 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT", ""})
        EXPECT_FALSE(TryParseHttpDate(bad, out)) << bad;

    // Seven spellings of one instant. The weekday may be absent, a missing zone is read as UTC,
    // and 09:49:37 +0100 goes back one hour to 08:49:37.
    const char* forms[] = {"Sun, 06 Nov 1994 08:49:37 GMT",
                           "Sunday, 06-Nov-94 08:49:37 GMT",
                           "Sun Nov  6 08:49:37 1994",
                           "  Sun, 6 Nov 1994 08:49:37 UTC ",
                           "06 Nov 1994 08:49:37",
                           "Sun, 06 Nov 1994 09:49:37 +0100",
                           "Nov 6 08:49:37 1994"};
    for (const char* text : forms) {
        DateTime general;
        ASSERT_TRUE(TryParseHttpDateGeneral(text, general)) << text;
        EXPECT_EQ(general, expected) << text;
        EXPECT_EQ(general.Kind(), DateTimeKind::Utc) << text;
    }
    // Two-digit years are spread over two centuries: 94 above became 1994, and 00 must become
    // 2000.
    DateTime y2k;
    ASSERT_TRUE(TryParseHttpDateGeneral("Saturday, 01-Jan-00 00:00:00 GMT", y2k));
    EXPECT_EQ(y2k.Year(), 2000);
    // The general parser is loose about layout but not content: a weekday that contradicts the
    // date, a missing year, an unknown zone or month, and trailing text still fail.
    for (const char* bad : {"Mon, 06 Nov 1994 08:49:37 GMT", "Sun Nov  6 08:49:37", "Sun, 06 Nov 1994 08:49:37 PST",
                            "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT extra", "not a date"})
        EXPECT_FALSE(TryParseHttpDateGeneral(bad, out)) << bad;

    EXPECT_EQ(FormatHttpDate(expected), "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST(Culture, TimeSpanTexts) {
    // Without a pattern, the day count and the seven-digit fraction appear only when they are not
    // zero.
    EXPECT_EQ(FormatTimeSpan(TimeSpan::FromMinutes(5)), "00:05:00");
    EXPECT_EQ(FormatTimeSpan(TimeSpan(1, 2, 3, 4, 500)), "1.02:03:04.5000000");
    EXPECT_EQ(FormatTimeSpan(TimeSpan::FromSeconds(-90)), "-00:01:30");
    EXPECT_EQ(FormatTimeSpan(TimeSpan::FromSeconds(605.25), "mm\\:ss"), "10:05");
    EXPECT_EQ(FormatTimeSpan(TimeSpan::FromSeconds(605.25), "m'm 'ss's '"), "10m 05s ");
    EXPECT_EQ(FormatTimeSpan(TimeSpan::FromSeconds(605.25), "ss\\.ff"), "05.25");
    EXPECT_EQ(FormatTimeSpan(TimeSpan(0, 3, 4, 5), "g"), "3:04:05");
    // Nine characters cover the minus sign and the eight digits of the day count, leaving the time
    // of day unchecked.
    EXPECT_EQ(FormatTimeSpan(TimeSpan::MinValue()).substr(0, 9), "-10675199");
    EXPECT_THROW(FormatTimeSpan(TimeSpan::FromMinutes(1), "mm:ss"), FormatError);  // ':' must be escaped
}
