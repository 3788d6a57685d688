/*
 * Covers the text helpers: UTF-8 and UTF-16 conversion, case mapping and comparison, trimming and
 * splitting, URL escaping, and version numbers. Strings are UTF-8 bytes throughout, and non-ASCII
 * input is spelled with hex escapes so the expected bytes are visible. Malformed input is a
 * recurring theme: UTF conversion replaces it, case mapping and unescaping leave it as written,
 * and version parsing refuses it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/string_util.h"
#include "platform/text/url.h"
#include "platform/text/utf.h"
#include "platform/text/version.h"

using namespace platform;

TEST(Utf, RoundTripThroughUtf16KeepsNonBmpCharacters) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // A é € 😀 z
    const std::u16string wide = ToUtf16(text);
    // Five characters in 11 bytes become six units. This has to be an ASSERT because the lines
    // below index into wide.
    ASSERT_EQ(wide.size(), 6u);  // the emoji takes a surrogate pair
    EXPECT_EQ(wide[1], u'\u00E9');
    EXPECT_EQ(wide[2], u'\u20AC');
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(wide[3], 0xD83D);
    EXPECT_EQ(wide[4], 0xDE00);
    EXPECT_EQ(ToUtf8(wide), text);
    EXPECT_EQ(Utf16Length(text), 6u);
    EXPECT_TRUE(IsValidUtf8(text));
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // The number of replacements matters, not just their presence. A byte that cannot continue the
    // sequence starts a new error, so the encoded surrogate gives three, while E2 82 is a valid
    // beginning cut short and gives one.
    const Case cases[] = {
        {"a\x80z", u"a\uFFFDz"},                            // stray continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                            // truncated: one replacement for the maximal subpart
        {"\xE2\x82z", u"\uFFFDz"},
        {"\xFF", u"\uFFFD"},
        {"\xEF\xBF\xBD", u"\uFFFD"},  // a real U+FFFD stays one
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf16(c.utf8), c.utf16);
    EXPECT_FALSE(IsValidUtf8("a\x80"));
    // A genuine U+FFFD is valid, so validity cannot be judged by looking for that character in
    // converted text.
    EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD"));
    // The final zero ends the view made from this array, which is built from a pointer and has no
    // length of its own.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    // The expected literal is split after BD because b is a hex digit and would otherwise become
    // part of the escape.
    EXPECT_EQ(ToUtf8(std::u16string_view(lone)),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(ToUtf8(char32_t{0x110000}), "\xEF\xBF\xBD");
}

TEST(StringUtil, CaseAndComparison) {
    EXPECT_EQ(ToUpperInvariant("abc xyz 123 \xC3\xA9\xC3\xBF \xD0\xB4 \xCE\xB1"),
              "ABC XYZ 123 \xC3\x89\xC5\xB8 \xD0\x94 \xCE\x91");                                          // é ÿ д α
    EXPECT_EQ(ToLowerInvariant("HeLLo \xC3\x89 \xC5\x81 \xCE\xA3"), "hello \xC3\xA9 \xC5\x82 \xCF\x83");  // É Ł Σ
    EXPECT_EQ(ToUpperInvariant("bad\xFFtail"), "BAD\xFFTAIL");  // unknown bytes pass through
    EXPECT_EQ(CompareOrdinalIgnoreCase("apple", "APPLE"), 0);
    EXPECT_LT(CompareOrdinalIgnoreCase("apple", "Banana"), 0);
    EXPECT_GT(CompareOrdinalIgnoreCase("cherry", "Banana"), 0);
    // When one text is a prefix of the other, the shorter sorts first.
    EXPECT_LT(CompareOrdinalIgnoreCase("abc", "ABCD"), 0);
    EXPECT_GT(CompareOrdinal("apple", "Banana"), 0);  // ordinal: lower case sorts after upper
    EXPECT_TRUE(EqualsIgnoreCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));
    // The third argument turns on case-insensitive matching; without it the same prefix fails on
    // the next line.
    EXPECT_TRUE(StartsWith("Level_12", "level_", true));
    EXPECT_FALSE(StartsWith("Level_12", "level_"));
    EXPECT_FALSE(StartsWith("Le", "Level"));
    EXPECT_TRUE(EndsWith("sound.OGG", ".ogg", true));
    EXPECT_FALSE(EndsWith("sound.OGG", ".ogg"));
    EXPECT_TRUE(EndsWith("x", ""));
    EXPECT_FALSE(EndsWith("g", ".ogg", true));
}

TEST(StringUtil, TrimSplitJoinReplace) {
    EXPECT_EQ(Trim(" \t hi there \r\n"), "hi there");
    EXPECT_EQ(Trim("\xC2\xA0nbsp\xC2\xA0"), "nbsp");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(TrimStart("  a "), "a ");
    EXPECT_EQ(TrimEnd("  a "), "  a");
    // A given character set replaces white space as what is trimmed, and only at the ends: the
    // inner dash stays.
    EXPECT_EQ(Trim("--x-y--", "-"), "x-y");
    EXPECT_EQ(Trim("----", "-"), "");

    using V = std::vector<std::string>;
    // The extra parentheses keep the commas inside the braces from being taken as macro argument
    // separators.
    EXPECT_EQ(Split("a,b,,c", ','), (V{"a", "b", "", "c"}));
    EXPECT_EQ(Split("a,b,,c,", ',', true), (V{"a", "b", "c"}));
    // Splitting empty text gives one empty piece, unlike SplitOnWhiteSpace below, which gives none
    // for blank text.
    EXPECT_EQ(Split("", ','), (V{""}));
    EXPECT_EQ(Split("a::b::", "::"), (V{"a", "b", ""}));
    EXPECT_EQ(Split("abc", ""), (V{"abc"}));
    EXPECT_EQ(SplitOnWhiteSpace("  one two\t\tthree\n"), (V{"one", "two", "three"}));
    EXPECT_TRUE(SplitOnWhiteSpace(" \t ").empty());
    EXPECT_EQ(Join(", ", {"a", "b", "c"}), "a, b, c");
    EXPECT_EQ(Replace("aXbXX", "X", "--"), "a--b----");
    // An empty search text matches nothing, so the input comes back unchanged.
    EXPECT_EQ(Replace("abc", "", "z"), "abc");
}

TEST(Url, EscapeAndUnescape) {
    EXPECT_EQ(UrlEscape("a b&c=d/e?f~g-h_i.j"), "a%20b%26c%3Dd%2Fe%3Ff~g-h_i.j");
    EXPECT_EQ(UrlEscape("\xC3\xA9+"), "%C3%A9%2B");
    // Form encoding writes a space as a plus sign, so a real plus has to become %2B to survive
    // decoding.
    EXPECT_EQ(FormUrlEncode("a b+c"), "a+b%2Bc");
    EXPECT_EQ(UrlUnescape("a%20b%2Fc+d"), "a b/c+d");  // "+" stays
    EXPECT_EQ(FormUrlDecode("a+b%2Bc"), "a b+c");
    EXPECT_EQ(UrlUnescape("%c3%a9"), "\xC3\xA9");
    // Malformed escapes and bytes that are not UTF-8 stay as written.
    EXPECT_EQ(UrlUnescape("100%"), "100%");
    EXPECT_EQ(UrlUnescape("%zz%4"), "%zz%4");
    // Each escape is judged by the bytes it yields: FF can never occur in UTF-8 and stays escaped,
    // while %41 decodes to A.
    EXPECT_EQ(UrlUnescape("%FFok%41"), "%FFokA");
    EXPECT_EQ(UrlUnescape("%C3"), "%C3");
    const std::string odd = "x y/\xE2\x82\xAC?&=#%";
    EXPECT_EQ(UrlUnescape(UrlEscape(odd)), odd);
}

TEST(Version, ParseAndOrder) {
    struct Case {
        const char* text;
        bool ok;
        Version v;
    };
    // Two to four parts are required, each from 0 to 2147483647. White space is accepted around
    // the whole text but not between parts.
    const Case cases[] = {
        {"1.2", true, {1, 2}},
        {" 1.2.3 ", true, {1, 2, 3}},
        {"10.20.30.40", true, {10, 20, 30, 40}},
        {"0.0", true, {0, 0}},
        {"2147483647.0", true, {2147483647, 0}},
        {"1", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1..2", false, {}},
        {"1.2.", false, {}},
        {"1.-2", false, {}},
        {"1.x", false, {}},
        {"2147483648.0", false, {}},
        {"", false, {}},
        {"1. 2", false, {}},
    };
    for (const Case& c : cases) {
        Version out(9, 9, 9, 9);
        EXPECT_EQ(Version::TryParse(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.v : Version(9, 9, 9, 9)) << c.text;
    }
    // A part that was not given ranks below an explicit zero, so 1.2 and 1.2.0 are different
    // versions.
    EXPECT_LT(Version(1, 2), Version(1, 2, 0));
    EXPECT_LT(Version(1, 2, 0), Version(1, 2, 1));
    // Parts compare as numbers; compared as text, 10 would sort before 9.
    EXPECT_LT(Version(1, 9), Version(1, 10));
    EXPECT_EQ(Version(1, 2, 3).ToString(), "1.2.3");
    EXPECT_EQ(Version(4, 5).ToString(), "4.5");
}
