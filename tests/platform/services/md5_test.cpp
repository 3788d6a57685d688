#include <gtest/gtest.h>

#include "platform/services/md5.h"

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, MatchesTheReferenceSuite) {
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, hex] : suite) EXPECT_EQ(platform::Md5Hex(input), hex) << "'" << input << "'";

    // The raw digest holds the same bytes, and embedded NULs count.
    const auto digest = platform::Md5("abc");
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[15], 0x72);
    EXPECT_NE(platform::Md5Hex(std::string_view("a\0b", 3)), platform::Md5Hex("a"));
}

// The browser build's digest agrees with OpenSSL's for every length around the block and
// padding boundaries (55/56 bytes need one more block for the length, 63/64/65 a new one).
TEST(Md5, PortableDigestMatchesOpenSsl) {
    std::string text;
    for (std::size_t length = 0; length <= 200; ++length) {
        EXPECT_EQ(platform::Md5Portable(text), platform::Md5(text)) << length << " bytes";
        text += static_cast<char>((length * 131 + 7) & 0xff);
    }
    const std::string big(100000, '\xa5');
    EXPECT_EQ(platform::Md5Portable(big), platform::Md5(big));
}
