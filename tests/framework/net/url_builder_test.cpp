// URLs built part by part, and every call out of order refused with the part it came after.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/net/url_builder.h"

// Exercises UrlBuilder from two sides: the text it produces and the order in which it accepts
// parts. Chained calls add a scheme, an authority, a path and query pairs, and ToString may be
// read midway without ending the build. A builder can also start from existing text, from which it
// works out the last part present; that part decides which calls may follow. A refused call throws
// UrlBuilderException and leaves the text as it was.
TEST(UrlBuilder, BuildsSchemeAuthorityPathAndEscapedQuery) {
    UrlBuilder builder;
    builder.AppendScheme("s").AppendAuthority("h", "", -1).AppendPath("a").AppendQuery("k", "x y");
    EXPECT_EQ(builder.ToString(), "s://h/a?k=x%20y");
    // The false argument turns escaping off for one pair, so its "&" goes in raw, while the next
    // pair turns the same character into %26.
    builder.AppendQuery("n", "a&b", false).AppendQuery("e", "a&b");
    EXPECT_EQ(builder.ToString(), "s://h/a?k=x%20y&n=a&b&e=a%26b");

    // Port 0 is written out, whereas -1 above leaves the port off. The path already starts with a
    // slash and gains no second one.
    EXPECT_EQ(UrlBuilder().AppendScheme("https").AppendAuthority("host", "me", 0).AppendPath("/p").ToString(),
              "https://me@host:0/p");
    // The text ends with an empty authority, so the path brings its own slash and three stand in a
    // row.
    EXPECT_EQ(UrlBuilder("s://").AppendPath("a").ToString(), "s:///a");
    EXPECT_EQ(UrlBuilder("s://h/a").AppendPath("b").AppendPath("c").ToString(), "s://h/a/b/c");
}

struct SetUrlCase {
    const char* url;
    UrlBuilder::EPart last;
};

class UrlBuilderSetUrl : public ::testing::TestWithParam<SetUrlCase> {};

TEST_P(UrlBuilderSetUrl, WorksOutTheLastPart) { EXPECT_EQ(UrlBuilder(GetParam().url)._pLastPart(), GetParam().last); }

INSTANTIATE_TEST_SUITE_P(Urls, UrlBuilderSetUrl,
                         ::testing::Values(SetUrlCase{"", UrlBuilder::EPart::NULL_},
                                           SetUrlCase{"host", UrlBuilder::EPart::NULL_},
                                           SetUrlCase{"https:", UrlBuilder::EPart::SCHEME},
                                           SetUrlCase{"https://", UrlBuilder::EPart::AUTH},
                                           SetUrlCase{"https://h/a", UrlBuilder::EPart::PATH},
                                           SetUrlCase{"https://h/a?k=v", UrlBuilder::EPart::QUERY}),
                         [](const ::testing::TestParamInfo<SetUrlCase>& instance) {
                             // Test names may hold only letters, digits and underscores. Different
                             // URLs can reduce to the same letters, so the index keeps names
                             // unique.
                             std::string name = instance.param.url;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return "url_" + name + "_" + std::to_string(instance.index);
                         });

TEST(UrlBuilder, CallsOutOfOrderThrowAndLeaveTheTextAlone) {
    UrlBuilder builder("s://h/a");
    try {
        builder.AppendAuthority("h");
        FAIL() << "no exception";
    } catch (const UrlBuilderException& e) {
        EXPECT_STREQ(e.what(), "Invalid call. _lastPart = PATH");
    }
    EXPECT_EQ(builder.ToString(), "s://h/a");
    EXPECT_THROW(UrlBuilder().AppendPath("a"), UrlBuilderException);
    EXPECT_THROW(UrlBuilder().AppendQuery("k", "v"), UrlBuilderException);
    EXPECT_THROW(UrlBuilder("s:").AppendScheme("t"), UrlBuilderException);
    // The order is right here; it is the empty path itself that is refused.
    EXPECT_THROW(UrlBuilder("s://h").AppendPath(""), UrlBuilderException);
    try {
        UrlBuilder("/a");
        FAIL() << "no exception";
    } catch (const UrlBuilderException& e) {
        // The number is the index of the offending slash, the first character of "/a".
        EXPECT_STREQ(e.what(), "Invalid slash placement: 0");
    }
}
