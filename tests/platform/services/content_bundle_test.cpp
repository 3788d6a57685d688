// The content-bundle format: what it carries, and every bundle it refuses (even with a
// checksum that fits, as a hostile server would send), with the reason in the message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/services/content_bundle.h"

using platform::ContentBundle;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Bundle bytes for raw entries (kind, path, body), with a correct trailer.
std::vector<std::uint8_t> Forge(const std::vector<std::tuple<std::uint8_t, std::string, std::string>>& entries,
                                std::uint32_t version = ContentBundle::VERSION) {
    // The layout is an 8-byte signature, version and entry count in 4 bytes each, then per entry a
    // kind byte, a 2-byte path length, the path, an 8-byte body length and the body. Numbers are
    // little-endian: 258 in two bytes is 02 01. Nothing is validated, which lets the tests build
    // bundles that Pack would refuse.
    std::vector<std::uint8_t> out = Bytes("EVBUNDLE");
    auto put = [&out](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(version, 4);
    put(entries.size(), 4);
    for (const auto& [kind, path, body] : entries) {
        out.push_back(kind);
        put(path.size(), 2);
        out.insert(out.end(), path.begin(), path.end());
        put(body.size(), 8);
        out.insert(out.end(), body.begin(), body.end());
    }
    // The checksum covers everything before the trailer, so it has to be computed before the end
    // marker is appended.
    const std::uint32_t crc = ContentBundle::Checksum(out);
    for (char c : std::string("EVBE")) out.push_back(static_cast<std::uint8_t>(c));
    put(crc, 4);
    return out;
}

TEST(ContentBundle, PacksAndReadsScenesAndAssets) {
    std::string error;
    const auto bytes = ContentBundle::Pack({{"scenes/A.json", Bytes("{}")},
                                            {"templates/T.json", Bytes("{\"root\": {}}")},
                                            {"scenes/sub/B.json", Bytes("{}")}},
                                           error);
    ASSERT_TRUE(bytes) << error;
    // Comparing with the hand-built bytes pins the format itself; a round trip alone would miss a
    // change made to both Pack and Read.
    EXPECT_EQ(
        *bytes,
        Forge({{0, "scenes/A.json", "{}"}, {0, "templates/T.json", "{\"root\": {}}"}, {0, "scenes/sub/B.json", "{}"}}));
    const auto bundle = ContentBundle::Read(*bytes, "b", error);
    ASSERT_NE(bundle, nullptr) << error;
    // Scene names lose their folder and extension. The scene in the subfolder is not listed, nor
    // is the template.
    EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"A"});
    EXPECT_TRUE(bundle->Contains("templates/T.json"));
    EXPECT_EQ(bundle->entries()[1].bytes, Bytes("{\"root\": {}}"));
    EXPECT_FALSE(ContentBundle::Pack({{"../x", {}}}, error));
    EXPECT_NE(error.find("\"..\""), std::string::npos);
    EXPECT_FALSE(ContentBundle::Pack({{"a", {}}, {"a", {}}}, error));
}

struct RefusedCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
};

class ContentBundleRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ContentBundleRefuses, WithAClearReason) {
    std::string error;
    EXPECT_EQ(ContentBundle::Read(GetParam().bytes, "net.assetbundle", error), nullptr);
    EXPECT_NE(error.find("content bundle 'net.assetbundle' refused: "), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

std::vector<std::uint8_t> CutShort() {
    auto bytes = Forge({{0, "a.txt", "hello"}});
    // Takes away the last three bytes of the 4-byte checksum, leaving the entry itself whole.
    bytes.resize(bytes.size() - 3);
    return bytes;
}

std::vector<std::uint8_t> Damaged() {
    auto bytes = Forge({{0, "a.txt", "hello"}});
    // The trailer takes the last 8 bytes, so this is the second-last byte of the body and "hello"
    // becomes "helLo". All lengths still fit, leaving the checksum as the only thing that can
    // notice.
    bytes[bytes.size() - 10] ^= 0x20;
    return bytes;
}

// Apart from the first three cases, the checksum is correct, so the refusal must come from the
// check named in the reason. The case names become test names, which googletest limits to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bundles, ContentBundleRefuses,
    ::testing::Values(RefusedCase{"NotABundle", Bytes("PK\x03\x04 a zip file, not ours"), "not a content bundle"},
                      RefusedCase{"CutShort", CutShort(), "cut short"}, RefusedCase{"Damaged", Damaged(), "checksum"},
                      RefusedCase{"Version", Forge({}, 2), "unknown version 2"},
                      RefusedCase{"ParentFolder", Forge({{0, "scenes/../../x.json", "{}"}}), "\"..\""},
                      RefusedCase{"Absolute", Forge({{0, "/etc/x", "{}"}}), "absolute path"},
                      RefusedCase{"Backslash", Forge({{0, "a\\..\\x", "{}"}}), "backslash"},
                      RefusedCase{"Link", Forge({{1, "scenes/A.json", "/etc/passwd"}}), "a link or folder"},
                      RefusedCase{"Duplicate", Forge({{0, "a", "1"}, {0, "a", "2"}}), "given twice"},
                      RefusedCase{"EmptyFolder", Forge({{0, "a//b", "1"}}), "empty or \".\" folder"}),
    [](const ::testing::TestParamInfo<RefusedCase>& instance) { return std::string(instance.param.name); });

TEST(ContentBundle, ASizeBeyondTheFileIsRefused) {
    // Claims 2^40 bytes for its entry: a reader must not trust the length.
    auto bytes = Forge({{0, "a", "x"}});
    // Skips the signature (8), version and count (8), kind (1), path length (2) and the one-letter
    // path (1) to reach the body length at offset 20. Setting its byte 5 adds 2^40 to the real
    // length of 1.
    bytes[8 + 8 + 1 + 2 + 1 + 5] = 1;
    // The checksum is redone without the 8-byte trailer and written over the last four bytes;
    // otherwise the bundle would be refused for its checksum before the length was tested.
    const std::vector<std::uint8_t> body(bytes.begin(), bytes.end() - 8);
    const std::uint32_t crc = ContentBundle::Checksum(body);
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    std::string error;
    EXPECT_EQ(ContentBundle::Read(bytes, "big", error), nullptr);
    EXPECT_NE(error.find("entry 'a' is cut short"), std::string::npos) << error;
}

}  // namespace
